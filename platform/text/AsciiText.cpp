#include "platform/text/AsciiText.h"

#include <algorithm>

namespace kestrix::text {

void ToLowerAscii(std::string& text) noexcept {
    for (char& c : text) {
        c = LowerAscii(c);
    }
}

void ToUpperAscii(std::string& text) noexcept {
    for (char& c : text) {
        c = UpperAscii(c);
    }
}

std::string LowerAscii(std::string_view text) {
    std::string result(text);
    ToLowerAscii(result);
    return result;
}

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    ToUpperAscii(result);
    return result;
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace kestrix::text
