#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kestrix::text {

void ToLowerAscii(std::string& text) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = kOnes * 0x80;
    char* data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    // Eight bytes at a time: a byte is a capital when it is ASCII, at least 'A' and not
    // above 'Z'; its bit 0x20 is set.
    for (; pos + 8 <= size; pos += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + pos, sizeof word);
        const std::uint64_t low = word & ~kHigh;
        const std::uint64_t atLeastA = low + kOnes * (0x80 - 'A');
        const std::uint64_t aboveZ = low + kOnes * (0x7F - 'Z');
        const std::uint64_t capitals = (atLeastA ^ aboveZ) & ~word & kHigh;
        word |= capitals >> 2;
        std::memcpy(data + pos, &word, sizeof word);
    }
    for (; pos < size; ++pos) {
        data[pos] = LowerAscii(data[pos]);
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
