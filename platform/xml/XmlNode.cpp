#include "platform/xml/XmlNode.h"

#include "platform/xml/XPathResult.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlDocumentImpl.h"
#include "platform/xml/XmlEncoding.h"
#include "platform/xml/XmlHandles.h"
#include "platform/xml/XmlRuntime.h"

#include <libxml/xpathInternals.h>

namespace kestrix::xml {

using namespace detail;

namespace {

xmlNode* raw(void* node) {
    return static_cast<xmlNode*>(node);
}

std::string takeText(xmlChar* text) {
    XmlCharPtr owned(text);
    return owned ? std::string(charText(owned.get())) : std::string();
}

// The attribute without a namespace of that name (a prefixed one is not meant).
xmlAttr* findAttribute(xmlNode* node, std::string_view name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE || name.empty()) {
        return nullptr;
    }
    for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns == nullptr && std::string_view(charText(attr->name)) == name) {
            return attr;
        }
    }
    return nullptr;
}

std::string qualifiedName(const xmlChar* name, const xmlNs* ns) {
    std::string result;
    if (ns != nullptr && ns->prefix != nullptr) {
        result = charText(ns->prefix);
        result += ':';
    }
    if (name != nullptr) {
        result += charText(name);
    }
    return result;
}

bool isAncestorOrSelf(const xmlNode* candidate, const xmlNode* node) {
    for (const xmlNode* n = node; n != nullptr; n = n->parent) {
        if (n == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

XmlNodeType XmlNode::type() const {
    const xmlNode* node = raw(m_node);
    if (node == nullptr) {
        return XmlNodeType::none;
    }
    switch (node->type) {
    case XML_ELEMENT_NODE:
        return XmlNodeType::element;
    case XML_ATTRIBUTE_NODE:
        return XmlNodeType::attribute;
    case XML_TEXT_NODE:
        return XmlNodeType::text;
    case XML_CDATA_SECTION_NODE:
        return XmlNodeType::cdata;
    case XML_COMMENT_NODE:
        return XmlNodeType::comment;
    case XML_PI_NODE:
        return XmlNodeType::processingInstruction;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return XmlNodeType::document;
    default:
        return XmlNodeType::other;
    }
}

std::string XmlNode::name() const {
    const xmlNode* node = raw(m_node);
    switch (type()) {
    case XmlNodeType::none:
        return {};
    case XmlNodeType::element:
    case XmlNodeType::attribute:
        return qualifiedName(node->name, node->ns);
    case XmlNodeType::text:
        return "#text";
    case XmlNodeType::cdata:
        return "#cdata-section";
    case XmlNodeType::comment:
        return "#comment";
    case XmlNodeType::document:
        return "#document";
    case XmlNodeType::processingInstruction:
    case XmlNodeType::other:
        break;
    }
    return node->name != nullptr ? charText(node->name) : std::string();
}

std::string XmlNode::text() const {
    if (m_node == nullptr) {
        return {};
    }
    XmlRuntime::prepareThread();
    return takeText(xmlNodeGetContent(raw(m_node)));
}

std::string XmlNode::xml() const {
    xmlNode* node = raw(m_node);
    if (node == nullptr) {
        return {};
    }
    XmlRuntime::prepareThread();
    XmlBufferPtr buffer(xmlBufferCreate());
    if (!buffer) {
        return {};
    }
    const bool document = isDocument();
    XmlSaveCtxtPtr save(xmlSaveToBuffer(buffer.get(), "UTF-8", document ? 0 : XML_SAVE_NO_DECL));
    if (!save) {
        return {};
    }
    const long written = document ? xmlSaveDoc(save.get(), reinterpret_cast<xmlDoc*>(node))
                                  : xmlSaveTree(save.get(), node);
    if (written < 0 || !finishSave(std::move(save))) {
        return {};
    }
    return std::string(charText(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

XmlNode XmlNode::parent() const {
    const xmlNode* node = raw(m_node);
    return node != nullptr ? XmlNode(m_owner, node->parent) : XmlNode();
}

XmlNode XmlNode::firstChild() const {
    const xmlNode* node = raw(m_node);
    if (node == nullptr || node->type == XML_ATTRIBUTE_NODE) {
        return {};
    }
    return XmlNode(m_owner, node->children);
}

XmlNode XmlNode::nextSibling() const {
    const xmlNode* node = raw(m_node);
    if (node == nullptr || node->type == XML_ATTRIBUTE_NODE) {
        return {};
    }
    return XmlNode(m_owner, node->next);
}

std::optional<XmlDocument> XmlNode::ownerDocument() const {
    if (m_owner == nullptr || m_node == nullptr) {
        return std::nullopt;
    }
    return XmlDocument(m_owner->shared_from_this());
}

std::string XmlNode::attribute(std::string_view name) const {
    xmlAttr* attr = findAttribute(raw(m_node), name);
    if (attr == nullptr) {
        return {};
    }
    XmlRuntime::prepareThread();
    return takeText(xmlNodeListGetString(attr->doc, attr->children, 1));
}

bool XmlNode::hasAttribute(std::string_view name) const {
    return findAttribute(raw(m_node), name) != nullptr;
}

bool XmlNode::setAttribute(std::string_view name, std::string_view value) const {
    xmlNode* node = raw(m_node);
    if (node == nullptr || node->type != XML_ELEMENT_NODE || !XmlEncoding::isName(name) ||
        !XmlEncoding::isXmlText(value)) {
        return false;
    }
    XmlRuntime::prepareThread();
    const std::string nameText(name);
    const std::string valueText(value);
    // The value is stored as literal text (no entity parsing); an existing attribute
    // keeps its place.
    return xmlSetNsProp(node, nullptr, xmlText(nameText.c_str()), xmlText(valueText.c_str())) !=
           nullptr;
}

bool XmlNode::removeAttribute(std::string_view name) const {
    xmlAttr* attr = findAttribute(raw(m_node), name);
    if (attr == nullptr) {
        return false;
    }
    // Unlinked rather than freed: a handle to it from an XPath selection stays valid.
    xmlUnlinkNode(reinterpret_cast<xmlNode*>(attr));
    m_owner->keepDetached(reinterpret_cast<xmlNode*>(attr));
    return true;
}

XmlAttributes XmlNode::attributes() const {
    XmlAttributes result;
    const xmlNode* node = raw(m_node);
    if (node == nullptr || node->type != XML_ELEMENT_NODE) {
        return result;
    }
    XmlRuntime::prepareThread();
    for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
        result.emplace_back(qualifiedName(attr->name, attr->ns),
                            takeText(xmlNodeListGetString(attr->doc, attr->children, 1)));
    }
    return result;
}

XmlNode XmlNode::appendElement(std::string_view name) const {
    xmlNode* node = raw(m_node);
    if (node == nullptr || !XmlEncoding::isName(name)) {
        return {};
    }
    const XmlNodeType kind = type();
    if (kind != XmlNodeType::element &&
        !(kind == XmlNodeType::document && xmlDocGetRootElement(node->doc) == nullptr)) {
        return {};
    }
    XmlRuntime::prepareThread();
    const std::string nameText(name);
    XmlNodePtr element(xmlNewDocNode(node->doc, nullptr, xmlText(nameText.c_str()), nullptr));
    if (!element) {
        return {};
    }
    xmlNode* added = xmlAddChild(node, element.get());
    if (added == nullptr) {
        return {};
    }
    return XmlNode(m_owner, element.release());
}

XmlNode XmlNode::appendCData(std::string_view text) const {
    xmlNode* node = raw(m_node);
    if (node == nullptr || node->type != XML_ELEMENT_NODE || !XmlEncoding::isXmlText(text) ||
        text.find("]]>") != std::string_view::npos) {
        return {};
    }
    XmlRuntime::prepareThread();
    XmlNodePtr section(xmlNewCDataBlock(node->doc, xmlText(std::string(text).c_str()),
                                        static_cast<int>(text.size())));
    if (!section || xmlAddChild(node, section.get()) == nullptr) {
        return {};
    }
    return XmlNode(m_owner, section.release());
}

XmlNode XmlNode::appendChild(const XmlNode& child) const {
    xmlNode* node = raw(m_node);
    xmlNode* moving = raw(child.m_node);
    if (node == nullptr || moving == nullptr || moving->doc != node->doc) {
        return {};
    }
    // Text nodes are left out: the library would merge them into a neighbour and free them.
    switch (moving->type) {
    case XML_ELEMENT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        break;
    default:
        return {};
    }
    const XmlNodeType kind = type();
    if (kind == XmlNodeType::document) {
        if (moving->type == XML_ELEMENT_NODE && xmlDocGetRootElement(node->doc) != nullptr) {
            return {};
        }
    } else if (kind != XmlNodeType::element) {
        return {};
    }
    if (isAncestorOrSelf(moving, node)) {
        return {};
    }
    xmlUnlinkNode(moving);
    if (xmlAddChild(node, moving) == nullptr) {
        m_owner->keepDetached(moving);
        return {};
    }
    return XmlNode(m_owner, moving);
}

bool XmlNode::removeChild(const XmlNode& child) const {
    xmlNode* node = raw(m_node);
    xmlNode* removing = raw(child.m_node);
    if (node == nullptr || removing == nullptr || removing->parent != node ||
        removing->type == XML_ATTRIBUTE_NODE) {
        return false;
    }
    xmlUnlinkNode(removing);
    m_owner->keepDetached(removing);
    return true;
}

XmlNode XmlNode::cloneNode(bool deep) const {
    xmlNode* node = raw(m_node);
    if (node == nullptr || node->type == XML_DOCUMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
        node->type == XML_NAMESPACE_DECL) {
        return {};
    }
    XmlRuntime::prepareThread();
    xmlNode* copy = xmlDocCopyNode(node, node->doc, deep ? 1 : 2);
    if (copy == nullptr) {
        return {};
    }
    m_owner->keepDetached(copy);
    return XmlNode(m_owner, copy);
}

XPathResult XmlNode::selectNodes(std::string_view xpath, const XPathVariables& variables) const {
    return select(xpath, variables, false);
}

XPathResult XmlNode::selectSingleNode(std::string_view xpath,
                                      const XPathVariables& variables) const {
    return select(xpath, variables, true);
}

XPathResult XmlNode::select(std::string_view xpath, const XPathVariables& variables,
                            bool firstOnly) const {
    xmlNode* node = raw(m_node);
    if (node == nullptr) {
        return XPathResult::failure("no node to select from");
    }
    if (xpath.empty() || xpath.find('\0') != std::string_view::npos ||
        !XmlEncoding::isValidUtf8(xpath)) {
        return XPathResult::failure("invalid XPath expression text");
    }
    XmlRuntime::prepareThread();
    XmlRuntime::clearErrors();
    // A context of its own per selection, so that threads may select in one document
    // that none of them changes (the shared site database) without racing.
    XPathContextPtr ownContext(xmlXPathNewContext(node->doc));
    if (!ownContext) {
        return XPathResult::failure("out of memory for the XPath context");
    }
    xmlXPathContext* context = ownContext.get();
    context->node = node;
    for (const auto& [name, value] : variables) {
        if (!XmlEncoding::isName(name) || value.find('\0') != std::string::npos) {
            return XPathResult::failure("invalid XPath variable " + name);
        }
        xmlXPathObject* bound = xmlXPathNewString(xmlText(value.c_str()));
        if (bound == nullptr ||
            xmlXPathRegisterVariable(context, xmlText(name.c_str()), bound) != 0) {
            xmlXPathFreeObject(bound);
            return XPathResult::failure("cannot bind XPath variable " + name);
        }
    }
    const std::string expression(xpath);
    XPathCompExprPtr compiled(xmlXPathCtxtCompile(context, xmlText(expression.c_str())));
    if (!compiled) {
        return XPathResult::failure(XmlRuntime::takeErrors("invalid XPath expression"));
    }
    XPathObjectPtr result(xmlXPathCompiledEval(compiled.get(), context));
    if (!result) {
        return XPathResult::failure(XmlRuntime::takeErrors("the XPath expression failed"));
    }
    if (result->type != XPATH_NODESET) {
        return XPathResult::failure("the XPath expression does not give a node set");
    }
    std::vector<XmlNode> nodes;
    if (const xmlNodeSet* set = result->nodesetval) {
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNode* match = set->nodeTab[i];
            // Namespace nodes are temporary copies made for the result; they are not kept.
            if (match == nullptr || match->type == XML_NAMESPACE_DECL) {
                continue;
            }
            nodes.push_back(XmlNode(m_owner, match));
            if (firstOnly) {
                break;
            }
        }
    }
    XmlRuntime::clearErrors();
    return XPathResult::matches(std::move(nodes));
}

} // namespace kestrix::xml
