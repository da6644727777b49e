#include "platform/text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace kestrix::text {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t Load(const char* at) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The first place at or after `pos` holding a byte above 0x7F, or the end.
std::size_t SkipAscii(std::string_view text, std::size_t pos) noexcept {
    const char* data = text.data();
    const std::size_t size = text.size();
    while (pos + 32 <= size) {
        const std::uint64_t any =
            Load(data + pos) | Load(data + pos + 8) | Load(data + pos + 16) | Load(data + pos + 24);
        if ((any & kHighBits) != 0) {
            break;
        }
        pos += 32;
    }
    while (pos + 8 <= size && (Load(data + pos) & kHighBits) == 0) {
        pos += 8;
    }
    // At most eight bytes more, whatever the byte order of the words.
    while (pos < size && static_cast<unsigned char>(data[pos]) < 0x80) {
        ++pos;
    }
    return pos;
}

} // namespace

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) noexcept {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return kNotUtf8;
    }
    if (length > text.size() - pos) {
        return kNotUtf8;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(pos + k);
        if ((next & 0xC0) != 0x80) {
            return kNotUtf8;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return kNotUtf8;
    }
    pos += length;
    return code;
}

bool IsValidUtf8(std::string_view text) noexcept {
    std::size_t pos = SkipAscii(text, 0);
    while (pos < text.size()) {
        if (DecodeUtf8(text, pos) == kNotUtf8) {
            return false;
        }
        pos = SkipAscii(text, pos);
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsXmlText(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!IsXmlChar(DecodeUtf8(text, pos))) {
            return false;
        }
    }
    return true;
}

} // namespace kestrix::text
