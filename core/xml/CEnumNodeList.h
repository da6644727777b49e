#pragma once

#include "platform/xml/XmlNode.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrix {

// Walks the nodes that an XPath selection from a node returns, in document order:
//   CEnumNodeList list(node, "site");
//   xml::XmlNode item;
//   while (list.Next(item)) { ... }
// A selection that fails leaves no list, and Next answers false at once.
class CEnumNodeList {
public:
    CEnumNodeList(const xml::XmlNode& node, std::string_view xpath);

    // Clears `node`, then stores the next node of the list; false at the end and when
    // there is no list.
    bool Next(xml::XmlNode& node);

private:
    std::optional<std::vector<xml::XmlNode>> m_list;
    std::uint32_t m_count = 0; // calls to Next that stored a node
};

} // namespace kestrix
