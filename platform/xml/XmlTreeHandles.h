#pragma once

// Owners for libxml2's tree handles, which need libxml2 alone. Header-only, so code
// that reads XML on its own (the registry store's library) shares them without
// linking platform/xml and its process-wide set-up. No public header shows them.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#include <memory>

namespace kestrix::xml::detail {

struct XmlDocDeleter {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

struct XmlNodeDeleter {
    void operator()(xmlNode* node) const noexcept { xmlFreeNode(node); }
};
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeDeleter>;

struct XmlCharDeleter {
    void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;

struct XmlParserCtxtDeleter {
    void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, XmlParserCtxtDeleter>;

} // namespace kestrix::xml::detail
