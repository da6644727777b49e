#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrix {

// Turns a fetched page into UTF-8 before it is parsed. Stateless; any thread.
class CPageDecoder {
public:
    // The page in UTF-8. The encoding is taken from a byte-order mark, else from the
    // charset of the HTTP content type, else from a <meta> element near the start of
    // the page; without one that converts, the bytes stay as they are when they are
    // valid UTF-8 and are read as Windows-1252 otherwise. A byte-order mark is dropped.
    static std::string ToUtf8(std::string_view bytes, std::string_view contentType);
    // The page as the parser reads it: ToUtf8 without carriage returns, line feeds and
    // tabs. Bytes that are UTF-8 already are checked where they lie and copied once.
    static std::string PageText(std::string_view bytes, std::string_view contentType);

    // The charset parameter of a content type ("text/html; charset=ISO-8859-1"),
    // lower-cased; empty when there is none.
    static std::string CharsetFromContentType(std::string_view contentType);
    // The charset that a <meta charset> or <meta http-equiv content="...; charset=">
    // near the start of the page names, lower-cased; empty when there is none.
    static std::string CharsetFromMeta(std::string_view bytes);

    // The bytes converted from `charset` (any name the system's converter knows);
    // nothing when the name is unknown or the bytes do not convert completely.
    static std::optional<std::string> Convert(std::string_view bytes, const std::string& charset);
};

} // namespace kestrix
