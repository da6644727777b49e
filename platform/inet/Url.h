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

    // "scheme://host", with ":port" when the address names it.
    std::string origin() const;
};

} // namespace kestrix::inet
