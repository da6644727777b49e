#include "platform/text/HtmlText.h"

#include <gtest/gtest.h>

namespace kestrix::text {
namespace {

TEST(HtmlText, EscapesMarkupAndBothQuotes) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a&b", "a&amp;b"},
        {"<b>", "&lt;b&gt;"},
        {"\"x\" 'y'", "&quot;x&quot; &#39;y&#39;"},
        {"&amp;", "&amp;amp;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeHtml(c.in), c.out) << c.in;
    }
}

TEST(HtmlText, WebAddressesAreHttpAndHttpsOnly) {
    EXPECT_TRUE(IsWebAddress("http://a/"));
    EXPECT_TRUE(IsWebAddress("HTTPS://a/"));
    EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsWebAddress("http:/a"));
    EXPECT_FALSE(IsWebAddress(""));
}

TEST(HtmlText, RemovesEveryWideCharset) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a charset=UTF-16 b charset=UTF-16", "a  b "},
        {"charset=UTF-8", "charset=UTF-8"},
        {"charset=charset=UTF-16UTF-16", ""},
        {"charset=utf-16", "charset=utf-16"},
    };
    for (const auto& row : cases) {
        std::string page = row.in;
        RemoveWideCharset(page);
        EXPECT_EQ(page, row.out) << row.in;
    }
}

} // namespace
} // namespace kestrix::text
