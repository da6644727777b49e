#pragma once

#include "platform/xml/XPathResult.h"
#include "platform/xml/XmlNode.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrix::xml {

class XmlDocumentImpl;

// Stylesheets call the extension function getSafeXmlString in this namespace:
// xmlns:kx="urn:kestrix:xslt-functions" ... kx:getSafeXmlString(@name).
inline constexpr const char* kFunctionsNamespace = "urn:kestrix:xslt-functions";

// Stylesheet parameters by name; each value reaches the stylesheet as a literal string.
using XsltParameters = std::vector<std::pair<std::string, std::string>>;

// An XML document. Copies of the object are references to one document, which lives
// until the last copy goes; nodes handed out stay valid as long. A document is changed
// by one thread at a time; several threads may read and select in a document that none
// of them changes.
//
// Parsing never touches the network and loads no DTD; a document that declares entities
// is refused (nothing the system reads uses them, and they can expand without bound);
// blank text between elements is dropped. Bytes are read as their byte-order mark or
// declaration says; undeclared bytes that are not valid UTF-8 are read as Windows-1252.
// Text in and out of the document is UTF-8.
class XmlDocument {
public:
    // A new, empty document.
    XmlDocument();
    // Copying shares the document. There are no moves, so no object is ever left
    // without a document.
    XmlDocument(const XmlDocument&) = default;
    XmlDocument& operator=(const XmlDocument&) = default;
    ~XmlDocument() = default;

    // Replaces the content with the parsed bytes (length taken as given: a zero byte
    // ends nothing). On failure the document is left empty and the reason is put in
    // `error` when asked.
    bool loadText(std::string_view bytes, std::string* error = nullptr);
    bool loadFile(const std::string& path, std::string* error = nullptr);
    // Whether the last load succeeded, or failed; both false for a document never loaded.
    bool loaded() const;
    bool loadFailed() const;

    // The root element, or a null node.
    XmlNode root() const;
    // The document node itself, from which XPath and appendElement work too.
    XmlNode node() const;
    // A copy of a node of any document, owned by this one and outside its tree until
    // appended.
    XmlNode importNode(const XmlNode& node, bool deep) const;

    // The whole document as XML text, with a UTF-8 declaration.
    std::string xml() const;

    // Writes the document as UTF-8 with a declaration: to a temporary file in the same
    // folder, synced, then renamed over `path`. A document without a root element is
    // not written. On failure the old file is untouched.
    bool save(const std::string& path, std::string* error = nullptr) const;

    // Runs the XSLT 1.0 stylesheet on this document; `output` gets the UTF-8 text.
    // Stylesheets may read files but write none and reach no network.
    bool transform(const XmlDocument& stylesheet, std::string& output,
                   const XsltParameters& parameters = {}, std::string* error = nullptr) const;

    // True when both objects refer to the same document.
    bool operator==(const XmlDocument& other) const { return m_impl == other.m_impl; }

private:
    friend class XmlNode;
    explicit XmlDocument(std::shared_ptr<XmlDocumentImpl> impl);

    std::shared_ptr<XmlDocumentImpl> m_impl;
};

using Document = XmlDocument;

} // namespace kestrix::xml
