#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 without a locale: the one decoder, validator and encoder of the program.
// Well-formed means what the Unicode standard calls so: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short.
namespace kestrix::text {

// What DecodeUtf8 answers for a malformed sequence; no code point has this value.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// Decodes the sequence at `pos` and moves `pos` past it; a malformed sequence
// answers kNotUtf8 and leaves `pos` where it was. `pos` must be inside the text.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) noexcept;

// Whether the whole text is well-formed. Runs of ASCII are skipped a word at a
// time, so a page of mostly ASCII costs little more than reading it.
bool IsValidUtf8(std::string_view text) noexcept;

// Appends the encoding of `code` (a code point up to U+10FFFF, not a surrogate).
void AppendUtf8(std::string& out, char32_t code);

// A character that XML 1.0 allows in a document.
constexpr bool IsXmlChar(char32_t code) noexcept {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Whether the text is well-formed UTF-8 made only of characters XML 1.0 allows.
bool IsXmlText(std::string_view text) noexcept;

} // namespace kestrix::text
