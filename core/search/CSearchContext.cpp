#include "core/search/CSearchContext.h"

#include "core/engine/CCloneFileWriter.h"
#include "core/engine/CMapAnnouncements.h"
#include "core/files/FileMask.h"
#include "core/site/CSiteElement.h"
#include "core/site/CSiteIndex.h"
#include "core/xml/CXmlTools.h"
#include "interfaces/IJobSearchInfo.h"
#include "platform/xml/XmlDocument.h"

#include <string_view>

namespace kestrix {

CSearchContext::CSearchContext(std::uint32_t generation, std::string categoriesFile,
                               std::string sitesFolder)
    : m_generation(generation)
    , m_categoriesFile(std::move(categoriesFile))
    , m_sitesFolder(std::move(sitesFolder))
    , m_maps(std::make_shared<CMapAnnouncements>()) {}

CSearchContext::~CSearchContext() = default;

void CSearchContext::SetCriteria(IJobSearchInfo* criteria) {
    m_criteria.reset(criteria);
}

bool CSearchContext::IsSiteSelected(const std::string& link) {
    // An empty link is no site's: a selected entry without `url` selects nothing.
    if (link.empty()) {
        return false;
    }
    std::lock_guard<std::mutex> lk(m_selectionLock);
    if (!m_selectionLoaded) {
        m_selectionLoaded = true;
        xml::XmlDocument categories;
        if (CXmlTools().LoadDocument(m_categoriesFile, categories) && categories.loaded()) {
            for (const xml::XmlNode& site : categories.node().selectNodes("//site").nodes()) {
                if (site.hasAttribute("url") && site.attribute("selected") == "1" &&
                    CSiteElement::ParseInteger(site.attribute("exclude")) == 0) {
                    m_selectedLinks.insert(site.attribute("url"));
                }
            }
        }
    }
    return m_selectedLinks.count(link) != 0;
}

void CSearchContext::ReleaseCategories() {
    std::lock_guard<std::mutex> lk(m_selectionLock);
    m_selectionLoaded = false;
    m_selectedLinks.clear();
}

bool CSearchContext::IsCloneFile(const std::string& siteFile) const {
    if (m_sitesFolder.empty()) {
        return false;
    }
    // The path the clone writer builds, so that the sites folder's spelling (with or
    // without its trailing '/') cannot tell the two apart.
    const std::string clones = CCloneFileWriter::CloneFolder(m_sitesFolder) + '/';
    const std::size_t folderName = clones.size() - std::string_view(kCloneFolder).size() - 1;
    if (siteFile.size() <= clones.size() ||
        siteFile.compare(0, folderName, clones, 0, folderName) != 0) {
        return false;
    }
    return SameFileName(std::string_view(siteFile).substr(folderName, clones.size() - folderName),
                        std::string_view(clones).substr(folderName));
}

void CSearchContext::Stop() {
    {
        std::lock_guard<std::mutex> lk(m_stopLock);
        m_stopped.store(true, std::memory_order_release);
    }
    m_stopSignal.notify_all();
}

bool CSearchContext::WaitForStop(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lk(m_stopLock);
    return m_stopSignal.wait_for(lk, timeout, [&] { return IsStopped(); });
}

std::shared_ptr<const CSiteIndex> CSearchContext::GetDatabaseIndex(const CSiteDocument& database) {
    std::lock_guard<std::mutex> lk(m_indexLock);
    if (!m_databaseIndex || !(m_databaseIndex->Document() == database.Document())) {
        m_databaseIndex = std::make_shared<const CSiteIndex>(database);
    }
    return m_databaseIndex;
}

} // namespace kestrix
