// The home page (default.xsl) and the banner (logo.xsl) on the shipped
// configuration.

#include "tests/resources/WebPageScan.h"

#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

// Renders default.xsl on the shipped configuration and logo.xsl on small documents written in the
// test, then checks the HTML that comes out. The home page tests each render their own page
// through one helper, so no state passes between them. Elements are looked up by id among the
// scanned tags, while exact runs of markup are searched for in the raw text. The banner is tested
// both in its place inside spanLogo and alone, as the whole output of its own stylesheet.
std::string shippedHomePage() {
    return transformText("default.xsl", homePageInput(configFolder() / "kestrix.config.xml",
                                                      configFolder() / "kestrix.categories.xml"));
}

TEST(HomePage, HoldsTheElementsTheProgramFills) {
    const std::string html = shippedHomePage();
    ASSERT_FALSE(html.empty());
    const std::vector<HtmlTag> tags = scanTags(html);
    EXPECT_NE(html.find("<title>Welcome to the Kestrix</title>"), std::string::npos);
    // A lookup that finds nothing gives a tag with an empty name, so a non-empty name is the proof
    // that the id exists.
    for (const char* id : {"spanLogo", "spanVersionName", "spanNewVersionAvailable",
                           "spanSelectionInfo", "imgInfoSelection", "spanSearchFor", "spanSelSites",
                           "spanSites", "spanSelStates", "spanStates", "spanPostDate"}) {
        EXPECT_FALSE(tagById(tags, id).name.empty()) << id;
    }
    EXPECT_EQ(tagById(tags, "imgInfoSelection").attr("src"), "../images/edit/infoone16x16.gif");
    EXPECT_EQ(textAfterTag(html, tagById(tags, "spanSites")), "sites to be searched");
    for (const char* id : {"spanNewVersionAvailable", "spanSearchFor", "spanSelSites",
                           "spanSelStates", "spanStates", "spanPostDate"}) {
        // The text must match to the character: id is the last attribute of the tag and the
        // closing tag follows at once. Even a single blank between the two tags would fail here.
        EXPECT_NE(html.find(std::string("id=\"") + id + "\"></span>"), std::string::npos)
            << id << " is not empty";
    }
    EXPECT_NE(html.find("Kestrix 14.00"), std::string::npos);
}

TEST(HomePage, OffersEachPseudoLinkTwice) {
    const std::vector<HtmlTag> tags = scanTags(shippedHomePage());
    size_t categories = 0;
    size_t states = 0;
    for (const HtmlTag& tag : tags) {
        if (tag.name == "a") {
            // A comparison adds 1 when it holds and 0 when not, so both kinds of link are counted
            // in one pass.
            categories += tag.attr("href") == "doShowCategories";
            states += tag.attr("href") == "doShowStates";
        }
    }
    EXPECT_EQ(categories, 2u);
    EXPECT_EQ(states, 2u);
}

TEST(HomePage, ShowsTheBannerOfTheConfiguration) {
    const std::string html = shippedHomePage();
    const size_t logo = html.find("<span id=\"spanLogo\">");
    ASSERT_NE(logo, std::string::npos);
    // The span tag searched for above is 20 characters long, so the table has to begin directly
    // behind it, with no white space or other markup between.
    EXPECT_EQ(html.find("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                        "bgcolor=\"#0\">",
                        logo),
              logo + 20);
    EXPECT_NE(html.find("<a target=\"_kestrix\" href=\"https://kestrix.invalid/\"><img "
                        "src=\"../images/logo/kestrix_banner.png\""),
              std::string::npos);
}

// The banner text that the program puts into spanLogo: the table alone.
TEST(Banner, IsOneTableLinkedOnlyToAWebAddress) {
    struct Case {
        const char* url;
        bool linked;
    };
    // The second row shows that the scheme is matched without regard to letter case. Script, file
    // and empty addresses must still give the picture, only without a link around it.
    const Case cases[] = {{"https://kestrix.invalid/", true},
                          {"HTTP://kestrix.invalid/x", true},
                          {"javascript:alert(1)", false},
                          {"file:///etc/passwd", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string config = std::string("<config><versionInfo name=\"Kestrix\"/>"
                                               "<bannerInfo file=\"b.png\" bgcolor=\"a0b0c0\" "
                                               "tooltip=\"tip\" url=\"") +
                                   c.url + "\"/><states><state name=\"x\"/></states></config>";
        const std::string html = transformText("logo.xsl", config);
        ASSERT_TRUE(html.starts_with("<table width=\"100%\" border=\"0\" cellspacing=\"0\" "
                                     "cellpadding=\"0\" bgcolor=\"#a0b0c0\">"))
            << html;
        // Line ends and blanks after the table are cut off before its end is checked: for
        // "</table>\n" the last character kept is ">".
        const std::string trimmed = html.substr(0, html.find_last_not_of(" \r\n") + 1);
        EXPECT_TRUE(trimmed.ends_with("</table>")) << html;
        EXPECT_EQ(countOf(html, "<table"), 1u);
        EXPECT_NE(html.find("<img src=\"../images/logo/b.png\""), std::string::npos);
        EXPECT_EQ(html.find("<a ") != std::string::npos, c.linked);
        // The tooltip is given in the configuration but must not reach the page. The search covers
        // the whole output, so no other value of this test document may contain "tip".
        EXPECT_EQ(html.find("tip"), std::string::npos);
    }
}

} // namespace
} // namespace kestrix::test
