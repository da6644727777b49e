#include "core/http/UrlTools.h"

#include <cctype>
#include <optional>

namespace kestrix {

namespace {

// The five parts of an address or a reference to one.
struct UrlParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

UrlParts Split(std::string_view text) {
    UrlParts parts;
    const std::size_t colon = text.find(':');
    const std::size_t delimiter = text.find_first_of("/?#");
    if (colon != std::string_view::npos && colon > 0 &&
        (delimiter == std::string_view::npos || colon < delimiter) &&
        std::isalpha(static_cast<unsigned char>(text[0]))) {
        bool valid = true;
        for (const char c : text.substr(0, colon)) {
            valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' ||
                              c == '.');
        }
        if (valid) {
            parts.scheme = std::string(text.substr(0, colon));
            text.remove_prefix(colon + 1);
        }
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.starts_with("//")) {
        const std::size_t end = text.find('/', 2);
        parts.authority =
            std::string(text.substr(2, end == std::string_view::npos ? end : end - 2));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    }
    parts.path = std::string(text);
    return parts;
}

// "/a/b/../c/./d" -> "/a/c/d"
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const std::size_t next = input.find('/', input.front() == '/' ? 1 : 0);
            const std::string_view segment = input.substr(0, next);
            output.append(segment);
            input.remove_prefix(segment.size());
        }
    }
    return output;
}

std::string Join(const UrlParts& parts) {
    std::string text;
    if (parts.scheme) {
        text += *parts.scheme + ":";
    }
    if (parts.authority) {
        text += "//" + *parts.authority;
    }
    text += parts.path;
    if (parts.query) {
        text += "?" + *parts.query;
    }
    if (parts.fragment) {
        text += "#" + *parts.fragment;
    }
    return text;
}

} // namespace

bool NormalizeRootUrl(std::string& text) {
    if (text.empty()) {
        return false;
    }
    if (text.back() != '/') {
        text += '/';
    }
    return text.find("://") != std::string::npos;
}

std::string GetRootUrl(std::string_view url) {
    std::string root;
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos && scheme > 0) {
        // The authority ends at the path, the query or the fragment.
        const std::size_t end = url.find_first_of("/?#", scheme + 3);
        root.assign(url.substr(0, end));
    } else {
        root.assign(url);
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

std::string ResolveUrl(std::string_view base, std::string_view reference) {
    const UrlParts from = Split(base);
    const UrlParts ref = Split(reference);
    UrlParts target;
    if (ref.scheme) {
        target = ref;
        target.path = RemoveDotSegments(ref.path);
    } else {
        target.scheme = from.scheme;
        if (ref.authority) {
            target.authority = ref.authority;
            target.path = RemoveDotSegments(ref.path);
            target.query = ref.query;
        } else {
            target.authority = from.authority;
            if (ref.path.empty()) {
                target.path = from.path;
                target.query = ref.query ? ref.query : from.query;
            } else {
                if (ref.path.front() == '/') {
                    target.path = RemoveDotSegments(ref.path);
                } else if (from.authority && from.path.empty()) {
                    target.path = RemoveDotSegments("/" + ref.path);
                } else {
                    const std::size_t slash = from.path.rfind('/');
                    const std::string merged =
                        (slash == std::string::npos ? std::string()
                                                    : from.path.substr(0, slash + 1)) +
                        ref.path;
                    target.path = RemoveDotSegments(merged);
                }
                target.query = ref.query;
            }
        }
    }
    target.fragment = ref.fragment;
    return Join(target);
}

} // namespace kestrix
