#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix::browser {

// One message that the page helper script posted to the program. Pages are
// untrusted: a message is a form-encoded text ("kind=submit&url=...") of a
// capped size, and anything that does not parse is dropped whole.
struct PageMessage {
    // Messages longer than this are dropped unread (a form body fits easily).
    static constexpr std::size_t kMaxSize = 256 * 1024;

    std::string kind;                          // "submit", "open", "status"
    std::map<std::string, std::string> fields; // every other pair, decoded

    // The value of a field, empty when absent.
    std::string field(const std::string& name) const;

    // None when the text is longer than kMaxSize, is not made of name=value
    // pairs with valid %-escapes, names a field twice, or has no kind.
    static std::optional<PageMessage> parse(std::string_view text);
};

} // namespace kestrix::browser
