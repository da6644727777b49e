#include "core/engine/CTextTools.h"

#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool IsBreak(char c) {
    return c == '\r' || c == '\n' || c == '\t';
}

// The first tab, line feed or carriage return at or after `pos`, or the end; sixteen
// bytes at a time where the processor offers it, else a word at a time.
std::size_t NextBreak(const char* data, std::size_t pos, std::size_t size) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    for (; pos + 16 <= size; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                         _mm_cmpeq_epi8(block, tab));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0) {
            return pos + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
#else
    // A word without a byte below 0x0E holds none of them.
    while (pos + 8 <= size) {
        const std::uint64_t word = Load(data + pos);
        if (((word - kOnes * 0x0E) & ~word & (kOnes * 0x80)) != 0) {
            break;
        }
        pos += 8;
    }
#endif
    while (pos < size && !IsBreak(data[pos])) {
        ++pos;
    }
    return pos;
}

// Hands `emit` every run of the text between tabs, line feeds and carriage returns,
// in order.
template <class Emit> void ForEachRunWithoutBreaks(std::string_view text, Emit&& emit) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t read = 0;
    while (read < size) {
        const std::size_t run = NextBreak(data, read, size);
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
        // Continuation bytes are 10xxxxxx: the top bit set, the next one clear. One bit
        // per such byte, summed across the word by a multiplication.
        const std::uint64_t word = Load(text.data() + pos);
        const std::uint64_t marks = ((word & ~(word << 1)) >> 7) & kOnes;
        continuing += static_cast<std::size_t>((marks * kOnes) >> 56);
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
    std::string out(text.size(), '\0');
    std::size_t written = 0;
    ForEachRunWithoutBreaks(text, [&](std::size_t from, std::size_t length) {
        std::memcpy(out.data() + written, text.data() + from, length);
        written += length;
    });
    out.resize(written);
    return out;
}

} // namespace kestrix
