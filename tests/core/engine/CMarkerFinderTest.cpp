#include "core/engine/CMarkerFinder.h"

#include "core/engine/CTextTools.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace kestrix {
namespace {

// The search as the definition has it: in a folded copy when case is ignored.
std::size_t FindInFoldedCopy(const std::string& text, const std::string& marker, bool ignoreCase,
                             std::size_t from) {
    if (!ignoreCase) {
        return text.find(marker, from);
    }
    return CTextTools::LowerAscii(text).find(CTextTools::LowerAscii(marker), from);
}

TEST(MarkerFinder, FindsWhatAFoldedCopyWouldOnRandomText) {
    std::mt19937 random(77);
    // Capitals, their small forms, markup and the bytes of UTF-8 letters.
    const std::string alphabet = "aAbB<>/ =\xC3\x84\xA4";
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        const std::size_t length = random() % 70;
        for (std::size_t i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        std::string marker;
        const std::size_t markerLength = random() % 6;
        for (std::size_t i = 0; i < markerLength; ++i) {
            marker += alphabet[random() % alphabet.size()];
        }
        const bool ignoreCase = (random() & 1) != 0;
        const std::size_t from = random() % (length + 2);
        const CMarkerFinder finder(marker, ignoreCase);
        ASSERT_EQ(finder.Find(text, from), FindInFoldedCopy(text, marker, ignoreCase, from))
            << "text '" << text << "' marker '" << marker << "' from " << from
            << (ignoreCase ? " without case" : " with case");
    }
}

TEST(MarkerFinder, LongTextsAndEdges) {
    std::string page(100000, 'x');
    page.replace(99990, 10, "<TD CLASS>");
    EXPECT_EQ(CMarkerFinder("<td class>", true).Find(page), 99990u);
    EXPECT_EQ(CMarkerFinder("<td class>", false).Find(page), std::string::npos);
    EXPECT_EQ(CMarkerFinder("<TD CLASS>", false).Find(page), 99990u);
    EXPECT_EQ(CMarkerFinder("<td class>", true).Find(page, 99991), std::string::npos);
    EXPECT_EQ(CMarkerFinder("", true).Find(page, 7), 7u);
    EXPECT_EQ(CMarkerFinder("x", true).Find(page, page.size()), std::string::npos);
    EXPECT_EQ(CMarkerFinder("x", true).Find(page, page.size() + 1), std::string::npos);
    // Letters beyond ASCII are compared as they are.
    EXPECT_EQ(CMarkerFinder("\xC3\xA4rzte", true).Find("\xC3\x84RZTE \xC3\xA4RZTE"), 7u);
}

TEST(TextTools, FindAgreesWithTheStandardSearch) {
    std::mt19937 random(78);
    const std::string alphabet = "<</a ";
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        const std::size_t length = random() % 40;
        for (std::size_t i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        std::string what;
        const std::size_t whatLength = random() % 4;
        for (std::size_t i = 0; i < whatLength; ++i) {
            what += alphabet[random() % alphabet.size()];
        }
        const std::size_t from = random() % (length + 2);
        ASSERT_EQ(CTextTools::Find(text, what, from), text.find(what, from))
            << "'" << text << "' '" << what << "' " << from;
    }
}

} // namespace
} // namespace kestrix
