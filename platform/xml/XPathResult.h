#pragma once

#include "platform/xml/XmlNode.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrix::xml {

// What an XPath selection gave: the matching nodes in document order, or the reason the
// expression failed. A failed selection and an empty one are different answers.
class XPathResult {
public:
    XPathResult() = default;
    static XPathResult failure(std::string error);
    static XPathResult matches(std::vector<XmlNode> nodes);

    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }

    // From a temporary result the list is moved out, so that
    // `for (auto n : node.selectNodes(...).nodes())` does not walk a dead list.
    const std::vector<XmlNode>& nodes() const& { return m_nodes; }
    std::vector<XmlNode> nodes() && { return std::move(m_nodes); }
    bool empty() const { return m_nodes.empty(); }
    // The first match, or a null node.
    XmlNode node() const;
    // True when something matched.
    explicit operator bool() const { return !m_nodes.empty(); }

private:
    bool m_failed = false;
    std::string m_error;
    std::vector<XmlNode> m_nodes;
};

} // namespace kestrix::xml
