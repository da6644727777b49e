#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix::inet {

namespace detail {
class Transfer;
}

// One request and its answer, made by Session::openRequest. The body is
// read in pieces as it arrives; it is never held whole.
//
// The file is used by one thread; abort() may be called from any thread
// while the file exists (the caller keeps it alive, e.g. under a lock).
class HttpFile {
public:
    ~HttpFile();
    HttpFile(const HttpFile&) = delete;
    HttpFile& operator=(const HttpFile&) = delete;

    // Sends the request and blocks until the answer's headers are in.
    // Throws InetError. Called again, it does nothing after a success and
    // throws the same failure again after one.
    void send();

    // Blocks until `size` bytes of the body are copied to `buffer` or the
    // body ends, and answers the count: less than `size` only at the end, 0
    // once the body is over. Sends first when needed. A failure after some
    // bytes hands those out first and throws on the next call. Throws
    // InetError (kErrorCancelled once aborted).
    std::size_t read(char* buffer, std::size_t size);

    // Ends the transfer: a send or read in progress on another thread
    // throws kErrorCancelled at once, and so does every later one. Any thread.
    void abort() noexcept;

    // The answer, known once send() returned.
    int statusCode() const;
    // The status line and header lines as received (each ends in "\r\n"
    // from any usual server), with the blank line that closes them. For a
    // POST, the final answer's.
    const std::string& rawHeaders() const;
    // The first value of a header, its name matched without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // Where a 3xx answer points, made absolute against this request's
    // address; empty without a usable Location.
    std::string redirectUrl() const;
    // The final address of the answer.
    std::string url() const;
    // The body length announced by the server, or -1.
    std::int64_t contentLength() const;

private:
    friend class Session;
    explicit HttpFile(std::unique_ptr<detail::Transfer> transfer);

    std::unique_ptr<detail::Transfer> m_transfer;
};

} // namespace kestrix::inet
