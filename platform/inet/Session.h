#pragma once

#include "platform/inet/HttpFile.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kestrix::inet {

namespace detail {
class SessionState;
}

enum class Method { Get, Post };

struct SessionOptions {
    // Resolving and connecting (TLS included) must be done within this time.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);
    // A transfer that receives nothing for this long, or less than a byte a
    // second over this long, ends as timed out.
    std::chrono::milliseconds stallTimeout = std::chrono::seconds(30);
    // A whole transfer, from sending to the body's last byte, ends as timed out
    // past this time, however steadily its bytes arrive: a trickle dodges the
    // checks above.
    std::chrono::milliseconds transferTimeout = std::chrono::minutes(2);
    // A response body ends with an error past this many bytes; the bytes up
    // to the cap are still handed out.
    std::size_t maxBodySize = std::size_t{16} << 20;
};

// A set of requests that share a user agent, cookies and open connections.
// The system's proxy settings (http_proxy, https_proxy, no_proxy) apply.
//
// Requests of one session are made from one thread at a time; close() may
// be called from any thread.
class Session {
public:
    explicit Session(std::string userAgent, SessionOptions options = {});
    ~Session(); // closes the session
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Prepares a request without sending it, so that its file can be made
    // reachable for HttpFile::abort before the blocking send. A GET is never
    // redirected: a 3xx answer is handed back as it is. A POST follows
    // redirects (at most 20, http and https only) as browsers do.
    // `headers` holds extra header lines ("Name: value"), separated by line
    // ends; `body` is sent with a POST only. Blanks inside the address are
    // sent as %20. A host under "invalid" fails at send with
    // kErrorNameNotResolved without a lookup.
    // Throws InetError: kErrorInvalidUrl for anything but an http or https
    // address, kErrorCancelled once the session is closed.
    std::unique_ptr<HttpFile> openRequest(Method method, std::string_view url,
                                          std::string_view headers = {}, std::string body = {});

    // A GET, sent: returns once the answer's headers are in.
    std::unique_ptr<HttpFile> openUrl(std::string_view url, std::string_view headers = {});

    // Aborts every transfer of the session and refuses new ones
    // (kErrorCancelled). Any thread.
    void close() noexcept;

private:
    std::shared_ptr<detail::SessionState> m_state;
};

} // namespace kestrix::inet
