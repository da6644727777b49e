#include "platform/xml/XmlRuntime.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlEntityRefusal.h"
#include "platform/xml/XmlHandles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <libexslt/exslt.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/security.h>
#include <libxslt/xsltutils.h>
#include <mutex>

namespace kestrix::xml::detail {

namespace {

thread_local std::string t_errors;
thread_local bool t_prepared = false;
// True while a message that libxslt writes in pieces is still open.
thread_local bool t_pieceOpen = false;
// Set by the stylesheet loader just before the library opens the one document it was
// asked for; every other external load (DTDs, external entities) is refused.
thread_local bool t_allowNextLoad = false;

xsltSecurityPrefsPtr g_securityPrefs = nullptr;

void appendError(std::string_view message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.remove_suffix(1);
    }
    if (message.empty()) {
        return;
    }
    if (!t_errors.empty()) {
        t_errors += "; ";
    }
    t_errors += message;
    t_pieceOpen = false;
}

void collectStructuredError(void* /*context*/, xmlErrorPtr error) {
    if (error == nullptr || error->message == nullptr) {
        return;
    }
    std::string message = error->message;
    if (error->line > 0) {
        message += " (line " + std::to_string(error->line) + ")";
    }
    appendError(message);
}

// libxslt reports in pieces, each a printf-style call; the pieces are joined as they come.
void collectGenericError(void* /*context*/, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length <= 0) {
        return;
    }
    std::string_view piece(
        buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
    if (!t_pieceOpen && !t_errors.empty()) {
        t_errors += "; ";
    }
    const bool ends = piece.back() == '\n';
    while (!piece.empty() && piece.back() == '\n') {
        piece.remove_suffix(1);
    }
    t_errors += piece;
    t_pieceOpen = !ends;
}

xmlParserInputPtr guardedEntityLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
    if (t_allowNextLoad) {
        t_allowNextLoad = false;
        return xmlNoNetExternalEntityLoader(url, id, context);
    }
    appendError(std::string("external resource refused: ") + (url != nullptr ? url : "?"));
    return nullptr;
}

// Documents and stylesheet modules that a transformation opens (document(), xsl:import,
// xsl:include) are parsed with the layer's own options, never with DTDs, and refused
// when they declare entities, as every document of the layer is.
xmlDocPtr guardedStylesheetLoader(const xmlChar* uri, xmlDictPtr dict, int /*options*/,
                                  void* /*context*/, xsltLoadType /*type*/) {
    XmlParserCtxtPtr parser(xmlNewParserCtxt());
    if (!parser) {
        return nullptr;
    }
    // A stylesheet module shares the dictionary of the stylesheet that includes it.
    if (dict != nullptr) {
        xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    xmlCtxtUseOptions(parser.get(), XmlRuntime::parseOptions());
    const XmlEntityRefusal refusal(parser.get());
    t_allowNextLoad = true;
    xmlParserInputPtr input =
        xmlLoadExternalEntity(reinterpret_cast<const char*>(uri), nullptr, parser.get());
    t_allowNextLoad = false;
    if (input == nullptr) {
        return nullptr;
    }
    if (inputPush(parser.get(), input) < 0) {
        return nullptr; // the input is freed by the push
    }
    if (parser->directory == nullptr) {
        parser->directory = xmlParserGetDirectory(reinterpret_cast<const char*>(uri));
    }
    xmlParseDocument(parser.get());
    XmlDocPtr doc(parser->myDoc);
    parser->myDoc = nullptr;
    if (refusal.refused()) {
        appendError(std::string(XmlEntityRefusal::kMessage) + ": " +
                    reinterpret_cast<const char*>(uri));
        return nullptr;
    }
    return parser->wellFormed ? doc.release() : nullptr;
}

// getSafeXmlString(s): the string value of s with every apostrophe made an underscore,
// so that names can be used inside quoted script arguments and element ids.
void getSafeXmlString(xmlXPathParserContextPtr context, int argumentCount) {
    if (argumentCount != 1) {
        xmlXPathSetArityError(context);
        return;
    }
    xmlChar* text = xmlXPathPopString(context);
    if (context->error != XPATH_EXPRESSION_OK || text == nullptr) {
        xmlFree(text);
        return;
    }
    for (xmlChar* c = text; *c != 0; ++c) {
        if (*c == '\'') {
            *c = '_';
        }
    }
    valuePush(context, xmlXPathWrapString(text));
}

void initialiseLibrary() {
    xmlInitParser();
    exsltRegisterAll();

    xmlSetExternalEntityLoader(guardedEntityLoader);
    xsltSetLoaderFunc(guardedStylesheetLoader);

    g_securityPrefs = xsltNewSecurityPrefs();
    if (g_securityPrefs != nullptr) {
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(g_securityPrefs);
    }
    // libxslt's generic handler is process-wide; it writes into the calling thread's list.
    xsltSetGenericErrorFunc(nullptr, collectGenericError);
    xsltRegisterExtModuleFunction(xmlText("getSafeXmlString"), xmlText(kFunctionsNamespace),
                                  getSafeXmlString);
}

} // namespace

void XmlRuntime::prepareThread() {
    static std::once_flag once;
    std::call_once(once, initialiseLibrary);
    if (!t_prepared) {
        // libxml2's handlers are per thread.
        xmlSetStructuredErrorFunc(nullptr, collectStructuredError);
        xmlSetGenericErrorFunc(nullptr, collectGenericError);
        t_prepared = true;
    }
}

int XmlRuntime::parseOptions() {
    return XML_PARSE_NONET | XML_PARSE_NOBLANKS;
}

_xsltSecurityPrefs* XmlRuntime::securityPrefs() {
    prepareThread();
    return g_securityPrefs;
}

void XmlRuntime::clearErrors() {
    t_errors.clear();
    t_pieceOpen = false;
}

void XmlRuntime::addError(std::string_view message) {
    appendError(message);
}

std::string XmlRuntime::takeErrors(std::string_view fallback) {
    std::string taken;
    taken.swap(t_errors);
    t_pieceOpen = false;
    while (!taken.empty() && (taken.back() == '\n' || taken.back() == ' ')) {
        taken.pop_back();
    }
    return taken.empty() ? std::string(fallback) : taken;
}

} // namespace kestrix::xml::detail
