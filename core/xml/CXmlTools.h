#pragma once

#include "platform/xml/XmlDocument.h"

#include <string>
#include <string_view>

namespace kestrix {

// The one place where the system opens XML files and edits nodes. Stateless: make one on
// the stack where needed. No function throws; each answers its failure value instead.
// A document passed as a parent stands for its root element.
class CXmlTools {
public:
    virtual ~CXmlTools() = default;

    // A new document in `document`, loaded from `path` unless the path is empty. True
    // whenever the document exists, also when the file is missing or does not parse: the
    // document is then empty, and tells so through loadFailed(), so that it is never
    // saved over the file. False, with `document` untouched, only when none could be made.
    bool LoadDocument(std::string_view path, xml::XmlDocument& document) const;

    // The attribute's value; empty for a null node, a node without attributes or an
    // absent attribute.
    std::string GetAttribute(const xml::XmlNode& node, std::string_view name) const;
    // Sets or adds the attribute on an element; other nodes are left alone. Always true.
    bool SetAttribute(const xml::XmlNode& element, std::string_view name,
                      std::string_view value) const;
    // Always true.
    bool RemoveAttribute(const xml::XmlNode& node, std::string_view name) const;
    // Removes every attribute whose name differs from `keep` without regard to case.
    // Always true.
    bool RemoveAttributesExcept(const xml::XmlNode& node, std::string_view keep) const;

    // Appends a new element as the parent's last child; false when the parent is null or
    // cannot take it. The new element is handed out when asked.
    bool CreateChild(const xml::XmlNode& parent, std::string_view name,
                     xml::XmlNode* newElement = nullptr) const;

    // The first node that `path` selects from the parent, restricted, when `attributeName`
    // is given, to nodes whose attribute equals `attributeValue` exactly. The value is
    // compared as data, whatever quotes it holds. With `create`, a missing node is made
    // as a child named `path` carrying that attribute. False when nothing was found or
    // made, and always for a null parent or a document without a root.
    bool FindNode(const xml::XmlNode& parent, std::string_view path, std::string_view attributeName,
                  std::string_view attributeValue, xml::XmlNode& node, bool create) const;

    // The document of the node (the node itself for a document node).
    bool GetOwnerDocument(const xml::XmlNode& node, xml::XmlDocument& document) const;

    // Copies an element under `newParent`: its name and attributes in order, and when
    // deep its child elements, recursively. Text, comments and other nodes are not copied.
    // The parent may belong to another document.
    bool CopyElement(const xml::XmlNode& source, const xml::XmlNode& newParent, xml::XmlNode* copy,
                     bool deep) const;

    // The node's name; true when it is not empty.
    bool GetNodeName(const xml::XmlNode& node, std::string& name) const;
};

} // namespace kestrix
