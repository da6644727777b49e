#pragma once

// Owners for the library's handles (the tree's own in XmlTreeHandles.h). Private to
// platform/xml: the public headers show none of these types.

#include "platform/xml/XmlTreeHandles.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <memory>

namespace kestrix::xml::detail {

struct XPathContextDeleter {
    void operator()(xmlXPathContext* context) const noexcept { xmlXPathFreeContext(context); }
};
using XPathContextPtr = std::unique_ptr<xmlXPathContext, XPathContextDeleter>;

struct XPathCompExprDeleter {
    void operator()(xmlXPathCompExpr* expr) const noexcept { xmlXPathFreeCompExpr(expr); }
};
using XPathCompExprPtr = std::unique_ptr<xmlXPathCompExpr, XPathCompExprDeleter>;

struct XPathObjectDeleter {
    void operator()(xmlXPathObject* object) const noexcept { xmlXPathFreeObject(object); }
};
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;

struct XsltStylesheetDeleter {
    void operator()(xsltStylesheet* style) const noexcept { xsltFreeStylesheet(style); }
};
using XsltStylesheetPtr = std::unique_ptr<xsltStylesheet, XsltStylesheetDeleter>;

struct XsltTransformContextDeleter {
    void operator()(xsltTransformContext* context) const noexcept {
        xsltFreeTransformContext(context);
    }
};
using XsltTransformContextPtr = std::unique_ptr<xsltTransformContext, XsltTransformContextDeleter>;

struct XmlBufferDeleter {
    void operator()(xmlBuffer* buffer) const noexcept { xmlBufferFree(buffer); }
};
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferDeleter>;

// Dropping an unfinished save context discards its output; finishSave() closes
// one and checks the result.
struct XmlSaveCtxtDeleter {
    void operator()(xmlSaveCtxt* context) const noexcept { (void)xmlSaveClose(context); }
};
using XmlSaveCtxtPtr = std::unique_ptr<xmlSaveCtxt, XmlSaveCtxtDeleter>;

inline bool finishSave(XmlSaveCtxtPtr context) noexcept {
    return xmlSaveClose(context.release()) >= 0;
}

inline const xmlChar* xmlText(const char* text) noexcept {
    return reinterpret_cast<const xmlChar*>(text);
}

inline const char* charText(const xmlChar* text) noexcept {
    return reinterpret_cast<const char*>(text);
}

} // namespace kestrix::xml::detail
