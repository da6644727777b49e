#include "core/engine/CPageDecoder.h"

#include "core/engine/CTextTools.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>

namespace kestrix {

namespace {

// Pages declare their charset in their head; a declaration further in is not one.
constexpr std::size_t kMetaScanLength = 8192;

struct IconvCloser {
    void operator()(iconv_t handle) const {
        if (handle != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(handle);
        }
    }
};
using IconvPtr = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr std::array<std::uint16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsWindows1252Label(std::string_view charset) {
    // Browsers read these labels as Windows-1252, a superset of Latin-1 and ASCII.
    return charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1" ||
           charset == "iso8859-1" || charset == "latin1" || charset == "l1" ||
           charset == "us-ascii" || charset == "ascii" || charset == "x-cp1252";
}

bool IsUtf8Label(std::string_view charset) {
    return charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8";
}

std::string ReadCharsetValue(std::string_view text, std::size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '"' || text[pos] == '\'')) {
        ++pos;
    }
    std::size_t end = pos;
    while (end < text.size()) {
        const char c = text[end];
        const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                              c == ':';
        if (!nameChar) {
            break;
        }
        ++end;
    }
    return CTextTools::LowerAscii(text.substr(pos, end - pos));
}

// The page decoded as `charset`, when that works.
std::optional<std::string> Decode(std::string_view bytes, const std::string& charset) {
    if (charset.empty()) {
        return std::nullopt;
    }
    if (IsUtf8Label(charset)) {
        if (CPageDecoder::IsValidUtf8(bytes)) {
            return std::string(bytes);
        }
        return std::nullopt;
    }
    if (IsWindows1252Label(charset)) {
        return CPageDecoder::FromWindows1252(bytes);
    }
    return CPageDecoder::Convert(bytes, charset);
}

} // namespace

std::string CPageDecoder::CharsetFromContentType(std::string_view contentType) {
    const std::string lower = CTextTools::LowerAscii(contentType);
    const std::size_t at = lower.find("charset=");
    if (at == std::string::npos) {
        return {};
    }
    return ReadCharsetValue(contentType, at + 8);
}

std::string CPageDecoder::CharsetFromMeta(std::string_view bytes) {
    const std::string head = CTextTools::LowerAscii(bytes.substr(0, kMetaScanLength));
    for (std::size_t meta = head.find("<meta"); meta != std::string::npos;
         meta = head.find("<meta", meta + 5)) {
        const std::size_t close = head.find('>', meta);
        const std::string_view tag = std::string_view(head).substr(
            meta, close == std::string::npos ? std::string::npos : close - meta);
        const std::size_t at = tag.find("charset");
        if (at == std::string_view::npos) {
            continue;
        }
        std::size_t pos = at + 7;
        while (pos < tag.size() && tag[pos] == ' ') {
            ++pos;
        }
        if (pos >= tag.size() || tag[pos] != '=') {
            continue;
        }
        std::string charset = ReadCharsetValue(tag, pos + 1);
        if (!charset.empty()) {
            return charset;
        }
    }
    return {};
}

bool CPageDecoder::IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > n) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string CPageDecoder::FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            AppendUtf8(out, kWindows1252High[c - 0x80]);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::optional<std::string> CPageDecoder::Convert(std::string_view bytes,
                                                 const std::string& charset) {
    IconvPtr handle(iconv_open("UTF-8", charset.c_str()));
    if (handle.get() == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(bytes.size() * 2 + 16, '\0');
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    bool flushing = false;
    for (;;) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        // Once the input is used up, a last call writes what a stateful encoding holds.
        const std::size_t rc = flushing ? iconv(handle.get(), nullptr, nullptr, &outPtr, &outLeft)
                                        : iconv(handle.get(), &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno != E2BIG) {
                return std::nullopt; // an invalid or truncated sequence
            }
            out.resize(out.size() * 2);
            continue;
        }
        if (flushing) {
            break;
        }
        flushing = inLeft == 0;
    }
    out.resize(used);
    return out;
}

std::string CPageDecoder::ToUtf8(std::string_view bytes, std::string_view contentType) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        if (std::optional<std::string> text = Decode(bytes.substr(3), "utf-8")) {
            return *text;
        }
        return FromWindows1252(bytes.substr(3));
    }
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        const std::string charset = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        if (std::optional<std::string> text = Convert(bytes.substr(2), charset)) {
            return *text;
        }
    }
    if (std::optional<std::string> text = Decode(bytes, CharsetFromContentType(contentType))) {
        return *text;
    }
    std::string meta = CharsetFromMeta(bytes);
    // A page that reached us as 8-bit text cannot be UTF-16, whatever it says.
    if (meta.rfind("utf-16", 0) == 0) {
        meta = "utf-8";
    }
    if (std::optional<std::string> text = Decode(bytes, meta)) {
        return *text;
    }
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return FromWindows1252(bytes);
}

} // namespace kestrix
