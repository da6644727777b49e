#pragma once

#include "platform/xml/XmlHandles.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace kestrix::xml {

// What a document handle shares: the current tree, trees replaced by later loads, and
// the nodes that left a tree or were made outside it. Retired trees and detached nodes
// are freed only with the last handle, so every node handed out stays valid until then.
class XmlDocumentImpl : public std::enable_shared_from_this<XmlDocumentImpl> {
public:
    enum class LoadState { empty, loaded, failed };

    XmlDocumentImpl();
    ~XmlDocumentImpl();
    XmlDocumentImpl(const XmlDocumentImpl&) = delete;
    XmlDocumentImpl& operator=(const XmlDocumentImpl&) = delete;

    xmlDoc* doc() const { return m_doc.get(); }

    // Makes `next` the current tree (a fresh empty one when null); the old tree is kept.
    void replace(detail::XmlDocPtr next, LoadState state);
    LoadState state() const { return m_state; }

    // Takes charge of a node that is outside any tree (removed, cloned or imported).
    void keepDetached(xmlNode* node);

private:
    static detail::XmlDocPtr newEmptyDoc();
    static void markUtf8(xmlDoc* doc);

    detail::XmlDocPtr m_doc;
    std::vector<detail::XmlDocPtr> m_retired;
    std::unordered_set<xmlNode*> m_detached;
    LoadState m_state = LoadState::empty;
};

} // namespace kestrix::xml
