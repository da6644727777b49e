#pragma once

#include "core/base/CNotifier.h"
#include "core/http/CBytesStream.h"
#include "core/http/CUrlReaderStreamEvents.h"
#include "core/http/ReadStatus.h"
#include "platform/inet/Session.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kestrix {

// Fetches one address into a CBytesStream: a GET whose redirects the reader
// follows itself, or the POST of a form. The body is read in pieces of 255
// bytes with OnReadProgress after each, so an abort is seen within a piece.
// The read operations answer a read status (ReadStatus.h) and never throw.
//
// A reader serves one address at a time on the thread that calls a read
// operation; Abort may come from any other thread.
class CUrlReaderStream {
public:
    static constexpr const char* kDefaultUserAgent = "Mozilla/4.0";
    static constexpr const char* kFormContentType =
        "Content-Type: application/x-www-form-urlencoded";
    static constexpr std::uint32_t kPieceSize = 255;
    // Redirects followed for one GET; one more gives kReadFailed.
    static constexpr int kMaxRedirects = 20;

    CUrlReaderStream();
    virtual ~CUrlReaderStream();
    CUrlReaderStream(const CUrlReaderStream&) = delete;
    CUrlReaderStream& operator=(const CUrlReaderStream&) = delete;

    // GET of `url` with the session. `url` follows every redirect and ends
    // as the final address; `headers` are extra header lines. Answers and
    // bodies of every status (404 and 500 included) are read as the page.
    int ReadUrl(inet::Session& session, CBytesStream& buffer, std::string& url,
                const std::string& headers = {});
    // The same with a session of its own (user agent kDefaultUserAgent),
    // closed afterwards.
    int ReadUrl(CBytesStream& buffer, std::string& url, const std::string& headers = {});
    // POST of a form body to `url` (its own scheme, host and port), with
    // kFormContentType. The session follows the answer's redirects.
    int PostForm(inet::Session& session, CBytesStream& buffer, const std::string& url,
                 const std::string& body);

    // Ends the read in progress (kReadAborted, or the failure of the broken
    // transfer) and any open or redirect still to come. Any thread.
    void Abort();

    // The address being read: updated at every redirect and to the final
    // address once the body is read.
    std::string GetUrl() const;
    // Scheme, host and port of the final address with a trailing "/"; empty
    // until a body is read.
    std::string GetRoot() const;
    // The Content-Type the page's answer was sent with (for its charset); empty
    // until a body is read or when the server sent none.
    std::string GetContentType() const;

    CNotifier<CUrlReaderStreamEvents>& GetNotifier() { return m_notifier; }

    // A session with the given user agent and the process's session options.
    static std::unique_ptr<inet::Session> OpenSession(const std::string& userAgent);
    // The time-outs and caps of the sessions that OpenSession makes: a
    // connection or a transfer that stalls ends as kReadTimedOut.
    static inet::SessionOptions GetSessionOptions();
    static void SetSessionOptions(const inet::SessionOptions& options);

private:
    // Opens the GET and follows redirects. Answers the current file, or null
    // when no page came of it (`status` then says why). Throws InetError.
    inet::HttpFile* OpenWithRedirects(inet::Session& session, std::string& url,
                                      const std::string& headers, int& status);
    // Reads the body of the current file. Throws InetError.
    int ReadBody(inet::HttpFile& file, CBytesStream& buffer);
    void Start(const std::string& url, CBytesStream& buffer);
    // Makes the file the current one, reachable for Abort; null (the file
    // aborted) when an abort came first.
    inet::HttpFile* Track(std::unique_ptr<inet::HttpFile> file);
    // Takes the current file away from Abort and frees it.
    void Release();
    struct ReleaseGuard {
        CUrlReaderStream& reader;
        ~ReleaseGuard() { reader.Release(); }
    };
    bool AbortRequested() const { return m_abort.load() != 0; }

    CNotifier<CUrlReaderStreamEvents> m_notifier;
    std::atomic<std::int32_t> m_abort{0};
    mutable std::mutex m_lock; // guards the fields below against Abort and the accessors
    std::string m_url;
    std::string m_root;
    std::string m_contentType;
    std::unique_ptr<inet::HttpFile> m_file;
};

} // namespace kestrix
