#include "core/engine/CTextTools.h"

#include "platform/text/AsciiText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kestrix {

namespace {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

std::uint64_t Load(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether a word may hold a tab, line feed or carriage return: whether it holds a byte
// below 0x0E, as other control bytes are too.
bool MayHoldBreak(std::uint64_t word) {
    return ((word - kOnes * 0x0E) & ~word & (kOnes * 0x80)) != 0;
}

bool IsBreak(char c) {
    return c == '\r' || c == '\n' || c == '\t';
}

// Hands `emit` every run of the text between tabs, line feeds and carriage returns,
// in order; the runs are found a word at a time.
template <class Emit> void ForEachRunWithoutBreaks(std::string_view text, Emit&& emit) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t read = 0;
    while (read < size) {
        std::size_t run = read;
        for (;;) {
            while (run + 8 <= size && !MayHoldBreak(Load(data + run))) {
                run += 8;
            }
            const std::size_t stop = std::min(size, run + 8);
            while (run < stop && !IsBreak(data[run])) {
                ++run;
            }
            if (run == size || IsBreak(data[run])) {
                break;
            }
            // Another control byte set the word test off: go on a word at a time.
        }
        if (run > read) {
            emit(read, run - read);
        }
        read = run;
        while (read < size && IsBreak(data[read])) {
            ++read;
        }
    }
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
    const auto continues = [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    };
    std::size_t continuing = 0;
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        // Continuation bytes are 10xxxxxx: the top bit set, the next one clear.
        const std::uint64_t word = Load(text.data() + pos);
        continuing += static_cast<std::size_t>(std::popcount(word & ~(word << 1) & (kOnes * 0x80)));
    }
    continuing += static_cast<std::size_t>(
        std::count_if(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(), continues));
    return text.size() - continuing;
}

void CTextTools::RemoveLineBreaksAndTabs(std::string& text) {
    std::size_t written = 0;
    ForEachRunWithoutBreaks(text, [&](std::size_t from, std::size_t length) {
        if (written != from) {
            std::memmove(text.data() + written, text.data() + from, length);
        }
        written += length;
    });
    text.resize(written);
}

std::string CTextTools::WithoutLineBreaksAndTabs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachRunWithoutBreaks(text, [&](std::size_t from, std::size_t length) {
        out.append(text.data() + from, length);
    });
    return out;
}

} // namespace kestrix
