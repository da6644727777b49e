#pragma once

#include <string>
#include <string_view>

struct _xsltSecurityPrefs;

namespace kestrix::xml::detail {

// The library's process-wide and per-thread set-up. Every entry point of the layer calls
// prepareThread() first: the global set-up runs once (parser initialisation, external-load
// guard, stylesheet security, extension functions), then the calling thread gets handlers
// that collect the library's messages instead of printing them.
class XmlRuntime {
public:
    static void prepareThread();

    // Parser options of every document: no network, no DTD loading, no entity
    // substitution, blank text between elements dropped.
    static int parseOptions();

    // Forbids file writes, folder creation and network access in transformations.
    static _xsltSecurityPrefs* securityPrefs();

    // The calling thread's collected messages: cleared by clearErrors(), added to by
    // the library's handlers and by addError(), taken (and cleared) by takeErrors().
    static void clearErrors();
    static void addError(std::string_view message);
    static std::string takeErrors(std::string_view fallback);
};

} // namespace kestrix::xml::detail
