#pragma once

#include "core/xml/CXmlTools.h"
#include "platform/com/HResult.h"
#include "platform/xml/XmlDocument.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrix {

// Reads `file` afresh and keeps the nodes that `select` picks from its
// document, together with the document, which keeps them alive. A file that is
// missing or does not parse, or a selection that fails, leaves both empty.
// `select` runs inside the allocation guard, so the variables it binds are
// covered too.
template <class Select>
HRESULT SelectFromFile(const std::string& file, Select&& select,
                       std::optional<xml::XmlDocument>& document,
                       std::vector<xml::XmlNode>& nodes) {
    nodes.clear();
    document.reset();
    try {
        xml::XmlDocument loaded;
        if (!CXmlTools().LoadDocument(file, loaded) || !loaded.loaded()) {
            return S_OK;
        }
        xml::XPathResult selection = select(loaded.node());
        if (!selection.failed()) {
            nodes = std::move(selection).nodes();
            document = std::move(loaded);
        }
    } catch (const std::bad_alloc&) {
        nodes.clear();
        document.reset();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace kestrix
