#include "platform/inet/Url.h"

#include "platform/inet/CurlHandles.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <string>
#include <vector>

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

// An address split as RFC 3986 does; absent parts are told apart from empty ones. The
// parts are views into the texts split.
struct UriParts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

constexpr bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

UriParts SplitUri(std::string_view text) {
    UriParts parts;
    const std::size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        const std::string_view scheme = text.substr(0, colon);
        const bool valid =
            ((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z')) &&
            std::all_of(scheme.begin(), scheme.end(), IsSchemeChar);
        if (valid) {
            parts.scheme = scheme;
            text = text.substr(colon + 1);
        }
    }
    if (text.starts_with("//")) {
        const auto stop =
            std::find_if(text.begin() + 2, text.end(), [](char c) { return c == '/' || c == '?'; });
        const std::size_t end = stop == text.end() ? std::string_view::npos
                                                   : static_cast<std::size_t>(stop - text.begin());
        parts.authority = text.substr(2, end == std::string_view::npos ? end : end - 2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    const std::size_t question = text.find('?');
    if (question != std::string_view::npos) {
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    parts.path = text;
    return parts;
}

bool HasDotSegment(std::string_view path) {
    // A dot segment begins with a "." at the start or after a "/"; most paths have a
    // "." only in a file name.
    bool candidate = false;
    for (std::size_t dot = path.find('.'); dot != std::string_view::npos && !candidate;
         dot = path.find('.', dot + 1)) {
        candidate = dot == 0 || path[dot - 1] == '/';
    }
    if (!candidate) {
        return false;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = path.find('/', from);
        const std::string_view segment =
            path.substr(from, slash == std::string_view::npos ? slash : slash - from);
        if (segment == "." || segment == "..") {
            return true;
        }
        if (slash == std::string_view::npos) {
            return false;
        }
        from = slash + 1;
    }
}

std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    const bool absolute = path.starts_with("/");
    std::string_view rest = absolute ? path.substr(1) : path;
    bool trailingSlash = false;
    for (;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
            trailingSlash = last;
        } else {
            segments.push_back(segment);
            trailingSlash = false;
        }
        if (last) {
            break;
        }
        rest = rest.substr(slash + 1);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result.append(segments[i]);
    }
    if (trailingSlash && !result.empty() && result.back() != '/') {
        result += '/';
    }
    return result;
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

std::string Url::rootOf(std::string_view text) {
    std::string root;
    const std::size_t scheme = text.find("://");
    if (scheme != std::string_view::npos && scheme > 0) {
        // The authority ends at the path, the query or the fragment.
        root.assign(text.substr(0, text.find_first_of("/?#", scheme + 3)));
    } else {
        root.assign(text);
        const std::size_t dot = root.find('.');
        if (dot != std::string::npos) {
            const std::size_t slash = root.find('/', dot + 1);
            if (slash != std::string::npos) {
                root.erase(slash + 1);
            }
        }
    }
    if (root.empty() || root.back() != '/') {
        root += '/';
    }
    return root;
}

std::optional<std::string> Url::resolve(std::string_view base, std::string_view reference) {
    const UriParts b = SplitUri(base);
    if (!b.scheme) {
        return std::nullopt;
    }
    const UriParts r = SplitUri(reference);
    // The target is written out as it is made: scheme, authority, path, query, fragment.
    const UriParts& from = r.scheme ? r : b;
    const std::optional<std::string_view>& authority =
        r.scheme || r.authority ? r.authority : b.authority;
    std::string target;
    target.reserve(base.size() + reference.size() + 4);
    target.append(*from.scheme).append(":");
    if (authority) {
        target.append("//").append(*authority);
    }
    const std::size_t pathStart = target.size();
    std::optional<std::string_view> query = r.query;
    if (r.scheme || r.authority || r.path.starts_with("/")) {
        target.append(r.path);
    } else if (r.path.empty()) {
        target.append(b.path);
        if (!r.query) {
            query = b.query;
        }
    } else {
        if (b.authority && b.path.empty()) {
            target.append("/");
        } else {
            const std::size_t slash = b.path.rfind('/');
            if (slash != std::string_view::npos) {
                target.append(b.path.substr(0, slash + 1));
            }
        }
        target.append(r.path);
    }
    if (HasDotSegment(std::string_view(target).substr(pathStart))) {
        const std::string path = RemoveDotSegments(std::string_view(target).substr(pathStart));
        target.resize(pathStart);
        target.append(path);
    }
    if (query) {
        target.append("?").append(*query);
    }
    if (r.fragment) {
        target.append("#").append(*r.fragment);
    }
    return target;
}

} // namespace kestrix::inet
