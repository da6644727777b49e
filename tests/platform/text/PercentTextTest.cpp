#include "platform/text/PercentText.h"

#include <gtest/gtest.h>

namespace kestrix::text {
namespace {

TEST(PercentTextTest, DecodesEscapesAndFormBlanks) {
    EXPECT_EQ(PercentDecode("a%20b+c%2B%25", true), "a b c+%");
    EXPECT_EQ(PercentDecode("a%20b+c", false), "a b+c");
    EXPECT_EQ(PercentDecode("%C3%a9", false), "\xC3\xA9");
    EXPECT_EQ(PercentDecode("", false), "");
    for (const char* bad : {"%", "a%2", "%zz", "%2g", "100%"}) {
        EXPECT_FALSE(PercentDecode(bad, true).has_value()) << bad;
    }
}

TEST(PercentTextTest, EncodesAllButUnreservedAndKeptBytes) {
    EXPECT_EQ(PercentEncode("/a b/c%d.html", "/"), "/a%20b/c%25d.html");
    EXPECT_EQ(PercentEncode("a-b_c.d~e"), "a-b_c.d~e");
    EXPECT_EQ(PercentEncode("\xC3\xA9/?#&"), "%C3%A9%2F%3F%23%26");
    EXPECT_EQ(PercentDecode(PercentEncode("x y/\xFF", "/"), false), "x y/\xFF");
}

} // namespace
} // namespace kestrix::text
