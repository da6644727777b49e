#pragma once

#include "core/site/CSiteDocument.h"
#include "core/site/CSiteWebsite.h"
#include "platform/xml/XmlDocument.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrix {

// The lookups a search makes over one site document, made by one walk of it: the
// root-level websites by link, and which websites map to which. Built once and then
// only read, so any number of threads may share it.
class CSiteIndex {
public:
    // (link, friendly name) of a website.
    using Site = std::pair<std::string, std::string>;

    explicit CSiteIndex(const CSiteDocument& document);

    // The document indexed (it stays alive with the index).
    const xml::XmlDocument& Document() const { return m_document; }

    // CSiteDocument::FindWebsite, without walking the document.
    std::optional<CSiteWebsite> FindWebsite(std::string_view link) const;

    // The websites holding a `map` whose link is `target`, in document order.
    const std::vector<Site>& MappingTo(const std::string& target) const;

private:
    xml::XmlDocument m_document;
    std::unordered_map<std::string, xml::XmlNode> m_websites;
    std::unordered_map<std::string, std::vector<Site>> m_maps;
};

} // namespace kestrix
