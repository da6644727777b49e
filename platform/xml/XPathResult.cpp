#include "platform/xml/XPathResult.h"

#include <utility>

namespace kestrix::xml {

XPathResult XPathResult::failure(std::string error) {
    XPathResult result;
    result.m_failed = true;
    result.m_error = std::move(error);
    return result;
}

XPathResult XPathResult::matches(std::vector<XmlNode> nodes) {
    XPathResult result;
    result.m_nodes = std::move(nodes);
    return result;
}

XmlNode XPathResult::node() const {
    return m_nodes.empty() ? XmlNode() : m_nodes.front();
}

} // namespace kestrix::xml
