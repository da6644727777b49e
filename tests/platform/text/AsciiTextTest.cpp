#include "platform/text/AsciiText.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace kestrix::text {
namespace {

using namespace std::string_view_literals;

// Every byte value: only the 26 ASCII letters of the other case may change, so
// bytes of UTF-8 sequences and Latin-1 letters (0xC0-0xDE look like 'A'-'^' plus
// 0x80) are never touched, whatever the signedness of char.
TEST(AsciiTextTest, FoldsOnlyAsciiLettersOfEveryByteValue) {
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        const bool upper = value >= 'A' && value <= 'Z';
        const bool lower = value >= 'a' && value <= 'z';
        EXPECT_EQ(LowerAscii(c), upper ? static_cast<char>(value + 32) : c) << value;
        EXPECT_EQ(UpperAscii(c), lower ? static_cast<char>(value - 32) : c) << value;
    }
    // The same for texts, which are folded a word at a time: every byte value at every
    // place of a word.
    for (int shift = 0; shift < 8; ++shift) {
        std::string text(static_cast<std::size_t>(shift), 'Q');
        for (int value = 0; value < 256; ++value) {
            text += static_cast<char>(value);
        }
        std::string expected;
        for (const char c : text) {
            expected += LowerAscii(c);
        }
        ToLowerAscii(text);
        EXPECT_EQ(text, expected) << shift;
    }
}

struct FoldCase {
    std::string_view text;
    std::string_view lower;
    std::string_view upper;
};

TEST(AsciiTextTest, FoldsTextsKeepingTheirLength) {
    const FoldCase cases[] = {
        {"", "", ""},
        {"MiXeD 123-_.", "mixed 123-_.", "MIXED 123-_."},
        // "Émile Ünal" in UTF-8: the multibyte letters stay as they are.
        {"\xC3\x89mile \xC3\x9cnal", "\xC3\x89mile \xC3\x9cnal", "\xC3\x89MILE \xC3\x9cNAL"},
        {"\xE2\x82\xAC"
         "A\xF0\x9F\x98\x80z",
         "\xE2\x82\xAC"
         "a\xF0\x9F\x98\x80z",
         "\xE2\x82\xAC"
         "A\xF0\x9F\x98\x80Z"},
        {"A\0B"sv, "a\0b"sv, "A\0B"sv},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(LowerAscii(c.text), c.lower) << c.text;
        EXPECT_EQ(UpperAscii(c.text), c.upper) << c.text;
        std::string inPlace(c.text);
        ToLowerAscii(inPlace);
        EXPECT_EQ(inPlace, c.lower) << c.text;
        inPlace = c.text;
        ToUpperAscii(inPlace);
        EXPECT_EQ(inPlace, c.upper) << c.text;
    }
}

struct CompareCase {
    std::string_view a;
    std::string_view b;
    bool equal;
    bool aStartsWithB;
    bool aEndsWithB;
};

TEST(AsciiTextTest, ComparesWithoutCase) {
    const CompareCase cases[] = {
        {"", "", true, true, true},
        {"Index.HTML", "", false, true, true},
        {"", "a", false, false, false},
        {"Location", "location", true, true, true},
        {"LOCATION", "location", true, true, true},
        {"Locations", "location", false, true, false},
        {"Index.HTML", ".html", false, false, true},
        {"HTTPS://host", "https://", false, true, false},
        {"abc", "abd", false, false, false},
        // Same letters, different lengths either way.
        {"ab", "abc", false, false, false},
        {"abc", "ab", false, true, false},
        // "É" and "é" differ outside ASCII: no folding of UTF-8 letters.
        {"\xC3\x89", "\xC3\xA9", false, false, false},
        {"Caf\xC3\xA9", "CAF\xC3\xA9", true, true, true},
        // A byte 0x20 away from another must not match it ('@' vs '`', 0xC1 vs 0xE1).
        {"@", "`", false, false, false},
        {"\xC1", "\xE1", false, false, false},
        {"[", "{", false, false, false},
        {"a\0b"sv, "A\0B"sv, true, true, true},
        {"a\0b"sv, "a"sv, false, true, false},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(EqualsNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
        EXPECT_EQ(StartsWithNoCase(c.a, c.b), c.aStartsWithB) << c.a << " / " << c.b;
        EXPECT_EQ(EndsWithNoCase(c.a, c.b), c.aEndsWithB) << c.a << " / " << c.b;
    }
}

} // namespace
} // namespace kestrix::text
