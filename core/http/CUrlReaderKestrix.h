#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/http/CUrlReaderStream.h"

#include <memory>
#include <string>

namespace kestrix {

// The reader of the search engine: it listens to the document's events and
// aborts its read when the search is stopped.
//
// It joins the listeners when it is built and leaves them first thing when
// it is destroyed, so it is final.
class CUrlReaderKestrix final : public CUrlReaderStream, public CKestrixEventsListener {
public:
    static constexpr const char* kUserAgentNt =
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
    static constexpr const char* kUserAgent9x = "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)";

    CUrlReaderKestrix();
    ~CUrlReaderKestrix() override;

    // Runs on the thread that stops the search (the UI thread, or the results
    // thread at its cap): sets the stop flag, then aborts the read.
    void OnStopSearch(CKestrixDoc* doc) override;

    // The user agent of the engine's sessions, by the Windows family: the
    // given one, or the one the configuration object names.
    static const char* GetUserAgent(bool ntFamily);
    static const char* GetUserAgent();
    // A session for the engine with that user agent.
    static std::unique_ptr<inet::Session> OpenSearchSession(bool ntFamily);
    static std::unique_ptr<inet::Session> OpenSearchSession();
};

} // namespace kestrix
