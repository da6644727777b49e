#include "core/engine/CPageDecoder.h"

#include "core/engine/CTextTools.h"
#include "platform/text/Utf8.h"
#include "platform/text/Windows1252.h"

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

// Whether the bytes decode as `charset`; then `text` views them in UTF-8: the bytes
// themselves when they are UTF-8 already (checked where they lie), else `converted`.
bool Decode(std::string_view bytes, const std::string& charset, std::string& converted,
            std::string_view& text) {
    if (charset.empty()) {
        return false;
    }
    if (IsUtf8Label(charset)) {
        if (!text::IsValidUtf8(bytes)) {
            return false;
        }
        text = bytes;
        return true;
    }
    if (IsWindows1252Label(charset)) {
        converted = text::Windows1252ToUtf8(bytes);
    } else if (std::optional<std::string> done = CPageDecoder::Convert(bytes, charset)) {
        converted = std::move(*done);
    } else {
        return false;
    }
    text = converted;
    return true;
}

// ToUtf8, as a view of the bytes or of `converted`.
std::string_view Utf8Of(std::string_view bytes, std::string_view contentType,
                        std::string& converted) {
    std::string_view text;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        if (Decode(bytes.substr(3), "utf-8", converted, text)) {
            return text;
        }
        converted = text::Windows1252ToUtf8(bytes.substr(3));
        return converted;
    }
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        const std::string charset = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        if (Decode(bytes.substr(2), charset, converted, text)) {
            return text;
        }
    }
    if (Decode(bytes, CPageDecoder::CharsetFromContentType(contentType), converted, text)) {
        return text;
    }
    std::string meta = CPageDecoder::CharsetFromMeta(bytes);
    // A page that reached us as 8-bit text cannot be UTF-16, whatever it says.
    if (meta.rfind("utf-16", 0) == 0) {
        meta = "utf-8";
    }
    if (Decode(bytes, meta, converted, text) || Decode(bytes, "utf-8", converted, text)) {
        return text;
    }
    converted = text::Windows1252ToUtf8(bytes);
    return converted;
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
    std::string converted;
    const std::string_view text = Utf8Of(bytes, contentType, converted);
    if (text.data() == converted.data()) {
        return converted;
    }
    return std::string(text);
}

std::string CPageDecoder::PageText(std::string_view bytes, std::string_view contentType) {
    std::string converted;
    const std::string_view text = Utf8Of(bytes, contentType, converted);
    if (text.data() == converted.data()) {
        CTextTools::RemoveLineBreaksAndTabs(converted);
        return converted;
    }
    return CTextTools::WithoutLineBreaksAndTabs(text);
}

} // namespace kestrix
