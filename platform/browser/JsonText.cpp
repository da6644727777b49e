#include "platform/browser/JsonText.h"

#include "platform/text/Utf8.h"

#include <cstdint>
#include <cstdio>

namespace kestrix::browser {

namespace {

void AppendEscape(std::string& out, std::uint32_t unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '<':
            case '>':
            case '&':
                AppendEscape(out, c);
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    AppendEscape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t code = text::DecodeUtf8(text, pos);
        if (code == text::kNotUtf8) {
            AppendEscape(out, 0xFFFD);
            ++pos;
        } else if (code == 0x2028 || code == 0x2029) {
            AppendEscape(out, code);
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    out += '"';
    return out;
}

} // namespace kestrix::browser
