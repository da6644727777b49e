#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// Plain text helpers of the site engine. Case folding is ASCII only: a folded
// text has the same length as the original and every offset found in one is
// valid in the other, whatever UTF-8 the page holds.
class CTextTools {
public:
    // Replaces every occurrence of `what`, scanning on after each replacement
    // (replacements are never searched again). An empty `what` replaces nothing.
    // Answers the number of replacements.
    static std::size_t ReplaceAll(std::string& text, std::string_view what, std::string_view with);

    // The first occurrence of `what` at or after `from`, or npos; an empty `what` is
    // found at `from`. Markers of pages start with "<" more often than not, so this
    // skips by more than the first character's occurrences.
    static std::size_t Find(std::string_view text, std::string_view what, std::size_t from = 0);

    static void ToLowerAscii(std::string& text);
    static std::string LowerAscii(std::string_view text);
    static bool EqualsNoCase(std::string_view a, std::string_view b);

    // Blanks, tabs and line ends cut from both ends.
    static std::string_view Trim(std::string_view text);
    static void Trim(std::string& text);

    // The pieces between the separators, left to right; empty pieces are kept.
    static std::vector<std::string> Split(std::string_view text, std::string_view separator);

    // Number of characters of a UTF-8 text (bytes that do not continue a sequence).
    static std::size_t CountCharacters(std::string_view text);

    // Every carriage return, line feed and tab removed, nothing put in their place. One
    // pass that skips a word at a time where none of them is.
    static void RemoveLineBreaksAndTabs(std::string& text);
    static std::string WithoutLineBreaksAndTabs(std::string_view text);
};

} // namespace kestrix
