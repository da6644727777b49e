#include "EngineTestSupport.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace kestrix::test {
namespace {

using ::testing::ElementsAre;

std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(KESTRIX_SOURCE_DIR) + "/tests/fixtures/engine/" + name,
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

struct FixtureRun {
    FixtureRun(const std::string& name, const std::string& requestKey, std::string keyword)
        : criteria(std::move(keyword), 0)
        , engine(host) {
        sites = std::make_unique<CSiteDocument>(LoadSites(ReadFixture(name + ".xml")));
        const CSiteWebsite website = sites->Websites().front();
        engine.State().SetCriteria(&criteria);
        engine.State().websiteLink = website.Link();
        host.pages[requestKey] = {kReadComplete, ReadFixture(name + ".html"), "", ""};
        engine.ProcessWebsite(website);
    }

    FakeSearchInfo criteria;
    RecordingHost host;
    CSiteEngine engine;
    std::unique_ptr<CSiteDocument> sites;
};

TEST(FixturePages, BoardListGroupsOffersAndSkipsSponsoredOnes) {
    FixtureRun run("board_list", "http://board.example/jobs/search.asp?q=nurse", "nurse");
    const auto& results = run.host.results;
    ASSERT_EQ(results.size(), 36u); // 40 offers, 4 of them sponsored
    const _tagSearchResult& first = results.front().result;
    EXPECT_EQ(first.text, "Registered Nurse 1");
    EXPECT_EQ(first.href, "http://board.example/jobs/view.asp?id=1001&amp;src=list");
    EXPECT_EQ(first.location, "Rivertown");
    EXPECT_EQ(first.state, "TX");
    EXPECT_EQ(first.company, "Northwind Health");
    EXPECT_EQ(first.descr, "Caring for patients on a busy ward &amp; supporting the team. ");
    EXPECT_EQ(results.front().ruleName, "rule");
    EXPECT_EQ(results.back().result.text, "Registered Nurse 40");
    for (const RecordingHost::Result& result : results) {
        EXPECT_EQ(result.result.text.find("Sponsored"), std::string::npos);
    }
    // The page was read as Windows-1252, as it declares; the paging link was followed.
    ASSERT_FALSE(run.host.parsedTexts.empty());
    EXPECT_NE(run.host.parsedTexts[0].find("Jobs for nurse \xE2\x80\x93 Board"), std::string::npos);
    EXPECT_EQ(run.host.parsedTexts[0].find('\r'), std::string::npos);
    EXPECT_THAT(run.host.readingUrls,
                ElementsAre("http://board.example/jobs/search.asp?q=nurse",
                            "http://board.example/jobs/search.asp?q=nurse&page=2"));
}

TEST(FixturePages, BoardListKeywordFilterKeepsMatchingTitles) {
    FixtureRun run("board_list", "http://board.example/jobs/search.asp?q=manager", "manager");
    EXPECT_EQ(run.host.results.size(), 12u);
    for (const RecordingHost::Result& result : run.host.results) {
        EXPECT_EQ(result.result.text.rfind("Nurse Manager ", 0), 0u) << result.result.text;
    }
}

TEST(FixturePages, TableRowsNestedLinksOfAPostedSearch) {
    FixtureRun run("table_rows", "http://tables.example/cgi/search.cfmkw=nurse", "nurse");
    const auto& results = run.host.results;
    ASSERT_EQ(results.size(), 25u);
    EXPECT_EQ(results[0].result.text, "Staff Nurse & Carer #1");
    EXPECT_EQ(results[0].result.href, "http://tables.example/cgi/detail.cfm?JobID=0001");
    EXPECT_EQ(results[24].result.href, "http://tables.example/cgi/detail.cfm?JobID=0025");
    EXPECT_EQ(run.host.firstResults, 1);
}

} // namespace
} // namespace kestrix::test
