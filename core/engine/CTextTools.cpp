#include "core/engine/CTextTools.h"

#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cstring>

namespace kestrix {

namespace {
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
} // namespace

std::size_t CTextTools::ReplaceAll(std::string& text, std::string_view what,
                                   std::string_view with) {
    if (what.empty()) {
        return 0;
    }
    std::size_t pos = Find(text, what);
    if (pos == std::string::npos) {
        return 0;
    }
    // Built in one pass so that many replacements stay linear.
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    std::size_t count = 0;
    while (pos != std::string::npos) {
        result.append(text, from, pos - from);
        result.append(with);
        from = pos + what.size();
        ++count;
        pos = Find(text, what, from);
    }
    result.append(text, from, std::string::npos);
    text.swap(result);
    return count;
}

std::size_t CTextTools::Find(std::string_view text, std::string_view what, std::size_t from) {
    if (from > text.size()) {
        return std::string_view::npos;
    }
    if (what.empty()) {
        return from;
    }
    if (what.size() > text.size() - from) {
        return std::string_view::npos;
    }
    if (what.size() < 2) {
        return text.find(what[0], from);
    }
    // The first character finds candidates, the second weeds out most of them before a
    // full comparison ("<" starts every tag, "</" far fewer, "</t" fewer still).
    const char first = what[0];
    const char second = what[1];
    const std::size_t last = text.size() - what.size();
    const char* data = text.data();
    std::size_t pos = from;
    while (pos <= last) {
        const void* hit = std::memchr(data + pos, first, last - pos + 1);
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (data[at + 1] == second &&
            std::memcmp(data + at + 2, what.data() + 2, what.size() - 2) == 0) {
            return at;
        }
        pos = at + 1;
    }
    return std::string_view::npos;
}

void CTextTools::ToLowerAscii(std::string& value) {
    text::ToLowerAscii(value);
}

std::string CTextTools::LowerAscii(std::string_view value) {
    return text::LowerAscii(value);
}

bool CTextTools::EqualsNoCase(std::string_view a, std::string_view b) {
    return text::EqualsNoCase(a, b);
}

std::string_view CTextTools::Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

void CTextTools::Trim(std::string& text) {
    const std::string_view trimmed = Trim(std::string_view(text));
    if (trimmed.size() != text.size()) {
        const std::size_t begin = static_cast<std::size_t>(trimmed.data() - text.data());
        text.erase(begin + trimmed.size());
        text.erase(0, begin);
    }
}

std::vector<std::string> CTextTools::Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t pos = text.find(separator, from);
        if (pos == std::string_view::npos) {
            parts.emplace_back(text.substr(from));
            return parts;
        }
        parts.emplace_back(text.substr(from, pos - from));
        from = pos + separator.size();
    }
}

std::size_t CTextTools::CountCharacters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void CTextTools::RemoveLineBreaksAndTabs(std::string& text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
}

} // namespace kestrix
