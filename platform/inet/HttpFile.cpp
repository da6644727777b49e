#include "platform/inet/HttpFile.h"

#include "platform/inet/Transfer.h"

namespace kestrix::inet {

HttpFile::HttpFile(std::unique_ptr<detail::Transfer> transfer)
    : m_transfer(std::move(transfer)) {}

HttpFile::~HttpFile() = default;

void HttpFile::send() {
    m_transfer->send();
}

std::size_t HttpFile::read(char* buffer, std::size_t size) {
    return m_transfer->read(buffer, size);
}

void HttpFile::abort() noexcept {
    m_transfer->abort();
}

int HttpFile::statusCode() const {
    return m_transfer->statusCode();
}

const std::string& HttpFile::rawHeaders() const {
    return m_transfer->rawHeaders();
}

std::optional<std::string> HttpFile::header(std::string_view name) const {
    return m_transfer->header(name);
}

std::string HttpFile::redirectUrl() const {
    return m_transfer->redirectUrl();
}

std::string HttpFile::url() const {
    return m_transfer->url();
}

std::int64_t HttpFile::contentLength() const {
    return m_transfer->contentLength();
}

} // namespace kestrix::inet
