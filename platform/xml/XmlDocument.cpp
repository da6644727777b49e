#include "platform/xml/XmlDocument.h"

#include "platform/fs/WriteFileAtomically.h"
#include "platform/xml/XmlDocumentImpl.h"
#include "platform/xml/XmlEncoding.h"
#include "platform/xml/XmlEntityRefusal.h"
#include "platform/xml/XmlHandles.h"
#include "platform/xml/XmlRuntime.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libxslt/security.h>
#include <libxslt/variables.h>
#include <libxslt/xsltutils.h>

namespace kestrix::xml {

using namespace detail;

namespace {

void setError(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

XmlDocPtr parseBytes(std::string_view bytes, const char* url, std::string& error) {
    XmlRuntime::clearErrors();
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "document too large";
        return nullptr;
    }
    // The parser would take a zero byte for the end of the text and keep what came before.
    if (!XmlEncoding::isWide(bytes) && bytes.find('\0') != std::string_view::npos) {
        error = "the text holds a zero byte";
        return nullptr;
    }
    XmlParserCtxtPtr context(xmlNewParserCtxt());
    if (!context) {
        error = "out of memory";
        return nullptr;
    }
    const XmlEntityRefusal refusal(context.get());
    XmlDocPtr doc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                    url, XmlEncoding::forcedEncoding(bytes),
                                    XmlRuntime::parseOptions()));
    if (refusal.refused()) {
        XmlRuntime::clearErrors();
        error = XmlEntityRefusal::kMessage;
        return nullptr;
    }
    if (!doc || !context->wellFormed) {
        error = XmlRuntime::takeErrors("the text is not well-formed XML");
        return nullptr;
    }
    XmlRuntime::clearErrors();
    return doc;
}

std::string errnoText(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

} // namespace

XmlDocument::XmlDocument() {
    XmlRuntime::prepareThread();
    m_impl = std::make_shared<XmlDocumentImpl>();
}

XmlDocument::XmlDocument(std::shared_ptr<XmlDocumentImpl> impl)
    : m_impl(std::move(impl)) {}

bool XmlDocument::loadText(std::string_view bytes, std::string* error) {
    XmlRuntime::prepareThread();
    std::string message;
    XmlDocPtr doc = parseBytes(bytes, nullptr, message);
    const bool ok = static_cast<bool>(doc);
    m_impl->replace(std::move(doc),
                    ok ? XmlDocumentImpl::LoadState::loaded : XmlDocumentImpl::LoadState::failed);
    setError(error, std::move(message));
    return ok;
}

bool XmlDocument::loadFile(const std::string& path, std::string* error) {
    XmlRuntime::prepareThread();
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::string message;
    XmlDocPtr doc;
    if (!in) {
        message = errnoText("cannot open " + path, errno);
    } else {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            message = "cannot read " + path;
        } else {
            // The path is the base against which relative references (xsl:include) resolve.
            doc = parseBytes(bytes, path.c_str(), message);
        }
    }
    const bool ok = static_cast<bool>(doc);
    m_impl->replace(std::move(doc),
                    ok ? XmlDocumentImpl::LoadState::loaded : XmlDocumentImpl::LoadState::failed);
    setError(error, std::move(message));
    return ok;
}

bool XmlDocument::loaded() const {
    return m_impl->state() == XmlDocumentImpl::LoadState::loaded;
}

bool XmlDocument::loadFailed() const {
    return m_impl->state() == XmlDocumentImpl::LoadState::failed;
}

XmlNode XmlDocument::root() const {
    return XmlNode(m_impl.get(), xmlDocGetRootElement(m_impl->doc()));
}

XmlNode XmlDocument::node() const {
    return XmlNode(m_impl.get(), m_impl->doc());
}

XmlNode XmlDocument::importNode(const XmlNode& node, bool deep) const {
    XmlRuntime::prepareThread();
    auto* source = static_cast<xmlNode*>(node.m_node);
    if (source == nullptr || source->type == XML_DOCUMENT_NODE ||
        source->type == XML_ATTRIBUTE_NODE || source->type == XML_NAMESPACE_DECL) {
        return {};
    }
    xmlNode* copy = xmlDocCopyNode(source, m_impl->doc(), deep ? 1 : 2);
    if (copy == nullptr) {
        return {};
    }
    m_impl->keepDetached(copy);
    return XmlNode(m_impl.get(), copy);
}

std::string XmlDocument::xml() const {
    return node().xml();
}

bool XmlDocument::save(const std::string& path, std::string* error) const {
    XmlRuntime::prepareThread();
    xmlDoc* doc = m_impl->doc();
    if (xmlDocGetRootElement(doc) == nullptr) {
        setError(error, "the document has no root element");
        return false;
    }
    xmlChar* raw = nullptr;
    int size = 0;
    XmlRuntime::clearErrors();
    xmlDocDumpFormatMemoryEnc(doc, &raw, &size, "UTF-8", 1);
    XmlCharPtr text(raw);
    if (!text || size <= 0) {
        setError(error, XmlRuntime::takeErrors("the document could not be serialised"));
        return false;
    }

    // The new file keeps the old one's permissions.
    fs::AtomicWriteOptions options;
    options.permissions = fs::AtomicWriteOptions::Permissions::kKeep;
    fs::AtomicWriteError failure;
    if (!fs::WriteFileAtomically(
            path, std::string_view(charText(text.get()), static_cast<std::size_t>(size)), options,
            &failure)) {
        setError(error, failure.step == fs::AtomicWriteError::Step::kCreate
                            ? errnoText("cannot create a file beside " + path, failure.code)
                            : errnoText("cannot write " + path, failure.code));
        return false;
    }
    return true;
}

bool XmlDocument::transform(const XmlDocument& stylesheet, std::string& output,
                            const XsltParameters& parameters, std::string* error) const {
    XmlRuntime::prepareThread();
    XmlRuntime::clearErrors();
    output.clear();
    xmlDoc* source = m_impl->doc();
    xmlDoc* styleDoc = stylesheet.m_impl->doc();
    if (xmlDocGetRootElement(source) == nullptr || xmlDocGetRootElement(styleDoc) == nullptr) {
        setError(error, "the document or the stylesheet is empty");
        return false;
    }
    // The stylesheet takes over the tree it is compiled from; it gets a copy.
    XmlDocPtr styleCopy(xmlCopyDoc(styleDoc, 1));
    if (!styleCopy) {
        setError(error, "out of memory");
        return false;
    }
    XsltStylesheetPtr style(xsltParseStylesheetDoc(styleCopy.get()));
    if (!style) {
        setError(error, XmlRuntime::takeErrors("the stylesheet does not compile"));
        return false;
    }
    (void)styleCopy.release();
    // The output is UTF-8 whatever the stylesheet asks for.
    xmlFree(style->encoding);
    style->encoding = xmlStrdup(xmlText("UTF-8"));

    XsltTransformContextPtr context(xsltNewTransformContext(style.get(), source));
    if (!context) {
        setError(error, "out of memory");
        return false;
    }
    if (xsltSetCtxtSecurityPrefs(XmlRuntime::securityPrefs(), context.get()) != 0) {
        setError(error, "the transformation's security settings could not be applied");
        return false;
    }
    for (const auto& [name, value] : parameters) {
        if (!XmlEncoding::isName(name) || !XmlEncoding::isXmlText(value) ||
            xsltQuoteOneUserParam(context.get(), xmlText(name.c_str()), xmlText(value.c_str())) !=
                0) {
            setError(error, "invalid stylesheet parameter " + name);
            return false;
        }
    }
    XmlDocPtr result(
        xsltApplyStylesheetUser(style.get(), source, nullptr, nullptr, nullptr, context.get()));
    if (!result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED) {
        setError(error, XmlRuntime::takeErrors("the transformation failed"));
        return false;
    }
    xmlChar* raw = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&raw, &size, result.get(), style.get()) != 0) {
        XmlCharPtr discard(raw);
        setError(error, XmlRuntime::takeErrors("the transformation's output could not be written"));
        return false;
    }
    XmlCharPtr text(raw);
    if (text && size > 0) {
        output.assign(charText(text.get()), static_cast<std::size_t>(size));
    }
    XmlRuntime::clearErrors();
    return true;
}

} // namespace kestrix::xml
