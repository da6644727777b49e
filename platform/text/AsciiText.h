#pragma once

#include <string>
#include <string_view>

// Letter case without a locale. Only 'A'-'Z' and 'a'-'z' fold; every other byte,
// including each byte of a UTF-8 sequence, is kept as it is. A folded text is
// therefore as long as the original and byte offsets found in one hold in the other.
namespace kestrix::text {

constexpr char LowerAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of a hex digit of either case, -1 for any other byte.
constexpr int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void ToLowerAscii(std::string& text) noexcept;
void ToUpperAscii(std::string& text) noexcept;
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;
bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept;
bool EndsWithNoCase(std::string_view text, std::string_view suffix) noexcept;

} // namespace kestrix::text
