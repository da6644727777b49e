#include "core/site/CSiteIndex.h"

namespace kestrix {

CSiteIndex::CSiteIndex(const CSiteDocument& document)
    : m_document(document.Document()) {
    const xml::XmlNode root = m_document.root();
    if (!root) {
        return;
    }
    for (xml::XmlNode child = root.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.name() == "website") {
            // The first of equal links wins, as in a walk.
            m_websites.emplace(child.attribute("link"), child);
        }
    }
    // Every `map` at any depth, in document order; a walk rather than a selection, so
    // that a document shared by several threads is only read.
    std::vector<xml::XmlNode> stack{root};
    std::vector<xml::XmlNode> children;
    while (!stack.empty()) {
        const xml::XmlNode node = stack.back();
        stack.pop_back();
        if (node.name() == "map") {
            const xml::XmlNode parent = node.parent();
            m_maps[node.attribute("link")].emplace_back(parent.attribute("link"),
                                                        parent.attribute("friendlyname"));
        }
        children.clear();
        for (xml::XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
            if (child.isElement()) {
                children.push_back(child);
            }
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

std::optional<CSiteWebsite> CSiteIndex::FindWebsite(std::string_view link) const {
    const auto found = m_websites.find(std::string(link));
    if (found == m_websites.end()) {
        return std::nullopt;
    }
    return CSiteWebsite(found->second);
}

const std::vector<CSiteIndex::Site>& CSiteIndex::MappingTo(const std::string& target) const {
    static const std::vector<Site> kNone;
    const auto found = m_maps.find(target);
    return found == m_maps.end() ? kNone : found->second;
}

} // namespace kestrix
