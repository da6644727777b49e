#pragma once

#include "core/site/CSiteWebsite.h"
#include "platform/xml/XmlDocument.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrix {

// A loaded site-definition document (root `kestrixweb`). Holds a reference to the
// document, so the views it hands out stay valid while this object lives.
class CSiteDocument {
public:
    explicit CSiteDocument(xml::XmlDocument document)
        : m_document(std::move(document)) {}

    const xml::XmlDocument& Document() const { return m_document; }

    // Every `website` element at any depth, in document order.
    std::vector<CSiteWebsite> Websites() const;

    // The first `website` that is a direct child of the root element and whose link
    // equals `link` exactly.
    std::optional<CSiteWebsite> FindWebsite(std::string_view link) const;

private:
    xml::XmlDocument m_document;
};

} // namespace kestrix
