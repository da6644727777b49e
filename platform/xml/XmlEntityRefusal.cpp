#include "platform/xml/XmlEntityRefusal.h"

namespace kestrix::xml::detail {

XmlEntityRefusal::XmlEntityRefusal(xmlParserCtxt* context)
    : m_context(context)
    , m_previousPrivate(context->_private) {
    // The callbacks receive the context (the SAX user data of a DOM parse); its private
    // slot leads back here.
    context->_private = this;
    context->sax->entityDecl = &XmlEntityRefusal::onEntity;
    context->sax->unparsedEntityDecl = &XmlEntityRefusal::onUnparsedEntity;
}

XmlEntityRefusal::~XmlEntityRefusal() {
    m_context->_private = m_previousPrivate;
}

void XmlEntityRefusal::onEntity(void* context, const xmlChar* /*name*/, int /*type*/,
                                const xmlChar* /*publicId*/, const xmlChar* /*systemId*/,
                                xmlChar* /*content*/) {
    refuse(context);
}

void XmlEntityRefusal::onUnparsedEntity(void* context, const xmlChar* /*name*/,
                                        const xmlChar* /*publicId*/, const xmlChar* /*systemId*/,
                                        const xmlChar* /*notationName*/) {
    refuse(context);
}

void XmlEntityRefusal::refuse(void* context) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    static_cast<XmlEntityRefusal*>(parser->_private)->m_refused = true;
    // A stopped parser may still call its document well-formed.
    parser->wellFormed = 0;
    xmlStopParser(parser);
}

} // namespace kestrix::xml::detail
