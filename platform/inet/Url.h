#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrix::inet {

// An absolute address split into the parts that requests, roots and links
// are made of. Any scheme parses; only http and https are ever fetched.
struct Url {
    std::string scheme;       // lower case: "http", "https", "ftp", "file" ...
    std::string host;         // as written; an IPv6 address keeps its brackets
    int port = 0;             // the port written, else the scheme's default (0: none known)
    bool portWritten = false; // whether the address names its port
    std::string pathAndQuery; // from the first "/" up to the fragment; at least "/"

    // Empty when the text is not an absolute address with a scheme.
    static std::optional<Url> parse(std::string_view text);

    // "scheme://host", with ":port" when the address names it, from the parsed parts
    // (scheme lower-cased, user info left out).
    std::string origin() const;

    // The root of an address as written: its scheme and authority, then "/"
    // ("http://localhost:8080/a/b?c" -> "http://localhost:8080/"). A text without
    // "://" is cut after the first "/" that follows its first ".", and gets a "/" when
    // it lacks one.
    static std::string rootOf(std::string_view text);

    // `reference` made absolute against `base` as a browser does (RFC 3986, dot
    // segments removed). Nothing when `base` names no scheme.
    static std::optional<std::string> resolve(std::string_view base, std::string_view reference);
};

} // namespace kestrix::inet
