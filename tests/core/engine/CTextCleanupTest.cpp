#include "core/engine/CTextCleanup.h"

#include "core/engine/CTextTools.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace kestrix {
namespace {

// The plain form of the clean-up: one step at a time, starting again after every cut.
// The one-pass StripMarkup must give the same text for every input.
std::string StripMarkupStepwise(std::string text) {
    for (;;) {
        const std::size_t open = text.find("<!--");
        if (open != std::string::npos) {
            std::size_t c = open;
            const std::size_t firstClose = text.find("-->");
            if (firstClose != std::string::npos && firstClose + 3 <= c) {
                text.erase(0, firstClose + 3);
                c -= firstClose + 3;
            }
            const std::size_t close = text.find("-->", c + 4);
            text.erase(c, close == std::string::npos ? std::string::npos : close + 3 - c);
            continue;
        }
        const std::size_t lt = text.find('<');
        const std::size_t gt = text.find('>');
        if (gt != std::string::npos && (lt == std::string::npos || gt < lt)) {
            text.erase(0, gt + 1);
            continue;
        }
        const std::size_t from = lt == std::string::npos ? 0 : lt;
        const std::size_t end = text.find('>', from);
        if (end == std::string::npos) {
            return text;
        }
        text.erase(from, end + 1 - from);
    }
}

struct StripCase {
    const char* input;
    const char* expected;
};

TEST(StripMarkup, RemovesCommentsTagsAndStrayBrackets) {
    const StripCase cases[] = {
        {"a > b", " b"},
        {"plain text", "plain text"},
        {"x<b>y</b>z", "xyz"},
        {"<td class=\"c\">Nurse</td>", "Nurse"},
        {"<!-- note -->text", "text"},
        {"a<!-- one -->b<!-- two -->c", "abc"},
        {"a-->b<!--c-->d", "bd"},                // a "-->" before the first comment takes the head
        {"x<!-- never closed <b>bold</b>", "x"}, // an open comment runs to the end
        {"<!<!--x-->--y-->z", "z"},              // a cut that joins a new comment opener
        {"a<b c", "a<b c"},                      // "<" without ">" stays, with what follows
        {"a>b>c", "c"},                          // no "<": up to the last ">" goes
        {"<b>one</b> > two", " two"},
        {"<<b>>x", "x"},
        {"", ""},
    };
    for (const StripCase& c : cases) {
        std::string text = c.input;
        CTextCleanup::StripMarkup(text);
        EXPECT_EQ(text, c.expected) << "input: " << c.input;
        EXPECT_EQ(StripMarkupStepwise(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(StripMarkup, OnePassMatchesStepwiseCleanUpOnRandomText) {
    std::mt19937 random(20240611);
    const std::string alphabet = "<!->a b";
    for (int round = 0; round < 200000; ++round) {
        std::string input;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            input += alphabet[random() % alphabet.size()];
        }
        std::string text = input;
        CTextCleanup::StripMarkup(text);
        ASSERT_EQ(text, StripMarkupStepwise(input)) << "input: " << input;
    }
}

TEST(StripMarkup, CutsEveryOneOfManyTagsAndCommentsInOnePiece) {
    // 200000 cuts in one text, tags and comments interleaved: none is missed and no
    // text between them is lost. (This checks the output only, not the time taken.)
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "<b>x</b><!--c-->";
    }
    CTextCleanup::StripMarkup(text);
    EXPECT_EQ(text, std::string(100000, 'x'));
}

struct DecodeCase {
    const char* input;
    bool withAmpersand;
    const char* expected;
    bool changed;
};

TEST(DecodeEntitiesOnce, DecodesOneKindPerCall) {
    const DecodeCase cases[] = {
        {"a&nbsp;b&amp;c", true, "a b&amp;c", true}, // &nbsp; alone first
        {"&lt;x&gt; &amp;", true, "&lt;x&gt; &", true},
        {"&lt;x&gt; &amp;", false, "<x&gt; &amp;", true},
        {"it&apos;s &quot;q&quot;", false, "it's &quot;q&quot;", true},
        {"&amp;amp;", true, "&amp;", true},
        {"nothing here", true, "nothing here", false},
        {"&amp; only", false, "&amp; only", false},
    };
    for (const DecodeCase& c : cases) {
        std::string text = c.input;
        EXPECT_EQ(CTextCleanup::DecodeEntitiesOnce(text, c.withAmpersand), c.changed) << c.input;
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

TEST(DecodeEntitiesOnce, DoublyEscapedAmpersandTakesTwoSteps) {
    std::string text = "Tom &amp;amp; Jerry";
    ASSERT_TRUE(CTextCleanup::DecodeEntitiesOnce(text, true));
    EXPECT_EQ(text, "Tom &amp; Jerry");
    ASSERT_TRUE(CTextCleanup::DecodeEntitiesOnce(text, true));
    EXPECT_EQ(text, "Tom & Jerry");
    EXPECT_FALSE(CTextCleanup::DecodeEntitiesOnce(text, true));
}

TEST(NormalizeXmlEntities, DecodesThenEncodes) {
    const DecodeCase cases[] = {
        {"a'b&lt;c&amp;d>", false, "a&apos;b&lt;c&amp;d&gt;", true},
        {"x?a=1&b=2", false, "x?a=1&b=2", true},
        {"x?a=1&b=2", true, "x?a=1&amp;b=2", true},
        {"&amp;lt;", true, "&lt;", true},
        {"a&nbsp;b \"q\"", false, "a b &quot;q&quot;", true},
    };
    for (const DecodeCase& c : cases) {
        std::string text = c.input;
        CTextCleanup::NormalizeXmlEntities(text, c.withAmpersand);
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

TEST(TextTools, ReplaceAllScansOnAfterEachReplacement) {
    std::string text = "a  =b";
    EXPECT_EQ(CTextTools::ReplaceAll(text, " =", "="), 1u);
    EXPECT_EQ(text, "a =b");
    text = "aaa";
    EXPECT_EQ(CTextTools::ReplaceAll(text, "a", "aa"), 3u);
    EXPECT_EQ(text, "aaaaaa");
    EXPECT_EQ(CTextTools::ReplaceAll(text, "", "x"), 0u);
    EXPECT_EQ(text, "aaaaaa");
}

TEST(TextTools, FoldingKeepsOffsetsOfUtf8Text) {
    const std::string text = "Ärzte GESUCHT in MÜNCHEN";
    const std::string folded = CTextTools::LowerAscii(text);
    ASSERT_EQ(folded.size(), text.size());
    EXPECT_EQ(folded, "Ärzte gesucht in mÜnchen");
    EXPECT_EQ(folded.find("gesucht"), text.find("GESUCHT"));
    EXPECT_EQ(CTextTools::CountCharacters("Ärz"), 3u);
    std::string longer;
    for (int i = 0; i < 20; ++i) {
        longer += "\xC3\xA9"; // counted a word at a time
    }
    EXPECT_EQ(CTextTools::CountCharacters(longer + "abc\xE2\x82\xAC\xF0\x9F\x98\x80"), 25u);
}

} // namespace
} // namespace kestrix
