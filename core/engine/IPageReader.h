#pragma once

#include <string>

namespace kestrix {

class CBytesStream;

namespace inet {
class Session;
}

// The engine's view of an HTTP reader: one page at a time, on the engine's thread.
// The read operations answer a read status (core/http/ReadStatus.h) and never throw.
class IPageReader {
public:
    virtual ~IPageReader() = default;

    // GET; `url` follows the redirects and ends as the final address.
    virtual int ReadUrl(inet::Session& session, CBytesStream& buffer, std::string& url) = 0;
    // POST of a form body to `url`.
    virtual int PostForm(inet::Session& session, CBytesStream& buffer, const std::string& url,
                         const std::string& body) = 0;
    // The final address, and its scheme and host with a trailing "/"; empty when
    // nothing was read.
    virtual std::string GetUrl() const = 0;
    virtual std::string GetRoot() const = 0;
    // The content type the answer was sent with, for its charset; empty when unknown.
    virtual std::string GetContentType() const = 0;
};

} // namespace kestrix
