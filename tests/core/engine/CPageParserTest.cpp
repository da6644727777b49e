#include "EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A page of offers in list items: link, location and company of each.
std::string OfferList(int count, int firstNumber = 1) {
    std::string page = "<html><body><ul>";
    for (int i = firstNumber; i < firstNumber + count; ++i) {
        const std::string n = std::to_string(i);
        page += "<li><a href=\"/job/" + n + ".html\">Job " + n + "</a><span class=loc>City " + n +
                "</span><b>Company " + n + "</b></li>";
    }
    return page + "</ul></body></html>";
}

struct ParseFixture {
    explicit ParseFixture(std::string keyword = "nurse manager", LONG type = 0)
        : criteria(std::move(keyword), type)
        , engine(host) {
        engine.State().SetCriteria(&criteria);
    }
    void Parse(const std::string& parsing, const std::string& page,
               const std::string& pageUrl = "http://site.example/search/list.asp?x=1") {
        const CSiteDocument sites = LoadSites(SiteWithParsing(parsing));
        ParseOnePage(engine, sites, page, pageUrl);
    }

    FakeSearchInfo criteria;
    RecordingHost host;
    CSiteEngine engine;
};

TEST(ParsePage, LinkRuleReportsEachLinkOncePerWebsite) {
    ParseFixture f;
    const std::string page = "<a href=\"/a.html\">A</a><a href=\"/b.html\">B</a>"
                             "<a href=\"/A.HTML\">A again</a><a href=\"/b.html\">B again</a>";
    f.Parse(R"(<rule start="&lt;a " end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>)", page);
    EXPECT_THAT(f.host.Texts(), ElementsAre("A", "B"));
    EXPECT_THAT(f.host.Hrefs(),
                ElementsAre("http://site.example/a.html", "http://site.example/b.html"));
    EXPECT_EQ(f.host.results[0].result.raw, "<a href=\"http://site.example/a.html\">A</a>");
    EXPECT_EQ(f.host.results[0].ruleName, "rule");
    EXPECT_EQ(f.host.firstResults, 1);
    ASSERT_EQ(f.host.parsedTexts.size(), 1u);
}

TEST(ParsePage, CapReportsFiveHundredAndCountsTheNext) {
    ParseFixture f;
    // A second element after the link rule would report more links: it must not.
    f.Parse(R"(<rule start="&lt;li&gt;" end="&lt;/li&gt;" getlink="1"/>
               <rule start="&lt;b&gt;" end="&lt;/b&gt;" getlink="1"/>)",
            OfferList(600) + "<b><a href=\"/extra.html\">Extra</a></b>");
    EXPECT_EQ(f.host.results.size(), 500u);
    EXPECT_EQ(f.host.results.back().result.text, "Job 500City 500Company 500");
    // The 501st was counted and ended the rule.
    EXPECT_EQ(f.engine.State().acceptedCount, 502u);
}

TEST(ParsePage, RuleFlagsShapeThePiece) {
    struct Case {
        const char* name;
        const char* attributes;
        const char* page;
        const char* expected; // the piece, as the location field got it
    };
    const Case cases[] = {
        {"markers outside", R"(start="[" end="]")", "x[One]y", "One"},
        {"with the start marker", R"(start="[" end="]" incstart="1")", "x[One]y", "[One"},
        {"with the end marker", R"(start="[" end="]" incend="1")", "x[One]y", "One]"},
        {"equal markers ignore incstart", R"(start="|" end="|" incstart="1")", "a|One|b", "One"},
        {"no nocase: case ignored", R"(start="CITY:" end=";")", "city:Rome;", "Rome"},
        {"empty nocase: case ignored", R"(start="CITY:" end=";" nocase="")", "city:Rome;", "Rome"},
        {"nocase 0: case matters", R"(start="CITY:" end=";" nocase="0")", "city:Rome;CITY:Oslo;",
         "Oslo"},
        {"markup stripped, entities kept", R"(start="[" end="]")", "[<i>Rock</i> &amp; Roll]",
         "Rock &amp; Roll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseFixture f;
        // The location is carried to a result by a link rule nested in the same group.
        f.Parse(std::string("<group><rule start=\"&lt;a\" end=\"&lt;/a&gt;\" incstart=\"1\" "
                            "incend=\"1\" getlink=\"1\"/><location ") +
                    c.attributes + "/></group>",
                std::string("<a href=\"/j\">J</a>") + c.page);
        ASSERT_EQ(f.host.results.size(), 1u);
        EXPECT_EQ(f.host.results[0].result.location, c.expected);
    }
}

TEST(ParsePage, NestedElementsSeeTheirParentsPieceAndSiblingsTheWholeText) {
    ParseFixture f;
    const std::string page = "<a href=\"/top.html\">Top</a>"
                             "<div class=results><a href=\"/in1.html\">In 1</a>"
                             "<a href=\"/in2.html\">In 2</a></div>"
                             "<a href=\"/bottom.html\">Bottom</a>";
    f.Parse(R"(<dummy start="&lt;div class=results&gt;" end="&lt;/div&gt;">
                 <rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>
               </dummy>
               <!-- a comment between elements changes nothing -->
               <rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>)",
            page);
    // The nested rule cuts only the div; the sibling walks the whole page again
    // (its repeats of the div's links are not reported twice).
    EXPECT_THAT(f.host.Texts(), ElementsAre("In 1", "In 2", "Top", "Bottom"));
}

TEST(ParsePage, GroupCutsOneRecordPerPass) {
    ParseFixture f;
    f.Parse(R"(<group>
                 <rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>
                 <location start="&lt;span class=loc&gt;" end="&lt;/span&gt;"/>
                 <company start="&lt;b&gt;" end="&lt;/b&gt;"/>
               </group>)",
            OfferList(3));
    ASSERT_EQ(f.host.results.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const _tagSearchResult& r = f.host.results[static_cast<std::size_t>(i)].result;
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(r.text, "Job " + n);
        EXPECT_EQ(r.href, "http://site.example/job/" + n + ".html");
        EXPECT_EQ(r.location, "City " + n);
        EXPECT_EQ(r.company, "Company " + n);
        EXPECT_EQ(f.host.results[static_cast<std::size_t>(i)].ruleName, "rule");
    }
    // Groups never send the first-rule event.
    EXPECT_EQ(f.host.firstResults, 0);
}

TEST(ParsePage, GroupPassMissingAnElementGivesNothingAndEnds) {
    ParseFixture f;
    // The second record lacks its location; the third has one again, but the group
    // stops at the pass that found no marker.
    const std::string page = "<a href=\"/1\">One</a><i>Rome</i>"
                             "<a href=\"/2\">Two</a>"
                             "<a href=\"/3\">Three</a>";
    f.Parse(R"(<group>
                 <rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>
                 <location start="&lt;i&gt;" end="&lt;/i&gt;"/>
               </group>)",
            page);
    EXPECT_THAT(f.host.Texts(), ElementsAre("One"));
}

TEST(ParsePage, GroupResultTextTakesTheDescriptionAfterResultColon) {
    ParseFixture f;
    const std::string page = "<a href=\"/1\">Result:</a><p>Senior nurse</p><q>Same</q>"
                             "<a href=\"/2\">Same</a><p>Same</p><q>Same</q>";
    f.Parse(R"(<group>
                 <rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>
                 <descr start="&lt;p&gt;" end="&lt;/p&gt;"/>
                 <descrl start="&lt;q&gt;" end="&lt;/q&gt;"/>
               </group>)",
            page);
    ASSERT_EQ(f.host.results.size(), 2u);
    EXPECT_EQ(f.host.results[0].result.text, "Senior nurse");
    EXPECT_EQ(f.host.results[0].result.descr, "");
    EXPECT_EQ(f.host.results[0].result.descrlong, "Same");
    // A description or long description equal to the text is dropped.
    EXPECT_EQ(f.host.results[1].result.descr, "");
    EXPECT_EQ(f.host.results[1].result.descrlong, "");
}

TEST(ParsePage, GroupThatMakesNoProgressEnds) {
    ParseFixture f;
    // The start marker begins with the end marker: with incstart every pass cuts an
    // empty piece where it stands.
    f.Parse(R"(<group><descr start="&lt;td" end="&lt;" incstart="1"/></group>
               <group/>)",
            "<td>a</td><td>b</td>");
    EXPECT_TRUE(f.host.results.empty());
    EXPECT_EQ(f.host.parsedTexts.size(), 1u);
}

struct FilterCase {
    const char* name;
    const char* keyword;
    LONG searchType;
    const char* contains;
    const char* linkText;
    bool reported;
};

TEST(ParsePage, ContainsFilters) {
    const FilterCase cases[] = {
        {"required text without case", "", 0,
         R"(<contains what="Next" where="text" required="1" nocase="1"/>)", "NEXT PAGE", true},
        {"the same as an exclusion", "", 0,
         R"(<contains what="Next" where="text" required="0" nocase="1"/>)", "NEXT PAGE", false},
        {"with case", "", 0, R"(<contains what="Next" required="1"/>)", "NEXT PAGE", false},
        {"misspelt required is an exclusion", "", 0, R"(<contains what="Sponsored" require="1"/>)",
         "Sponsored job", false},
        {"exclusion lets others through", "", 0, R"(<contains what="Sponsored" required="0"/>)",
         "Nurse", true},
        {"all words, one missing", "nurse manager", 0,
         R"(<contains alias="__keyword" nocase="1" required="1"/>)", "Head Nurse", false},
        {"all words present", "nurse manager", 0,
         R"(<contains alias="__keyword" nocase="1" required="1"/>)", "Nurse Manager", true},
        {"any word", "nurse manager", 1, R"(<contains alias="__keyword" nocase="1" required="1"/>)",
         "Head Nurse", true},
        {"any word, none present", "nurse manager", 1,
         R"(<contains alias="__keyword" nocase="1" required="1"/>)", "Driver", false},
        // Two blanks in a row leave no empty word that would match anything.
        {"any word with a double blank", "nurse  manager", 1,
         R"(<contains alias="__keyword" nocase="1" required="1"/>)", "Driver", false},
        {"minlength on exactly that length", "", 0, R"(<contains minlength="3" required="1"/>)",
         "abc", false},
        {"minlength passed", "", 0, R"(<contains minlength="3" required="1"/>)", "abcd", true},
        {"maxlength on exactly that length", "", 0, R"(<contains maxlength="4" required="1"/>)",
         "abcd", false},
        {"length in characters", "", 0, R"(<contains maxlength="4" required="1"/>)",
         "\xC3\xA4\xC3\xB6\xC3\xBC", true},
        {"href filter", "", 0, R"(<contains where="href" what="/job/" required="1"/>)", "Nurse",
         true},
        {"all filters must pass", "", 0,
         R"(<contains what="Nur" required="1"/><contains what="se" required="0"/>)", "Nurse",
         false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParseFixture f(c.keyword, c.searchType);
        f.Parse(std::string("<rule start=\"&lt;a\" end=\"&lt;/a&gt;\" incstart=\"1\" incend=\"1\" "
                            "getlink=\"1\">") +
                    c.contains + "</rule>",
                std::string("<a href=\"/job/1\">") + c.linkText + "</a>");
        EXPECT_EQ(f.host.results.size(), c.reported ? 1u : 0u);
    }
}

TEST(ParsePage, FailedFilterEndsAFieldRuleButOnlySkipsALink) {
    ParseFixture f;
    const std::string page = "<a href=\"/1\">Sponsored</a><a href=\"/2\">Nurse</a>";
    f.Parse(R"(<rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1">
                 <contains what="Sponsored" required="0"/>
               </rule>
               <dummy start="&lt;a" end="&lt;/a&gt;">
                 <contains what="Sponsored" required="0"/>
                 <rule start="&lt;a" end="&gt;" incstart="1" incend="1" getlink="1"/>
               </dummy>)",
            page);
    // The link rule skips the sponsored link; the dummy ends at its first piece, so its
    // nested rule never runs.
    EXPECT_THAT(f.host.Texts(), ElementsAre("Nurse"));
}

TEST(ParsePage, ReplacementsAndRemovalsWorkOnThePiece) {
    ParseFixture f("nurse", 0);
    const std::string page = "<a href=\"/1\">Job for KEYWORD<del>old</del> now</a>";
    f.Parse(R"(<rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1">
                 <replace what="KEYWORD" with="x" alias="__keyword"/>
                 <replace whatalias="__keyword" what="unused" with="Nurse"/>
                 <remove start="&lt;del&gt;" end="&lt;/del&gt;" incstart="1" incend="1"/>
               </rule>)",
            page);
    EXPECT_THAT(f.host.Texts(), ElementsAre("Job for Nurse now"));
}

TEST(ParsePage, FirstResultOncePerEngineOverSeveralPages) {
    ParseFixture f;
    const std::string parsing =
        R"(<rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>)";
    f.Parse(parsing, OfferList(2));
    f.Parse(parsing, OfferList(2, 3));
    f.Parse(parsing, ""); // a page that failed to load still has its first rule applied
    EXPECT_EQ(f.host.firstResults, 1);
    EXPECT_EQ(f.host.results.size(), 4u);
    EXPECT_EQ(f.host.parsedTexts.size(), 3u);
}

TEST(ParsePage, FollowRulesQueueLinksInsteadOfReportingThem) {
    ParseFixture f;
    const std::string page = "<a href='detail.asp?id=1&amp;s=2'>Detail</a>"
                             "<a href='detail.asp?id=1&amp;s=2'>Again</a>"
                             "<a href='DETAIL.asp?id=1&amp;s=2'>Other case</a>"
                             "<a href='/seen.html'>Seen</a>";
    f.engine.State().AddFetched("http://site.example/seen.html");
    f.Parse(R"(<rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"
                     follow="1"/>)",
            page);
    EXPECT_TRUE(f.host.results.empty());
    ASSERT_EQ(f.engine.State().QueueSize(), 2u);
    const _tagUrlInfo& first = f.engine.State().QueuedAt(0);
    EXPECT_EQ(first.url, "http://site.example/search/detail.asp?id=1&s=2");
    EXPECT_EQ(first.query, "/search/detail.asp?id=1&s=2");
    EXPECT_EQ(first.method, kMethodGet);
    // A link differing only in case is another address.
    EXPECT_EQ(f.engine.State().QueuedAt(1).url, "http://site.example/search/DETAIL.asp?id=1&s=2");
}

TEST(ParsePage, QueryLinkResultsPointAtTheQuery) {
    ParseFixture f("nurse manager", 1);
    f.Parse(R"(<rule querylink_result="1"/>)", "",
            "http://site.example/search?q=nurse+manager&page=1");
    EXPECT_THAT(f.host.Texts(), ElementsAre("Site for nurse manager", "Site for nurse",
                                            "Site for manager", "Site for nurse and manager"));
    EXPECT_THAT(f.host.Hrefs(), ElementsAre("http://site.example/search?q=nurse+manager&page=1",
                                            "http://site.example/search?q=nurse&page=1",
                                            "http://site.example/search?q=manager&page=1",
                                            "http://site.example/search?q=nurse+manager&page=1"));
    EXPECT_EQ(f.engine.State().acceptedCount, 3u); // the pair is not counted

    ParseFixture all("nurse manager", 0);
    all.Parse(R"(<rule querylink_result="1"/>)", "", "http://site.example/search?q=nurse+manager");
    EXPECT_THAT(all.host.Texts(), ElementsAre("Site for nurse manager"));

    // Blanks in a row leave no empty keyword to link to.
    ParseFixture spaced("nurse   manager", 1);
    spaced.Parse(R"(<rule querylink_result="1"/>)", "",
                 "http://site.example/search?q=nurse++manager");
    EXPECT_THAT(spaced.host.Texts(), ElementsAre("Site for nurse  manager", "Site for nurse",
                                                 "Site for manager", "Site for nurse and manager"));

    // A url that was not fetched has no address: no link at all, pairs included.
    ParseFixture none("nurse manager", 1);
    none.Parse(R"(<rule querylink_result="1"/>)", "", "");
    EXPECT_TRUE(none.host.results.empty());
}

TEST(ParsePage, StoppedEngineParsesNothingButTellsThePageIsDone) {
    ParseFixture f;
    f.engine.Stop();
    f.Parse(R"(<rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>)",
            OfferList(3));
    EXPECT_TRUE(f.host.results.empty());
    EXPECT_EQ(f.host.firstResults, 0);
    EXPECT_EQ(f.host.parsedTexts.size(), 1u);
}

TEST(ParsePage, ContextsBalanceTheirCriteriaReferences) {
    ParseFixture f;
    f.Parse(R"(<dummy start="&lt;ul&gt;" end="&lt;/ul&gt;">
                 <rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>
               </dummy>)",
            OfferList(3));
    EXPECT_EQ(f.host.results.size(), 3u);
    EXPECT_EQ(f.criteria.refs.load(), 2); // the creator's and the engine's
}

} // namespace
} // namespace kestrix::test
