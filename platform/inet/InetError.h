#pragma once

#include <stdexcept>
#include <string>

namespace kestrix::inet {

// Error numbers of failed requests. The callers map the first five to their
// read statuses; every other number counts as a plain failure.
inline constexpr int kErrorTimeout = 12002;           // connect or stall time-out
inline constexpr int kErrorInternal = 12004;          // anything else, also a body past the cap
inline constexpr int kErrorInvalidUrl = 12005;        // not an http or https address
inline constexpr int kErrorNameNotResolved = 12007;   // host name unknown
inline constexpr int kErrorCancelled = 12017;         // aborted, or the session was closed
inline constexpr int kErrorCannotConnect = 12029;     // connection refused or unreachable
inline constexpr int kErrorConnectionAborted = 12030; // the server broke off the answer
inline constexpr int kErrorInvalidResponse = 12152;   // not a usable HTTP answer
inline constexpr int kErrorRedirectFailed = 12156;    // too many hops, or to another scheme
inline constexpr int kErrorSecureChannel = 12157;     // TLS failed, certificate refused included

// Thrown by every operation of a session and its files that fails.
class InetError : public std::runtime_error {
public:
    InetError(int code, const std::string& message);

    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace kestrix::inet
