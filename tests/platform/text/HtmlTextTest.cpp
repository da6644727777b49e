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

} // namespace
} // namespace kestrix::text
