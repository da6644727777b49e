#include "core/results/CResultsDocument.h"

#include "core/engine/SearchResult.h"
#include "tests/core/results/ResultsTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using test::AttributeNames;
using test::CategoriesXml;
using test::Criteria;
using Names = std::vector<std::string>;

_tagSearchResult Result(const std::string& href, const std::string& text = "A job") {
    _tagSearchResult result;
    result.href = href;
    result.text = text;
    return result;
}

class ResultsDocumentTest : public ::testing::Test {
protected:
    std::string
    Categories(const std::vector<std::pair<std::string, std::vector<std::string>>>& categories) {
        return dir.write("Config/kestrix.categories.xml", CategoriesXml(categories)).string();
    }

    // The document as written and read back, as every reader sees it.
    xml::XmlDocument Reloaded() {
        const std::string path = (dir.path() / "reloaded.xml").string();
        EXPECT_TRUE(document.GetDocument().save(path));
        xml::XmlDocument read;
        EXPECT_TRUE(read.loadFile(path));
        return read;
    }

    std::vector<xml::XmlNode> Select(const xml::XmlDocument& doc, const std::string& xpath,
                                     const xml::XPathVariables& variables = {}) {
        return doc.node().selectNodes(xpath, variables).nodes();
    }

    test::TempDir dir;
    CResultsDocument document;
};

TEST_F(ResultsDocumentTest, BuildsTheSearchFactsVersionBannerAndSelectedSitesInOrder) {
    const std::string categories =
        Categories({{"Health Care", {"Nurse Board", "-Unticked", "Care Jobs"}},
                    {"Empty", {"-Nothing"}},
                    {"Trades", {"Weld Board"}}});
    const std::string config =
        dir.write("Config/kestrix.config.xml", "<config><other/><x><bannerInfo file=\"b.png\" "
                                               "bgcolor=\"ffffff\" url=\"https://b.example/\">"
                                               "<line>hello</line></bannerInfo></x>"
                                               "<bannerInfo file=\"second.png\"/></config>")
            .string();
    Criteria criteria(categories, "nurse manager", "Ohio|Texas", 1, 2);
    document.Build(criteria.get(), config);
    const xml::XmlDocument doc = Reloaded();

    const xml::XmlNode root = doc.root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.name(), "kxSearchResults");
    Names children;
    for (xml::XmlNode child = root.firstChild(); child; child = child.nextSibling()) {
        children.push_back(child.name());
    }
    EXPECT_EQ(children, (Names{"searchInfo", "versionInfo", "bannerInfo", "categories"}));

    const xml::XmlNode searchInfo = root.firstChild();
    EXPECT_EQ(AttributeNames(searchInfo),
              (Names{"searchType", "searchTypeFS", "postDate", "postDateFS", "queryString"}));
    EXPECT_EQ(searchInfo.attribute("searchType"), "1");
    EXPECT_EQ(searchInfo.attribute("searchTypeFS"), "OR");
    EXPECT_EQ(searchInfo.attribute("postDate"), "2");
    EXPECT_EQ(searchInfo.attribute("postDateFS"), "Last 7 Days");
    EXPECT_EQ(searchInfo.attribute("queryString"), "nurse manager");
    Names states;
    for (const xml::XmlNode& state : Select(doc, "/kxSearchResults/searchInfo/states/state")) {
        EXPECT_EQ(AttributeNames(state), (Names{"name", "selected"}));
        EXPECT_EQ(state.attribute("selected"), "1");
        states.push_back(state.attribute("name"));
    }
    EXPECT_EQ(states, (Names{"Ohio", "Texas"}));

    const xml::XmlNode version = Select(doc, "/kxSearchResults/versionInfo").at(0);
    EXPECT_EQ(AttributeNames(version), (Names{"name", "version", "provider"}));
    EXPECT_EQ(version.attribute("name"), "Kestrix");
    EXPECT_EQ(version.attribute("version"), "14.00");
    EXPECT_EQ(version.attribute("provider"), "Morvane Organization L.L.C.");

    // The first banner of the file, with its content.
    const xml::XmlNode banner = Select(doc, "/kxSearchResults/bannerInfo").at(0);
    EXPECT_EQ(banner.attribute("file"), "b.png");
    EXPECT_EQ(banner.attribute("url"), "https://b.example/");
    EXPECT_EQ(Select(doc, "/kxSearchResults/bannerInfo/line").at(0).text(), "hello");

    Names written;
    for (const xml::XmlNode& category : Select(doc, "/kxSearchResults/categories/category")) {
        EXPECT_EQ(AttributeNames(category), (Names{"name", "catid"}));
        written.push_back(category.attribute("name") + "|" + category.attribute("catid"));
        for (const xml::XmlNode& site : category.selectNodes("site").nodes()) {
            EXPECT_EQ(AttributeNames(site), (Names{"name", "processed"}));
            EXPECT_EQ(site.attribute("processed"), "0");
            written.push_back(" " + site.attribute("name"));
        }
    }
    EXPECT_EQ(written, (Names{"Health Care|Health_Care", " Nurse Board", " Care Jobs",
                              "Trades|Trades", " Weld Board"}));
}

TEST_F(ResultsDocumentTest, AllStatesGivesOneStateAndNoBannerWithoutOne) {
    Criteria criteria(Categories({{"Trades", {"Weld Board"}}}), "welder", "All States");
    document.Build(criteria.get(), (dir.path() / "Config/missing.config.xml").string());
    const xml::XmlDocument doc = Reloaded();
    const auto states = Select(doc, "/kxSearchResults/searchInfo/states/state");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].attribute("name"), "All States");
    EXPECT_EQ(states[0].attribute("selected"), "1");
    EXPECT_EQ(doc.root().firstChild().attribute("searchTypeFS"), "AND");
    EXPECT_EQ(doc.root().firstChild().attribute("postDateFS"), "All");
    EXPECT_TRUE(Select(doc, "//bannerInfo").empty());
}

TEST_F(ResultsDocumentTest, NamesWithMarkupCharactersQuotesAndOtherScriptsSurviveTheFile) {
    const std::string awkward = "R&D \"Jobs\" <Top> 'Picks'";
    const std::string accented = "Emplois \xC3\xA0 Montr\xC3\xA9"
                                 "al \xE6\xB1\x82\xE4\xBA\xBA";
    Criteria criteria(Categories({{awkward, {awkward, accented}}}), "a & \"b\"", "All States");
    document.Build(criteria.get(), "");

    _tagSearchResult result = Result("https://x.example/?a=1&b=\"2\"", "<b>Nurse</b> & \"co\"");
    result.company = accented;
    ASSERT_TRUE(document.AddResult(awkward, result, "").added);
    ASSERT_TRUE(document.AddResult(accented, Result("https://y.example/"), "").added);

    const std::string text = document.GetDocument().xml();
    EXPECT_NE(text.find("R&amp;D &quot;Jobs&quot; &lt;Top&gt;"), std::string::npos) << text;

    const xml::XmlDocument doc = Reloaded();
    EXPECT_EQ(doc.root().firstChild().attribute("queryString"), "a & \"b\"");
    const auto category = Select(doc, "//category[@name=$n]", {{"n", awkward}});
    ASSERT_EQ(category.size(), 1u);
    EXPECT_EQ(category[0].attribute("catid"), "R&D_\"Jobs\"_<Top>_'Picks'");
    const auto site = Select(doc, "//site[@name=$n]/result", {{"n", awkward}});
    ASSERT_EQ(site.size(), 1u);
    EXPECT_EQ(site[0].attribute("href"), "https://x.example/?a=1&b=\"2\"");
    EXPECT_EQ(site[0].attribute("text"), "<b>Nurse</b> & \"co\"");
    EXPECT_EQ(site[0].attribute("company"), accented);
    EXPECT_EQ(Select(doc, "//site[@name=$n]/result", {{"n", accented}}).size(), 1u);
}

TEST_F(ResultsDocumentTest, ResultAttributesComeInOrderAndOnlyWhenSet) {
    Criteria criteria(Categories({{"C", {"S"}}}), "k", "All States");
    document.Build(criteria.get(), "");
    _tagSearchResult full = Result("https://s.example/1", "Full");
    full.descr = "d";
    full.descrlong = "dl";
    full.location = "l";
    full.state = "st";
    full.company = "c";
    document.AddResult("S", full, "https://s.example/");
    _tagSearchResult partial = Result("https://s.example/2", "Partial");
    partial.state = "Ohio";
    document.AddResult("S", partial, "");

    const xml::XmlDocument reread = Reloaded();
    const auto results = Select(reread, "//site/result");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(AttributeNames(results[0]), (Names{"text", "href", "descr", "descrlong", "location",
                                                 "state", "company", "openurl"}));
    EXPECT_EQ(results[0].attribute("openurl"), "https://s.example/");
    EXPECT_EQ(AttributeNames(results[1]), (Names{"text", "href", "state"}));
}

TEST_F(ResultsDocumentTest, ALinkIsStoredOncePerEntryAndUnderEveryCategoryOfItsSite) {
    Criteria criteria(Categories({{"One", {"Shared", "Other"}}, {"Two", {"Shared"}}}), "k",
                      "All States");
    document.Build(criteria.get(), "");

    const auto first = document.AddResult("Shared", Result("https://s.example/1"), "");
    EXPECT_TRUE(first.added);
    EXPECT_FALSE(first.duplicate);
    const auto again = document.AddResult("Shared", Result("https://s.example/1", "Other"), "");
    EXPECT_FALSE(again.added);
    EXPECT_TRUE(again.duplicate);
    // Links are compared exactly: another case is another link.
    EXPECT_TRUE(document.AddResult("Shared", Result("https://s.example/1?X"), "").added);
    EXPECT_FALSE(document.AddResult("Nobody", Result("https://s.example/2"), "").added);

    const xml::XmlDocument doc = Reloaded();
    for (const char* category : {"One", "Two"}) {
        const auto results =
            Select(doc, "//category[@name=$c]/site[@name='Shared']/result", {{"c", category}});
        ASSERT_EQ(results.size(), 2u) << category;
        EXPECT_EQ(results[0].attribute("href"), "https://s.example/1");
        EXPECT_EQ(results[0].attribute("text"), "A job");
    }
    EXPECT_TRUE(Select(doc, "//site[@name='Other']/result").empty());
}

TEST_F(ResultsDocumentTest, TheEntryPastItsLimitIsCanceledOnce) {
    Criteria criteria(Categories({{"One", {"Busy"}}, {"Two", {"Busy"}}}), "k", "All States");
    document.Build(criteria.get(), "");
    for (std::size_t i = 0; i < CResultsDocument::kMaxResultsPerSite; ++i) {
        const auto outcome =
            document.AddResult("Busy", Result("https://b.example/" + std::to_string(i)), "");
        ASSERT_TRUE(outcome.added) << i;
        ASSERT_FALSE(outcome.newlyLimited) << i;
    }
    const auto over = document.AddResult("Busy", Result("https://b.example/500"), "");
    EXPECT_FALSE(over.added);
    EXPECT_TRUE(over.newlyLimited);
    const auto later = document.AddResult("Busy", Result("https://b.example/501"), "");
    EXPECT_FALSE(later.added);
    EXPECT_FALSE(later.newlyLimited);
    // A link it holds is still a duplicate, not a further overflow.
    EXPECT_TRUE(document.AddResult("Busy", Result("https://b.example/7"), "").duplicate);

    const xml::XmlDocument doc = Reloaded();
    const auto sites = Select(doc, "//site[@name='Busy']");
    ASSERT_EQ(sites.size(), 2u);
    for (const xml::XmlNode& site : sites) {
        EXPECT_EQ(site.selectNodes("result").nodes().size(), CResultsDocument::kMaxResultsPerSite);
        EXPECT_EQ(site.attribute("canceled"), "1");
    }
}

TEST_F(ResultsDocumentTest, SiteDetailsProcessedAndFailedAndTheFinish) {
    Criteria criteria(Categories({{"One", {"Up", "Down", "Silent"}}, {"Two", {"Up"}}}), "k",
                      "All States");
    document.Build(criteria.get(), "");
    document.SetSiteDetails("Up", "4242", "https://up.example/jobs", "https://up.example/");
    document.SetSiteProcessed("Up", false);
    document.SetSiteProcessed("Down", true);
    document.SetSiteProcessed("Nobody", true);

    xml::XmlDocument doc = Reloaded();
    for (const xml::XmlNode& up : Select(doc, "//site[@name='Up']")) {
        EXPECT_EQ(AttributeNames(up), (Names{"name", "processed", "id", "home", "root", "failed"}));
        EXPECT_EQ(up.attribute("id"), "4242");
        EXPECT_EQ(up.attribute("home"), "https://up.example/jobs");
        EXPECT_EQ(up.attribute("root"), "https://up.example/");
        EXPECT_EQ(up.attribute("processed"), "1");
        EXPECT_EQ(up.attribute("failed"), "0");
    }
    EXPECT_EQ(Select(doc, "//site[@name='Down']").at(0).attribute("failed"), "1");
    EXPECT_EQ(Select(doc, "//site[@name='Silent']").at(0).attribute("processed"), "0");

    document.MarkAllProcessed();
    doc = Reloaded();
    EXPECT_TRUE(Select(doc, "//site[@processed!='1']").empty());
    EXPECT_FALSE(Select(doc, "//site[@name='Silent']").at(0).hasAttribute("failed"));
}

TEST_F(ResultsDocumentTest, TextXmlCannotHoldIsMadeSafe) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"bell\x07 esc\x1B vt\x0B", "bell esc vt"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"latin1 caf\xE9!", "latin1 caf\xEF\xBF\xBD!"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"not a character \xEF\xBF\xBE", "not a character "},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(CResultsDocument::XmlSafe(row.in), row.out) << row.in;
    }
}

TEST_F(ResultsDocumentTest, ControlCharactersInResultsCostNothingElse) {
    Criteria criteria(Categories({{"C", {"S"}}}), "k", "All States");
    document.Build(criteria.get(), "");
    _tagSearchResult result = Result("https://s.example/\x01"
                                     "1",
                                     "Night\x02 nurse");
    result.descr = "caf\xE9";
    ASSERT_TRUE(document.AddResult("S", result, "").added);
    ASSERT_TRUE(document.AddResult("S", Result("https://s.example/2"), "").added);

    const xml::XmlDocument reread = Reloaded();
    const auto results = Select(reread, "//site/result");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].attribute("href"), "https://s.example/1");
    EXPECT_EQ(results[0].attribute("text"), "Night nurse");
    EXPECT_EQ(results[0].attribute("descr"), "caf\xEF\xBF\xBD");
}

TEST_F(ResultsDocumentTest, SourceTextAsCDataReadsBackWholeAcrossSectionEnds) {
    document.Build(nullptr, "");
    const xml::XmlNode holder = document.GetDocument().root().appendElement("holder");
    const std::string source = "<a href=\"x\">]]></a> and ]]]]>> end";
    ASSERT_TRUE(CResultsDocument::AppendCData(holder, source));
    const xml::XmlDocument reread = Reloaded();
    const auto held = Select(reread, "//holder");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].text(), source);
}

} // namespace
} // namespace kestrix
