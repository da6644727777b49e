#include "core/site/CSiteDocument.h"

#include "platform/xml/XPathResult.h"

namespace kestrix {

std::vector<CSiteWebsite> CSiteDocument::Websites() const {
    std::vector<CSiteWebsite> websites;
    for (const xml::XmlNode& node : m_document.node().selectNodes("//website").nodes()) {
        websites.emplace_back(node);
    }
    return websites;
}

std::optional<CSiteWebsite> CSiteDocument::FindWebsite(std::string_view link) const {
    for (xml::XmlNode child = m_document.root().firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.name() == "website" && child.attribute("link") == link) {
            return CSiteWebsite(child);
        }
    }
    return std::nullopt;
}

} // namespace kestrix
