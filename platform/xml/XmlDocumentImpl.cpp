#include "platform/xml/XmlDocumentImpl.h"

#include <new>

namespace kestrix::xml {

using namespace detail;

XmlDocumentImpl::XmlDocumentImpl()
    : m_doc(newEmptyDoc()) {}

XmlDocumentImpl::~XmlDocumentImpl() {
    // A detached node that was later put into a tree is freed with that tree. The
    // owning trees are still alive here, as their dictionaries must be.
    for (xmlNode* node : m_detached) {
        if (node->parent == nullptr) {
            xmlFreeNode(node);
        }
    }
    m_detached.clear();
    m_doc.reset();
    m_retired.clear();
}

XmlDocPtr XmlDocumentImpl::newEmptyDoc() {
    XmlDocPtr doc(xmlNewDoc(xmlText("1.0")));
    if (!doc) {
        throw std::bad_alloc();
    }
    markUtf8(doc.get());
    return doc;
}

void XmlDocumentImpl::replace(XmlDocPtr next, LoadState state) {
    if (!next) {
        next = newEmptyDoc();
    }
    markUtf8(next.get());
    m_retired.push_back(std::move(m_doc));
    m_doc = std::move(next);
    m_state = state;
}

void XmlDocumentImpl::markUtf8(xmlDoc* doc) {
    // The tree holds UTF-8; with this hint every serialiser writes it as such instead
    // of character references.
    xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = xmlStrdup(xmlText("UTF-8"));
}

void XmlDocumentImpl::keepDetached(xmlNode* node) {
    if (node != nullptr) {
        m_detached.insert(node);
    }
}

} // namespace kestrix::xml
