#include "app/startup/CNewVersionNotice.h"
#include "app/startup/CVerCheck.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

TEST(VersionText, ReadsTheLeadingNumberAsAtofWould) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"14.50", 14.5F},     {"14.00", 14.0F}, {" \t\r\n15", 15.0F}, {"14.50.1", 14.5F},
        {"14.5 beta", 14.5F}, {"+14.1", 14.1F}, {".5", 0.5F},         {"", 0.0F},
        {"x14", 0.0F},        {"14,50", 14.0F}, {"nan", 0.0F},        {"inf", 0.0F},
        {"1e999", 0.0F},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CVerCheck::ParseVersion(c.text), c.value) << '"' << c.text << '"';
    }
    // The bytes end where the text ends: nothing past it is read.
    EXPECT_FLOAT_EQ(CVerCheck::ParseVersion(std::string_view("14.50", 2)), 14.0F);
}

TEST(NewVersionNotice, EscapesTheAddressAndLinksOnlyWebAddresses) {
    const std::string plain =
        CNewVersionNotice::Format("Kestrix", "http://updates.example/kestrix/Upgrades/");
    EXPECT_EQ(
        plain,
        "<hr><table border=\"0\"><tr><td width=\"20\"><img src=\"../images/bullets/alert.gif\">"
        "</td><td class=\"PB08\"><font color=\"#800000\">Newer version of Kestrix is "
        "available.</font> Please check at <a href=\"http://updates.example/kestrix/Upgrades/\" "
        "target=\"_kestrix\">http://updates.example/kestrix/Upgrades/</a>.</td></tr></table>");

    const std::string quoted =
        CNewVersionNotice::Format("Kestrix", "http://h/\"><script>x('1')</script>&a");
    EXPECT_EQ(quoted.find("<script>"), std::string::npos);
    EXPECT_NE(quoted.find(
                  "href=\"http://h/&quot;&gt;&lt;script&gt;x(&#39;1&#39;)&lt;/script&gt;&amp;a\""),
              std::string::npos);

    const std::string script = CNewVersionNotice::Format("Kestrix", "javascript:alert(1)");
    EXPECT_EQ(script.find("<a "), std::string::npos);
    EXPECT_NE(script.find("Please check at javascript:alert(1)."), std::string::npos);
}

} // namespace
} // namespace kestrix
