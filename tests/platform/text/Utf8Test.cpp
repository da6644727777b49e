#include "platform/text/Utf8.h"

#include "platform/text/Windows1252.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix::text {
namespace {

TEST(Utf8, DecodesWellFormedSequencesAndRefusesTheRest) {
    const struct {
        const char* name;
        std::string bytes;
        char32_t code; // kNotUtf8: refused
    } cases[] = {
        {"ASCII", "A", U'A'},
        {"two bytes", "\xC3\xA9", U'\u00E9'},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC'},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600'},
        {"last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
        {"overlong two", "\xC0\xAF", kNotUtf8},
        {"overlong three", "\xE0\x80\xAF", kNotUtf8},
        {"overlong four", "\xF0\x80\x80\xAF", kNotUtf8},
        {"surrogate", "\xED\xA0\x80", kNotUtf8},
        {"past the last code point", "\xF4\x90\x80\x80", kNotUtf8},
        {"lead byte F5", "\xF5\x80\x80\x80", kNotUtf8},
        {"stray continuation", "\x80", kNotUtf8},
        {"cut short", "\xE2\x82", kNotUtf8},
        {"continuation missing", "\xE2\x41\x41", kNotUtf8},
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, pos), c.code) << c.name;
        EXPECT_EQ(pos, c.code == kNotUtf8 ? 0 : c.bytes.size()) << c.name;
        EXPECT_EQ(IsValidUtf8(c.bytes), c.code != kNotUtf8) << c.name;
        if (c.code != kNotUtf8) {
            std::string encoded;
            AppendUtf8(encoded, c.code);
            EXPECT_EQ(encoded, c.bytes) << c.name;
        }
    }
}

// Validation skips ASCII a word at a time: a fault is found wherever it lies in a
// long run, and sequences that straddle words are read whole.
TEST(Utf8, ValidationFindsAFaultAtEveryPlaceOfALongText) {
    for (std::size_t at = 0; at < 70; ++at) {
        std::string text(70, 'a');
        text.insert(at, "\xE2\x82\xAC");
        EXPECT_TRUE(IsValidUtf8(text)) << at;
        text[at + 1] = 'x';
        EXPECT_FALSE(IsValidUtf8(text)) << at;
        std::string cut(at, 'a');
        cut += "\xF0\x9F\x98";
        EXPECT_FALSE(IsValidUtf8(cut)) << at;
    }
}

TEST(Utf8, XmlTextAllowsOnlyXmlCharacters) {
    EXPECT_TRUE(IsXmlText("tab\tline\nreturn\r \xC3\xA9 \xEF\xBF\xBD"));
    EXPECT_TRUE(IsXmlText(""));
    for (const char* refused : {"\x01", "\x1F", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xC3"}) {
        EXPECT_FALSE(IsXmlText(refused)) << refused;
    }
}

TEST(Windows1252, HighBytesAreItsSignsAndTheRestLatin1) {
    const struct {
        unsigned char byte;
        char32_t code;
    } cases[] = {{0x41, U'A'},      {0x80, U'\u20AC'}, {0x81, 0x81},
                 {0x8D, 0x8D},      {0x92, U'\u2019'}, {0x9F, U'\u0178'},
                 {0xA0, U'\u00A0'}, {0xE9, U'\u00E9'}, {0xFF, U'\u00FF'}};
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252ToCodePoint(c.byte), c.code) << int{c.byte};
    }
    const std::string ascii(40, 'a');
    EXPECT_EQ(Windows1252ToUtf8(ascii + "caf\xE9 \x80" + ascii),
              ascii + "caf\xC3\xA9 \xE2\x82\xAC" + ascii);
    EXPECT_EQ(Windows1252ToUtf8(""), "");
}

} // namespace
} // namespace kestrix::text
