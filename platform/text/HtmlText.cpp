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

void EraseAll(std::string& text, std::string_view what) {
    if (what.empty()) {
        return;
    }
    for (std::size_t at = text.find(what); at != std::string::npos;) {
        text.erase(at, what.size());
        // Look again from where a piece joined by the cut could begin.
        at = text.find(what, at >= what.size() ? at - what.size() + 1 : 0);
    }
}

void RemoveWideCharset(std::string& page) {
    EraseAll(page, "charset=UTF-16");
}

} // namespace kestrix::text
