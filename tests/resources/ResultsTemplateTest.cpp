// The results page (results.xsl) and its stand-alone export (saveResults.xsl)
// on results documents of the program's format.

#include "platform/xml/XmlDocument.h"
#include "tests/resources/WebPageScan.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix::test {
namespace {

// Transforms fixture documents with results.xsl and saveResults.xsl and compares the pages with
// what the program expects of them. The id helpers rebuild element ids from category and site
// names independently of the stylesheet, so a change of the naming rule on one side alone makes
// the lookups fail. Most tests share a fixture that renders results.xml once per test and keeps
// both the text and its scanned tags: the tags answer questions about attributes, the text those
// about content and order. The remaining tests render their own input, because they need a
// stripped, an empty or an exported document.
std::string replaceAll(std::string text, char what, char with) {
    for (char& c : text) {
        if (c == what) {
            c = with;
        }
    }
    return text;
}

// The ids as the program computes them when it fills the live page: the
// category name with blanks and then apostrophes made "_", and the site name
// with apostrophes made "_", joined by four underscores.
std::string hostCategoryId(const std::string& name) {
    // "Dev's Corner" becomes "Dev's_Corner" and then "Dev_s_Corner".
    return replaceAll(replaceAll(name, ' ', '_'), '\'', '_');
}

std::string hostSiteId(const std::string& category, const std::string& site) {
    // Blanks in the site name stay, unlike those in the category: "Dev's Corner" with "Nurse's
    // Board" gives "Dev_s_Corner____Nurse_s Board".
    return hostCategoryId(category) + "____" + replaceAll(site, '\'', '_');
}

// Holds one rendered page per test. A fatal failure in SetUp keeps the test body from running, so
// the tests may rely on html not being empty.
class ResultsPage : public testing::Test {
protected:
    void SetUp() override {
        html = transformFile("results.xsl", resultsFixture("results.xml"));
        ASSERT_FALSE(html.empty());
        // The tags describe the current html, and textAfterTag is given both, so the two must be
        // replaced together.
        tags = scanTags(html);
    }

    HtmlTag byId(std::string_view id) const { return tagById(tags, id); }

    std::string html;
    std::vector<HtmlTag> tags;
};

TEST_F(ResultsPage, IdsAreTheOnesTheProgramBuildsFromNames) {
    struct Entry {
        std::string category, site;
    };
    // "Nurse's Board" stands in two categories on purpose: only the category part in front of the
    // site id keeps the two rows apart.
    const Entry entries[] = {{"Health Care", "Nurse's Board"},
                             {"Health Care", "Care Jobs"},
                             {"Health Care", "Pending"},
                             {"Dev's Corner", "Nurse's Board"}};
    for (const Entry& entry : entries) {
        const std::string cat = hostCategoryId(entry.category);
        const std::string site = hostSiteId(entry.category, entry.site);
        SCOPED_TRACE(site);
        // These are the prefixes and suffixes put around the computed ids. For "Health Care" the
        // counter is "spanHealth_CareItemsCountIn", with the id in the middle of the name.
        for (const std::string& id :
             {"img" + cat, "tr" + cat, "span" + cat + "ItemsCount", "span" + cat + "ItemsCountIn",
              "img" + site, "tr" + site, "ul" + site, "spanSiteResultsCount" + site,
              "spSiteStatus" + site}) {
            EXPECT_FALSE(byId(id).name.empty()) << "no element " << id;
        }
    }
    // The ids are also passed to the handlers inside single quotes, where an apostrophe would end
    // the string early. Tags without an id pass this check too.
    for (const HtmlTag& tag : tags) {
        EXPECT_EQ(tag.attr("id").find('\''), std::string::npos) << tag.attr("id");
    }
    EXPECT_EQ(byId("imgDev_s_Corner").attr("onclick"), "expandCollapseCategory('Dev_s_Corner');");
    // The blank in the site name has to survive in the handler's argument as well, or it would no
    // longer equal the id of the row.
    EXPECT_EQ(byId("imgDev_s_Corner____Nurse_s Board").attr("onclick"),
              "expandCollapseCategorySite('Dev_s_Corner____Nurse_s Board');");
}

TEST_F(ResultsPage, CategoryWhoseExpandedChildIsZeroStartsCollapsed) {
    // The row and its picture have to agree: a hidden row goes with the plus sign, and an open one
    // with the minus sign.
    EXPECT_EQ(byId("trDev_s_Corner").attr("style"), "display:none");
    EXPECT_EQ(byId("imgDev_s_Corner").attr("src"), "../images/bullets/plus.gif");
    // Without that child a category starts open.
    EXPECT_FALSE(byId("trHealth_Care").has("style"));
    EXPECT_EQ(byId("imgHealth_Care").attr("src"), "../images/bullets/minus.gif");
}

TEST_F(ResultsPage, CountsAndStatusesStandInTheElementsTheProgramUpdates) {
    // The program adds one to these numbers as results arrive: they hold the number only.
    EXPECT_EQ(textAfterTag(html, byId("spanHealth_CareItemsCountIn")), "5");
    EXPECT_EQ(textAfterTag(html, byId("spanDev_s_CornerItemsCountIn")), "1");
    EXPECT_EQ(textAfterTag(html, byId("spanSiteResultsCountHealth_Care____Nurse_s Board")), "5");
    EXPECT_EQ(byId("spanHealth_CareItemsCountIn").attr("style"), "color:#008000");
    EXPECT_EQ(textAfterTag(html, byId("spSiteStatusHealth_Care____Care Jobs")), "Not Available");
    EXPECT_EQ(textAfterTag(html, byId("spSiteStatusHealth_Care____Pending")), "Processing ...");
    // A site that has results shows no status text, but its status element is still there, as the
    // id test above requires.
    EXPECT_EQ(textAfterTag(html, byId("spSiteStatusHealth_Care____Nurse_s Board")), "");
    EXPECT_EQ(byId("spSiteStatusHealth_Care____Pending").attr("style"), "color:#800000");
}

TEST_F(ResultsPage, ShowsTheSearchCriteria) {
    EXPECT_NE(html.find("<title>Kestrix Search Results</title>"), std::string::npos);
    for (const char* id :
         {"imgSearchCriteria", "trSearchCriteria", "imgNJSearchCriteria", "trNJSearchCriteria"}) {
        EXPECT_FALSE(byId(id).name.empty()) << id;
    }
    EXPECT_EQ(byId("imgSearchCriteria").attr("onclick"), "expandCollapseSearch();");
    // Quotes need no escaping in HTML text, so only the ampersand appears as an entity.
    EXPECT_NE(html.find("nurse &amp; \"care\""), std::string::npos);
    EXPECT_NE(html.find("using OR"), std::string::npos);
    // A separator follows the last state too, so the list ends in "; " directly before the next
    // tag.
    EXPECT_NE(html.find(">Ohio; Ontario; <"), std::string::npos);
    EXPECT_NE(html.find("Posted time retrieval: Last 7 Days"), std::string::npos);
    // The same label occurs with two values in this page, so both full texts are searched for.
    EXPECT_NE(html.find("Posted time retrieval: Not Applicable"), std::string::npos);
}

TEST_F(ResultsPage, ResultShowsItsFieldsInOrder) {
    // One unbroken string covers the whole list item, so it fixes the order of the fields as well
    // as their markup. Splitting it into separate searches would lose the check of the order.
    EXPECT_NE(html.find("<li><a target=\"_kestrix\" href=\"https://nurses.example/jobs/1\">"
                        "Night nurse</a>, Full time<br>Ward 4, nights<br>Company: <b>St. Mary's"
                        "</b><br>Location: <font color=\"#008000\">Columbus</font><br>State: "
                        "<font color=\"#000080\">Ohio</font><br></li>"),
              std::string::npos);
}

// Addresses of open-root results come from fetched pages: they reach the
// script as data attributes, never inside the text of a script.
TEST_F(ResultsPage, OpenRootAddressesTravelAsDataNotAsScript) {
    // No call may carry a literal address. The handler gets the element itself and can read the
    // address from its attributes.
    EXPECT_EQ(html.find("openByRoot('"), std::string::npos);
    std::vector<HtmlTag> openRoot;
    for (const HtmlTag& tag : tags) {
        if (tag.name == "a" && tag.has("data-openroot")) {
            openRoot.push_back(tag);
        }
    }
    // This has to be fatal, because openRoot[1] is read below and would lie outside a shorter
    // list.
    ASSERT_EQ(openRoot.size(), 2u);
    for (const HtmlTag& link : openRoot) {
        EXPECT_EQ(link.attr("onclick"), "return openByRootLink(this);");
        // Leaving out the target sets these links apart from ordinary result links, which name
        // "_kestrix".
        EXPECT_FALSE(link.has("target"));
        EXPECT_EQ(link.attr("data-href"), link.attr("href"));
    }
    // The value holds an apostrophe, a parenthesis, a double quote and "%27", which together would
    // break out of a quoted script string. It must come back unchanged, with "%27" neither decoded
    // nor encoded again.
    EXPECT_EQ(openRoot[1].attr("data-openroot"), "https://nurses.example/?x=');alert(2);//%27\"");
    EXPECT_EQ(openRoot[1].attr("data-href"), "https://nurses.example/jobs/3?a='b'&c=%27");
    // The title is just as awkward as the address, yet it is only text between the tags and needs
    // no script quoting.
    EXPECT_EQ(textAfterTag(html, openRoot[1]), "Tricky');alert(1);('");
}

TEST_F(ResultsPage, LinksAreMadeOnlyFromWebAddresses) {
    for (const HtmlTag& tag : tags) {
        if (tag.name == "a") {
            const std::string href = tag.attr("href");
            // The check covers the href of each anchor on the page, so an anchor without a usable
            // address fails as well. That is why rejected addresses have to lose the anchor and
            // not just its href.
            EXPECT_TRUE(href.starts_with("http://") || href.starts_with("https://")) << href;
        }
    }
    // What is not a web address is shown as text.
    EXPECT_NE(html.find("<span>Script link</span>"), std::string::npos);
    EXPECT_NE(html.find("<span>Local file</span>"), std::string::npos);
    // The site's own address follows the same rule as its results: shown in brackets, and linked
    // only when it is a web address.
    EXPECT_NE(html.find("(<span>javascript:alert(4)</span>)"), std::string::npos);
    EXPECT_NE(html.find("(<a target=\"_blank\" href=\"https://nurses.example/\">"),
              std::string::npos);
}

// A saved document (.kxd) keeps only the names of its categories and sites;
// opened again it must give the page the same ids, or categories collide.
TEST(ResultsPageOfSavedDocument, GetsTheIdsOfTheSearchThatMadeIt) {
    xml::XmlDocument doc;
    ASSERT_TRUE(doc.loadFile(resultsFixture("results.xml").string()));
    // This rendering has to come before the attributes are removed, since the second one is made
    // from the same document.
    const std::string original = transformText("results.xsl", doc.xml());
    // The union picks categories and sites at any depth, so one loop strips both kinds.
    const xml::XPathResult entries = doc.node().selectNodes("//category | //site");
    ASSERT_FALSE(entries.empty());
    for (const xml::XmlNode& entry : entries.nodes()) {
        for (const auto& [name, value] : entry.attributes()) {
            // Whatever the search had stored beside the name goes, including any id. The ids of
            // the reopened page can then come only from the names.
            if (name != "name") {
                entry.removeAttribute(name);
            }
        }
    }
    const std::string reopened = transformText("results.xsl", doc.xml());
    std::vector<std::string> before;
    std::vector<std::string> after;
    for (const HtmlTag& tag : scanTags(original)) {
        if (tag.has("id")) {
            before.push_back(tag.attr("id"));
        }
    }
    for (const HtmlTag& tag : scanTags(reopened)) {
        if (tag.has("id")) {
            after.push_back(tag.attr("id"));
        }
    }
    // Two empty lists would be equal too, so the comparison below means something only if ids were
    // found at all.
    EXPECT_FALSE(before.empty());
    // The lists are compared in page order and with repeats, so an id that moved, vanished or
    // appeared twice is noticed.
    EXPECT_EQ(after, before);
}

TEST(ResultsPageWithoutResults, ShowsEverySiteWithZeroItemsAndProcessing) {
    const std::string html = transformFile("results.xsl", resultsFixture("results_empty.xml"));
    ASSERT_FALSE(html.empty());
    const std::vector<HtmlTag> tags = scanTags(html);
    for (const char* cat : {"Skilled_Trades", "Other"}) {
        const HtmlTag counter = tagById(tags, std::string("span") + cat + "ItemsCountIn");
        EXPECT_EQ(textAfterTag(html, counter), "0") << cat;
    }
    // The two counts tell the levels apart by the text after the number: "items)" belongs to the 2
    // categories, "items. " to the 3 sites.
    EXPECT_EQ(countOf(html, ">0</span> items)"), 2u);
    EXPECT_EQ(countOf(html, ">0</span> items. "), 3u);
    // Zero items does not imply one status: two of these sites are still processing, while Metal
    // Works must show nothing.
    const struct {
        const char* site;
        const char* status;
    } sites[] = {{"Skilled_Trades____Weld Board", "Processing ..."},
                 {"Skilled_Trades____Metal Works", ""},
                 {"Other____Weld Board", "Processing ..."}};
    for (const auto& [site, status] : sites) {
        SCOPED_TRACE(site);
        EXPECT_EQ(textAfterTag(html, tagById(tags, std::string("spSiteStatus") + site)), status);
        // The result list has to be there even when it is empty, with nothing between its tags.
        // Its id begins with "ul" although the element is an ol.
        EXPECT_NE(html.find(std::string("<ol id=\"ul") + site + "\"></ol>"), std::string::npos);
    }
    // A document without a banner gives a page without one.
    EXPECT_EQ(html.find("images/logo/"), std::string::npos);
}

TEST(SavedResultsPage, StandsAloneWithoutIdsStatusesOrTheBooleanRow) {
    const std::string html = transformFile("saveResults.xsl", resultsFixture("results.xml"));
    ASSERT_FALSE(html.empty());
    const std::vector<HtmlTag> tags = scanTags(html);
    for (const HtmlTag& tag : tags) {
        // An exported page is not updated by the program, so ids have no use in it and none may be
        // left.
        EXPECT_FALSE(tag.has("id")) << tag.name << " id=" << tag.attr("id");
        EXPECT_NE(tag.name, "link");
        // Only scripts loaded from another file are ruled out. Inline scripts have to stay, since
        // openByRoot is expected in the text below.
        EXPECT_FALSE(tag.name == "script" && tag.has("src"));
        EXPECT_EQ(tag.attr("src").find("bullets"), std::string::npos);
    }
    // These texts would betray live-page parts in the export. "Not Available</" includes the start
    // of a closing tag, so it matches only where the text ends its element.
    for (const char* gone :
         {"Processing ...", "Not Available</", "Boolean command", "expandCollapse", "styles.css"}) {
        EXPECT_EQ(html.find(gone), std::string::npos) << gone;
    }
    EXPECT_NE(html.find("<style type=\"text/css\">"), std::string::npos);
    EXPECT_NE(html.find("function openByRoot("), std::string::npos);
    EXPECT_NE(html.find("<title>Kestrix Search Results</title>"), std::string::npos);
    EXPECT_NE(html.find("Posted time retrieval: Last 7 Days"), std::string::npos);
    // The count is plain coloured text here, where the live page has an element with an id to
    // update.
    EXPECT_NE(html.find("(<font color=\"#008000\">5</font> items)"), std::string::npos);
    EXPECT_EQ(html.find("openByRoot('"), std::string::npos);
    // The export must keep both open-root links with the same handler as the live page, and so the
    // script functions behind them.
    size_t openRoot = 0;
    for (const HtmlTag& tag : tags) {
        if (tag.name == "a" && tag.has("data-openroot")) {
            ++openRoot;
            EXPECT_EQ(tag.attr("onclick"), "return openByRootLink(this);");
        }
    }
    EXPECT_EQ(openRoot, 2u);
    EXPECT_NE(html.find("<span>Script link</span>"), std::string::npos);
}

} // namespace
} // namespace kestrix::test
