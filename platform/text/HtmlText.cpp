#include "platform/text/HtmlText.h"

#include "platform/text/AsciiText.h"

namespace kestrix::text {

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

bool IsWebAddress(std::string_view address) noexcept {
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

} // namespace kestrix::text
