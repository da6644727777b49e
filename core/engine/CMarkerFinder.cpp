#include "core/engine/CMarkerFinder.h"

#include "core/engine/CTextTools.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrix {

namespace {

constexpr char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsSmall(char c) {
    return c >= 'a' && c <= 'z';
}

// Whether `text` at `data` equals `pattern` (given in lower case when case is ignored).
bool Matches(const char* data, const char* pattern, std::size_t length, bool ignoreCase) {
    if (!ignoreCase) {
        return std::memcmp(data, pattern, length) == 0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (Lower(data[i]) != pattern[i]) {
            return false;
        }
    }
    return true;
}

#if defined(__SSE2__)
// Sixteen bytes with the ASCII capitals made small.
__m128i LowerBlock(__m128i block) {
    // Capitals, moved to the bottom of the signed range, are the only bytes below -102.
    const __m128i shifted = _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(128 - 'A')));
    const __m128i capital = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_or_si128(block, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
}
#endif

} // namespace

CMarkerFinder::CMarkerFinder(std::string marker, bool ignoreCase)
    : m_marker(ignoreCase ? CTextTools::LowerAscii(marker) : std::move(marker))
    , m_ignoreCase(ignoreCase) {}

std::size_t CMarkerFinder::Find(std::string_view text, std::size_t from) const {
    const std::size_t length = m_marker.size();
    if (from > text.size()) {
        return std::string_view::npos;
    }
    if (length == 0) {
        return from;
    }
    if (length > text.size() - from) {
        return std::string_view::npos;
    }
    if (!m_ignoreCase && length < 3) {
        return CTextTools::Find(text, m_marker, from);
    }
    const char* data = text.data();
    const char* pattern = m_marker.data();
    const char first = pattern[0];
    const char last = pattern[length - 1];
    const std::size_t end = text.size() - length;
    std::size_t pos = from;
#if defined(__SSE2__)
    // A place is a candidate when the marker's first and last characters both match
    // there, which few places of a page do.
    const __m128i firstBytes = _mm_set1_epi8(first);
    const __m128i lastBytes = _mm_set1_epi8(last);
    // Folding changes capitals only, and a capital folds to a small letter: when neither
    // end of the marker is a small letter, the page's bytes are compared as they are.
    const bool fold = m_ignoreCase && (IsSmall(first) || IsSmall(last));
    while (pos + 16 <= end + 1) {
        __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + length - 1));
        if (fold) {
            atFirst = LowerBlock(atFirst);
            atLast = LowerBlock(atLast);
        }
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(atFirst, firstBytes), _mm_cmpeq_epi8(atLast, lastBytes))));
        while (mask != 0) {
            const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctz(mask));
            if (Matches(data + at + 1, pattern + 1, length - 1, m_ignoreCase)) {
                return at;
            }
            mask &= mask - 1;
        }
        pos += 16;
    }
    // The last places, fewer than sixteen, as one block ending at the last place, the
    // places looked at already masked out: short pieces are searched mostly here.
    if (pos <= end && end >= 15) {
        const std::size_t base = end - 15;
        __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base));
        __m128i atLast =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + length - 1));
        if (fold) {
            atFirst = LowerBlock(atFirst);
            atLast = LowerBlock(atLast);
        }
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(atFirst, firstBytes), _mm_cmpeq_epi8(atLast, lastBytes))));
        mask &= ~0u << (pos - base);
        while (mask != 0) {
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(mask));
            if (Matches(data + at + 1, pattern + 1, length - 1, m_ignoreCase)) {
                return at;
            }
            mask &= mask - 1;
        }
        return std::string_view::npos;
    }
#endif
    for (; pos <= end; ++pos) {
        const char c = m_ignoreCase ? Lower(data[pos]) : data[pos];
        if (c == first && Matches(data + pos + 1, pattern + 1, length - 1, m_ignoreCase)) {
            return pos;
        }
    }
    return std::string_view::npos;
}

} // namespace kestrix
