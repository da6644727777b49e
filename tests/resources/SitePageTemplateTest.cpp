// The category wizard's site page (newcategory.xsl): the category being
// edited comes first, and the ids the wizard reads back are built as it
// builds them.

#include "tests/resources/WebPageScan.h"

#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

// Renders newcategory.xsl on a fixture of categories and checks the order, the start state and the
// ids of its rows. The page is produced once per test in SetUp, together with its scanned tags,
// which the lookups by id then search. Order is judged by the offset of a tag in the text, so
// layout plays no part. Ids here keep the blanks of category names and replace only apostrophes,
// unlike those of the results page: "my picks" stays, "zero's" becomes "zero_s".
class SitePage : public testing::Test {
protected:
    void SetUp() override {
        html = transformFile("newcategory.xsl", resultsFixture("categories.xml"));
        ASSERT_FALSE(html.empty());
        tags = scanTags(html);
    }

    HtmlTag byId(std::string_view id) const { return tagById(tags, id); }
    // Reports an id that is not on the page as a failure of its own, so a wrong order and an
    // absent element can be told apart.
    size_t offsetOf(std::string_view id) const {
        const HtmlTag tag = byId(id);
        EXPECT_FALSE(tag.name.empty()) << "no element " << id;
        return tag.offset;
    }

    std::string html;
    std::vector<HtmlTag> tags;
};

// "highlighted" is compared as a number: -1, 0, 9, 10 (as text 10 would come before 9).
TEST_F(SitePage, OrdersCategoriesByHighlightedAsNumbers) {
    // Three comparisons of neighbours fix the order of all four categories. The names stand for
    // -1, 0, 9 and 10 in that order.
    EXPECT_LT(offsetOf("spanmy picksCategoryName"), offsetOf("spanzero_sCategoryName"));
    EXPECT_LT(offsetOf("spanzero_sCategoryName"), offsetOf("spannineCategoryName"));
    EXPECT_LT(offsetOf("spannineCategoryName"), offsetOf("spantenCategoryName"));
}

TEST_F(SitePage, EditedCategoryStartsClosedWithItsSitesTickedAndCounted) {
    // The number of ticked sites is set by an inline script, whose text must match exactly,
    // including the call that reports the new count.
    const size_t script = html.find("<script type=\"text/javascript\">g_checkdSitesCount = 2; "
                                    "notifyCheckedChanged();</script>");
    ASSERT_NE(script, std::string::npos);
    // The script has to come before the category's own row in the page.
    EXPECT_LT(script, offsetOf("imgmy picks"));
    // Only the edited category sets the counter. A second assignment from another category would
    // overwrite the 2.
    EXPECT_EQ(countOf(html, "g_checkdSitesCount ="), 1u);

    EXPECT_EQ(byId("imgmy picks").attr("src"), "../images/bullets/plus.gif");
    EXPECT_EQ(byId("trmy picks").attr("style"), "display:none");
    EXPECT_FALSE(byId("spanmy picksItemsCountSelInfo").has("style"));
    // The selected count has a blank in front of the number and the total count has none, so the
    // two expected texts differ although both numbers are 2.
    EXPECT_EQ(textAfterTag(html, byId("spanmy picksItemsCountSel")), " 2");
    EXPECT_EQ(textAfterTag(html, byId("spanmy picksItemsCountIn")), "2");
    for (const char* site : {"my picks____Bob_s Jobs", "my picks____Local"}) {
        EXPECT_EQ(byId(std::string("img") + site).attr("src"), "../images/bullets/check.gif");
    }
}

TEST_F(SitePage, OtherCategoriesStartOpenWithNothingTicked) {
    // The opposite of the edited category: the row is open, and the note about selected sites is
    // present but hidden, already holding its zero.
    for (const char* cat : {"zero_s", "nine", "ten"}) {
        SCOPED_TRACE(cat);
        EXPECT_EQ(byId(std::string("img") + cat).attr("src"), "../images/bullets/minus.gif");
        EXPECT_FALSE(byId(std::string("tr") + cat).has("style"));
        EXPECT_EQ(byId(std::string("span") + cat + "ItemsCountSelInfo").attr("style"),
                  "display:none");
        EXPECT_EQ(textAfterTag(html, byId(std::string("span") + cat + "ItemsCountSel")), " 0");
    }
    EXPECT_EQ(byId("imgten____Ten Board").attr("src"), "../images/bullets/checkno.gif");
    // Select All and Unselect All only where there are sites.
    EXPECT_FALSE(byId("spanSelectAllten").name.empty());
    // The category "nine" has no sites, so it gets no selection links, but its container for sites
    // must still exist.
    EXPECT_TRUE(byId("spanSelectAllnine").name.empty());
    EXPECT_FALSE(byId("spanSitesnine").name.empty());
}

TEST_F(SitePage, RowIdsReplaceApostrophesAndKeepTheNamesBeside) {
    const HtmlTag image = byId("imgmy picks____Bob_s Jobs");
    ASSERT_FALSE(image.name.empty());
    EXPECT_EQ(image.attr("onclick"), "selectUnselectCategorySite('my picks____Bob_s Jobs');");
    // Replacing the apostrophe cannot be undone from the id alone, so the real name is carried
    // beside it in a data attribute.
    EXPECT_EQ(image.attr("data-site-name"), "Bob's Jobs");
    // Cutting the three letters of "img" leaves the common part of the id. The picture and the
    // text of a row must both run the same handler.
    EXPECT_EQ(byId("span" + image.attr("id").substr(3)).attr("onclick"), image.attr("onclick"));
    EXPECT_EQ(byId("spanSiteszero_s").attr("data-category-id"), "zero's");
    // A backslash in a name stays a backslash inside the script's string.
    EXPECT_EQ(byId("imgzero_s____back\\slash").attr("onclick"),
              "selectUnselectCategorySite('zero_s____back\\\\slash');");
    for (const HtmlTag& tag : tags) {
        EXPECT_EQ(tag.attr("id").find('\''), std::string::npos) << tag.attr("id");
    }
}

TEST_F(SitePage, AddNewSiteLeadsToAHostThatNeverResolves) {
    // The remaining checks are about the link for a new site, whose address uses the reserved
    // top-level domain "invalid".
    EXPECT_NE(html.find("<title>Kestrix Configured Categories</title>"), std::string::npos);
    EXPECT_NE(html.find("Configured categories and available sites"), std::string::npos);
    size_t links = 0;
    for (const HtmlTag& tag : tags) {
        if (tag.name == "a" && tag.attr("href").find("AddNewSite") != std::string::npos) {
            EXPECT_EQ(tag.attr("href"), "http://kestrix.invalid/AddNewSite");
            ++links;
        }
    }
    EXPECT_EQ(links, 2u); // the icon and the text
    EXPECT_NE(html.find(">Add new site ...</a>"), std::string::npos);
    EXPECT_NE(html.find("../images/edit/newitem.gif"), std::string::npos);
    // A site address that is not a web address gets no link.
    EXPECT_EQ(html.find("javascript:"), std::string::npos);
}

} // namespace
} // namespace kestrix::test
