#include "core/search/CXmlConfigProcessor.h"

#include "core/files/CFileInfo.h"
#include "core/search/CSiteDatabase.h"
#include "core/site/CSiteDocument.h"
#include "core/site/CSiteWebsite.h"
#include "platform/xml/XmlDocument.h"

#include <utility>

namespace kestrix {

namespace {

// Every `website` below `node`, in document order. A walk rather than an XPath
// selection: the site database is shared by threads that only read it.
template <class F> void WalkWebsites(const xml::XmlNode& node, F&& visit) {
    for (xml::XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement()) {
            continue;
        }
        if (child.name() == "website") {
            visit(child);
        }
        WalkWebsites(child, visit);
    }
}

} // namespace

CXmlConfigProcessor::CXmlConfigProcessor(std::string siteFile)
    : m_siteFile(std::move(siteFile)) {}

CXmlConfigProcessor::~CXmlConfigProcessor() = default;

std::shared_ptr<const CSiteDocument> CXmlConfigProcessor::LoadDocument() const {
    if (!m_siteFile.empty()) {
        const CFileInfo facts(m_siteFile);
        if (facts.Exists() && !facts.GetInfo().isFolder) {
            xml::XmlDocument document;
            if (!document.loadFile(m_siteFile)) {
                return nullptr;
            }
            return std::make_shared<const CSiteDocument>(document);
        }
    }
    return CSiteDatabase::Get().GetShared();
}

void CXmlConfigProcessor::Process() {
    if (const std::shared_ptr<const CSiteDocument> document = LoadDocument()) {
        EnumerateWebsites(*document);
    }
}

void CXmlConfigProcessor::EnumerateWebsites(const CSiteDocument& document) {
    WalkWebsites(document.Document().node(), [&](const xml::XmlNode& element) {
        const CSiteWebsite website(element);
        FireWebsiteFound(m_siteFile, website.Link(), website.FriendlyName(), false);
    });
}

void CXmlConfigProcessor::FireWebsiteFound(const std::string& siteFile, const std::string& link,
                                           const std::string& friendlyName, bool mapped) {
    m_definitionEvents.Fire([&](CXmlConfigProcessorEvents* listener) {
        listener->OnWebsiteFound(this, siteFile, link, friendlyName, mapped);
    });
}

} // namespace kestrix
