#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrix::xml {

class XmlDocument;
class XmlDocumentImpl;
class XPathResult;

enum class XmlNodeType {
    none,
    element,
    attribute,
    text,
    cdata,
    comment,
    processingInstruction,
    document,
    other
};

// Named XPath variables ($name) and their string values. Values are bound, never
// written into the expression, so no value can change what an expression selects.
using XPathVariables = std::vector<std::pair<std::string, std::string>>;

// Attribute names and values in document order.
using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

// A handle to one node of a document. It owns nothing and stays valid while its
// document lives, even after the node was removed from the tree. A default-made handle
// is null; every operation on it answers empty or false.
class XmlNode {
public:
    XmlNode() = default;

    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const XmlNode& other) const { return m_node == other.m_node; }

    XmlNodeType type() const;
    bool isElement() const { return type() == XmlNodeType::element; }
    bool isDocument() const { return type() == XmlNodeType::document; }

    // Element and attribute names as written; "#document", "#text", "#cdata-section" and
    // "#comment" for the other kinds.
    std::string name() const;
    // The text content (an attribute's value, an element's text at any depth).
    std::string text() const;
    // The node serialised as XML text (the whole document for a document node).
    std::string xml() const;

    XmlNode parent() const;
    XmlNode firstChild() const;
    XmlNode nextSibling() const;
    // The document the node belongs to; none for a null handle.
    std::optional<XmlDocument> ownerDocument() const;

    // Attributes of an element. An absent attribute reads as empty text. setAttribute
    // replaces an existing value in place or adds the attribute last; it refuses a name
    // that is not an XML name and a value XML cannot hold (not UTF-8, control characters).
    std::string attribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const;
    bool setAttribute(std::string_view name, std::string_view value) const;
    bool removeAttribute(std::string_view name) const;
    XmlAttributes attributes() const;

    // Children. A document takes one element, its root. appendChild moves a node of the
    // same document (a detached one, or one from elsewhere in the tree, never one of this
    // node's ancestors); a node of another document must be imported first.
    XmlNode appendElement(std::string_view name) const;
    XmlNode appendCData(std::string_view text) const;
    XmlNode appendChild(const XmlNode& child) const;
    bool removeChild(const XmlNode& child) const;
    // A copy outside the tree, with its subtree when deep.
    XmlNode cloneNode(bool deep) const;

    // XPath 1.0 evaluated from this node. The result tells an expression that does not
    // compile or does not give a node set apart from one that matches nothing.
    XPathResult selectNodes(std::string_view xpath, const XPathVariables& variables = {}) const;
    XPathResult selectSingleNode(std::string_view xpath,
                                 const XPathVariables& variables = {}) const;

private:
    friend class XmlDocument;
    friend class XmlDocumentImpl;

    XmlNode(XmlDocumentImpl* owner, void* node)
        : m_owner(owner)
        , m_node(node) {}

    XPathResult select(std::string_view xpath, const XPathVariables& variables,
                       bool firstOnly) const;

    XmlDocumentImpl* m_owner = nullptr;
    void* m_node = nullptr; // the library's node; kept opaque here
};

using Node = XmlNode;

} // namespace kestrix::xml
