#include "platform/inet/Session.h"

#include "platform/inet/SessionState.h"
#include "platform/inet/Transfer.h"

namespace kestrix::inet {

Session::Session(std::string userAgent, SessionOptions options)
    : m_state(std::make_shared<detail::SessionState>(std::move(userAgent), options)) {}

Session::~Session() {
    close();
}

std::unique_ptr<HttpFile> Session::openRequest(Method method, std::string_view url,
                                               std::string_view headers, std::string body) {
    return std::unique_ptr<HttpFile>(new HttpFile(
        std::make_unique<detail::Transfer>(m_state, method, url, headers, std::move(body))));
}

std::unique_ptr<HttpFile> Session::openUrl(std::string_view url, std::string_view headers) {
    auto file = openRequest(Method::Get, url, headers);
    file->send();
    return file;
}

void Session::close() noexcept {
    m_state->close();
}

} // namespace kestrix::inet
