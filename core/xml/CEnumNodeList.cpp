#include "core/xml/CEnumNodeList.h"

#include "platform/xml/XPathResult.h"

namespace kestrix {

CEnumNodeList::CEnumNodeList(const xml::XmlNode& node, std::string_view xpath) {
    try {
        xml::XPathResult result = node.selectNodes(xpath);
        if (!result.failed()) {
            m_list = result.nodes();
        }
    } catch (...) {
        m_list.reset();
    }
}

bool CEnumNodeList::Next(xml::XmlNode& node) {
    node = xml::XmlNode();
    if (!m_list || m_count >= m_list->size()) {
        return false;
    }
    node = (*m_list)[m_count];
    ++m_count;
    return true;
}

} // namespace kestrix
