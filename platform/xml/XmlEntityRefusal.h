#pragma once

// Private to the platform layer (the XML layer and the registry store, which parse
// with libxml2): the public headers show no libxml2 type.

#include <libxml/parser.h>

namespace kestrix::xml::detail {

// Makes one parser context refuse documents that declare entities. The installed
// libxml2 does not bound how far entities expand (a few kilobytes can grow to gigabytes
// within one attribute), and no file of the system declares any: the parse stops at the
// first declaration, before anything is expanded.
//
// Set up on a context before it parses, and kept for as long as it does.
class XmlEntityRefusal {
public:
    static constexpr const char* kMessage =
        "the document declares entities, which are refused (<!ENTITY ...> in its DOCTYPE)";

    explicit XmlEntityRefusal(xmlParserCtxt* context);
    ~XmlEntityRefusal();
    XmlEntityRefusal(const XmlEntityRefusal&) = delete;
    XmlEntityRefusal& operator=(const XmlEntityRefusal&) = delete;

    // Whether the parse was stopped at a declaration; its document is then to be dropped,
    // whatever the context says of it.
    bool refused() const { return m_refused; }

private:
    // libxml2's callbacks, on the thread that parses.
    static void onEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                         const xmlChar* systemId, xmlChar* content);
    static void onUnparsedEntity(void* context, const xmlChar* name, const xmlChar* publicId,
                                 const xmlChar* systemId, const xmlChar* notationName);
    static void refuse(void* context);

    xmlParserCtxt* m_context;
    void* m_previousPrivate;
    bool m_refused = false;
};

} // namespace kestrix::xml::detail
