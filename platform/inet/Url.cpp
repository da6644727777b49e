#include "platform/inet/Url.h"

#include "platform/inet/CurlHandles.h"
#include "platform/text/AsciiText.h"

#include <string>

namespace kestrix::inet {

namespace {

using detail::CurlTextPtr;
using detail::UrlHandlePtr;

// One part of a parsed address, or nothing when the address lacks it.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    CurlTextPtr owned(text);
    return std::string(owned.get());
}

} // namespace

std::optional<Url> Url::parse(std::string_view text) {
    detail::ensureCurlGlobal();
    // libcurl guesses a scheme for "www.example.com"; an address here must name one.
    const auto colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    UrlHandlePtr handle(curl_url());
    if (!handle) {
        return std::nullopt;
    }
    const std::string copy(text);
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return std::nullopt;
    }
    Url url;
    url.scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
    text::ToLowerAscii(url.scheme);
    url.host = part(handle.get(), CURLUPART_HOST).value_or("");
    if (const auto written = part(handle.get(), CURLUPART_PORT)) {
        url.portWritten = true;
        url.port = std::stoi(*written);
    } else if (const auto known = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
        url.port = std::stoi(*known);
    }
    url.pathAndQuery = part(handle.get(), CURLUPART_PATH).value_or("/");
    if (url.pathAndQuery.empty()) {
        url.pathAndQuery = "/";
    }
    if (const auto query = part(handle.get(), CURLUPART_QUERY)) {
        url.pathAndQuery += "?" + *query;
    }
    return url;
}

std::string Url::origin() const {
    std::string text = scheme + "://" + host;
    if (portWritten) {
        text += ":" + std::to_string(port);
    }
    return text;
}

} // namespace kestrix::inet
