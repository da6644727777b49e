#include "core/engine/CPageDecoder.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    const char* contentType;
    std::string expected;
};

TEST(PageDecoder, ChoosesTheEncodingInOrder) {
    const DecodeCase cases[] = {
        {"HTTP charset", "caf\xE9", "text/html; charset=ISO-8859-1", "caf\xC3\xA9"},
        {"HTTP charset quoted", "caf\xE9", "text/html; charset=\"windows-1252\"", "caf\xC3\xA9"},
        {"meta charset", "<meta charset=\"windows-1252\">caf\xE9", "text/html",
         "<meta charset=\"windows-1252\">caf\xC3\xA9"},
        {"meta http-equiv",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\">\xF0", "",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\">\xD0\x9F"},
        {"HTTP charset wins over meta", "<meta charset=koi8-r>\xE9", "text/html;charset=latin1",
         "<meta charset=koi8-r>\xC3\xA9"},
        {"valid UTF-8 without a declaration",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"otherwise Windows-1252", "\x93quoted\x94 \x80", "",
         "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"},
        {"declared UTF-8 that is not", "caf\xE9", "text/html; charset=utf-8", "caf\xC3\xA9"},
        {"unknown charset falls through",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "text/html; charset=no-such-set",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"byte-order mark dropped", "\xEF\xBB\xBFok", "text/html; charset=koi8-r", "ok"},
        {"UTF-16 with its mark", std::string("\xFF\xFEh\0i\0", 6), "", "hi"},
        {"meta UTF-16 on 8-bit bytes", "<meta charset=utf-16>\xC3\xA9", "",
         "<meta charset=utf-16>\xC3\xA9"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(CPageDecoder::ToUtf8(c.bytes, c.contentType), c.expected) << c.name;
    }
}

// The text the parser reads: decoded, without line breaks and tabs, on long pages
// too (where the clean-up works a word at a time).
TEST(PageDecoder, PageTextIsDecodedAndWithoutBreaks) {
    const std::string filler(37, 'x');
    const struct {
        const char* name;
        std::string bytes;
        std::string contentType;
        std::string expected;
    } cases[] = {
        {"UTF-8 as it is", "a\r\nb\tc\xC3\xA9", "", "abc\xC3\xA9"},
        {"Windows-1252 converted, then cleaned", "caf\xE9\r\n" + filler + "\t!", "",
         "caf\xC3\xA9" + filler + "!"},
        {"declared charset", "\xE9\n", "text/html; charset=iso-8859-1", "\xC3\xA9"},
        {"breaks at the ends and in a row", "\n\r\t" + filler + "\n\n" + filler + "\t", "",
         filler + filler},
        {"other control bytes stay", filler + "\x01\x0B\x0C\x0D" + filler, "",
         filler + "\x01\x0B\x0C" + filler},
        {"nothing to remove", filler + filler, "", filler + filler},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPageDecoder::PageText(c.bytes, c.contentType), c.expected) << c.name;
    }
}

TEST(PageDecoder, CharsetNames) {
    EXPECT_EQ(CPageDecoder::CharsetFromContentType("text/html; Charset=UTF-8"), "utf-8");
    EXPECT_EQ(CPageDecoder::CharsetFromContentType("text/html"), "");
    EXPECT_EQ(CPageDecoder::CharsetFromMeta("<head><meta name=x><meta charset = 'Shift_JIS'>"),
              "shift_jis");
    EXPECT_EQ(CPageDecoder::CharsetFromMeta(std::string(10000, ' ') + "<meta charset=koi8-r>"),
              ""); // too far in to be a declaration
}

} // namespace
} // namespace kestrix
