#include "EngineTestSupport.h"
#include "core/engine/CMapAnnouncements.h"
#include "core/http/CUrlReaderKestrix.h"
#include "tests/support/TempDir.h"

#include <deque>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix::test {
namespace {

using ::testing::ElementsAre;

ScriptedPage Page(std::string body, std::string finalUrl = "", std::string contentType = "") {
    return ScriptedPage{kReadComplete, std::move(body), std::move(finalUrl),
                        std::move(contentType)};
}

std::string Links(int first, int count, const std::string& prefix = "/job/") {
    std::string page;
    for (int i = first; i < first + count; ++i) {
        page += "<a href=\"" + prefix + std::to_string(i) + "\">Job " + std::to_string(i) + "</a>";
    }
    return page;
}

constexpr const char* kLinkRule =
    R"(<rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>)";

std::string Site(const std::string& urls, const std::string& maps = "") {
    return "<kestrixweb><website link=\"http://site.example/\" friendlyname=\"Site\">" + urls +
           maps + "</website></kestrixweb>";
}

struct EngineFixture {
    explicit EngineFixture(std::string keyword = "nurse manager", LONG type = 0)
        : criteria(std::move(keyword), type)
        , engine(host) {
        engine.State().SetCriteria(&criteria);
        engine.State().websiteLink = "http://site.example/";
    }
    void Run(const std::string& text) {
        sites = std::make_unique<CSiteDocument>(LoadSites(text));
        const std::optional<CSiteWebsite> website = sites->FindWebsite("http://site.example/");
        ASSERT_TRUE(website.has_value());
        engine.ProcessWebsite(*website);
    }
    std::vector<std::string> Fetched() const {
        std::vector<std::string> urls;
        for (const _tagUrlInfo& request : host.parsedRequests) {
            urls.push_back(request.url);
        }
        return urls;
    }

    FakeSearchInfo criteria;
    RecordingHost host;
    CSiteEngine engine;
    std::unique_ptr<CSiteDocument> sites;
};

TEST(ProcessWebsite, AnyWordSearchFetchesTheWholeKeywordThenEachWord) {
    EngineFixture f("nurse manager", 1);
    const std::string base = "http://site.example/s?q=";
    f.host.pages[base + "nurse+manager"] = Page(Links(1, 2));
    f.host.pages[base + "nurse"] = Page(Links(2, 2));
    f.host.pages[base + "manager"] = Page(Links(4, 1));
    f.Run(Site(std::string(R"(<url link="http://site.example/s" method="GET">
        <aliases><alias name="__keyword"><replace what=" " with="+"/></alias></aliases>
        <parameters><param name="q" alias="__keyword"/></parameters>
        <parsing>)") +
               kLinkRule + "</parsing></url>"));
    EXPECT_THAT(f.host.readingUrls,
                ElementsAre(base + "nurse+manager", base + "nurse", base + "manager"));
    EXPECT_THAT(f.host.Texts(), ElementsAre("Job 1", "Job 2", "Job 3", "Job 4"));
    EXPECT_EQ(f.host.lastUserAgent, CUrlReaderKestrix::GetUserAgent(true));
    EXPECT_EQ(f.criteria.refs.load(), 2);
}

TEST(ProcessWebsite, PagingGoesOnWhilePagesBringNewResults) {
    const std::string paging = std::string(R"(<url link="http://site.example/s" method="GET">
        <parameters><param name="page" value="p" paging="1" loopstart="1" loopstep="0"
                           loopend="4"/></parameters><parsing>)") +
                               kLinkRule + "</parsing></url>";
    const std::string base = "http://site.example/s?page=";
    {
        EngineFixture f;
        f.host.pages[base + "p1"] = Page(Links(1, 2));
        f.host.pages[base + "p2"] = Page(Links(3, 2));
        f.host.pages[base + "p3"] = Page(Links(5, 2));
        f.host.pages[base + "p"] = Page(Links(7, 2));
        f.Run(Site(paging));
        EXPECT_THAT(f.Fetched(), ElementsAre(base + "p1", base + "p2", base + "p3", base + "p"));
        EXPECT_EQ(f.host.results.size(), 8u);
    }
    {
        // A page whose links were all seen ends paging.
        EngineFixture f;
        f.host.pages[base + "p1"] = Page(Links(1, 2));
        f.host.pages[base + "p2"] = Page(Links(1, 2));
        f.host.pages[base + "p3"] = Page(Links(5, 2));
        f.Run(Site(paging));
        EXPECT_THAT(f.Fetched(), ElementsAre(base + "p1", base + "p2"));
    }
    {
        // So does a page that failed.
        EngineFixture f;
        f.host.pages[base + "p1"] = Page(Links(1, 2));
        f.Run(Site(paging));
        EXPECT_THAT(f.host.readingUrls, ElementsAre(base + "p1", base + "p2"));
        ASSERT_EQ(f.host.parsedRequests.size(), 2u);
        EXPECT_EQ(f.host.parsedRequests[1].readStatus, kReadNotAvailable);
    }
}

TEST(ProcessWebsite, PagingEndsOnceTheResultCapIsReached) {
    EngineFixture f;
    const std::string base = "http://site.example/s?page=";
    for (int page = 0; page < 5; ++page) {
        f.host.pages[base + std::to_string(page)] = Page(Links(page * 300, 300));
    }
    f.Run(Site(std::string(R"(<url link="http://site.example/s" method="GET">
        <parameters><param name="page" paging="1" loopend="5"/></parameters><parsing>)") +
               kLinkRule + "</parsing></url>"));
    EXPECT_THAT(f.Fetched(), ElementsAre(base + "0", base + "1"));
    EXPECT_EQ(f.host.results.size(), 500u);
}

TEST(ProcessWebsite, FollowedLinksAreFetchedAfterTheQueuedRequests) {
    EngineFixture f("nurse manager", 1);
    const std::string base = "http://site.example/s?q=";
    const std::string follow =
        R"(<rule start="&lt;i&gt;" end="&lt;/i&gt;" getlink="1" follow="1"/>)";
    f.host.pages[base + "nurse+manager"] =
        Page("<i><a href='/d?a=1&amp;b=2'>D</a></i><i><a href='/e'>E</a></i>");
    f.host.pages[base + "nurse"] = Page("<i><a href='/e'>E again</a></i>");
    f.host.pages["http://site.example/d?a=1&b=2"] = Page("<li>" + Links(1, 1) + "</li>");
    f.host.pages["http://site.example/e"] = Page("<li>" + Links(2, 1) + "</li>");
    f.Run(Site(std::string(R"(<url link="http://site.example/s" method="GET">
        <aliases><alias name="__keyword"><replace what=" " with="+"/></alias></aliases>
        <parameters><param name="q" alias="__keyword"/></parameters>
        <parsing>)") +
               follow +
               R"(<rule start="&lt;li&gt;" end="&lt;/li&gt;" getlink="1"/></parsing></url>)"));
    EXPECT_THAT(f.host.readingUrls,
                ElementsAre(base + "nurse+manager", base + "nurse", base + "manager",
                            "http://site.example/d?a=1&b=2", "http://site.example/e"));
    // The followed pages' own links are results; the followed links themselves are not.
    EXPECT_THAT(f.host.Texts(), ElementsAre("Job 1", "Job 2"));
}

TEST(ProcessWebsite, PageTextIsUtf8WithoutLineBreaksOrTabs) {
    EngineFixture f;
    f.host.pages["http://site.example/s"] = {kReadComplete, "<a href=\"/1\">\r\nCaf\xE9\tBar\n</a>",
                                             "", "text/html; charset=windows-1252"};
    f.Run(Site(std::string(R"(<url link="http://site.example/s" method="GET"><parsing>)") +
               kLinkRule + "</parsing></url>"));
    ASSERT_EQ(f.host.parsedTexts.size(), 1u);
    EXPECT_EQ(f.host.parsedTexts[0], "<a href=\"/1\">Caf\xC3\xA9"
                                     "Bar</a>");
    // The page as received travels with the text, for the records made from it.
    ASSERT_TRUE(f.host.parsedPages[0]);
    EXPECT_EQ(*f.host.parsedPages[0], "<a href=\"/1\">\r\nCaf\xE9\tBar\n</a>");
    EXPECT_THAT(f.host.Texts(), ElementsAre("Caf\xC3\xA9"
                                            "Bar"));
}

TEST(ProcessWebsite, RequestsThatAreNotSent) {
    struct Case {
        const char* name;
        const char* url;
        std::size_t requests; // nourlread is not split by word either
    };
    const Case cases[] = {
        {"nourlread", R"(<url link="http://site.example/s" method="GET" nourlread="1">)", 1},
        {"PUT", R"(<url link="http://site.example/s" method="PUT">)", 3},
        {"no method", R"(<url link="http://site.example/s">)", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f("nurse manager", 1);
        std::vector<std::string> fetched;
        f.host.onFetch = [&](const std::string& url) {
            fetched.push_back(url);
        };
        f.host.pages["http://site.example/s"] = Page(Links(1, 3));
        f.Run(Site(std::string(c.url) + "<parsing><rule querylink_result=\"1\"/>" + kLinkRule +
                   "</parsing></url>"));
        EXPECT_TRUE(fetched.empty());
        EXPECT_EQ(f.host.readingUrls.size(), c.requests);
        ASSERT_EQ(f.host.parsedRequests.size(), c.requests);
        EXPECT_EQ(f.host.parsedRequests[0].url, "");
        EXPECT_EQ(f.host.parsedRequests[0].rootUrl, "");
        EXPECT_EQ(f.host.parsedRequests[0].readStatus, kReadFailed);
        EXPECT_TRUE(f.host.results.empty());
        EXPECT_EQ(f.host.firstResults, 1);
    }
}

TEST(ProcessWebsite, PostSendsTheBuiltBody) {
    EngineFixture f;
    f.host.pages["http://site.example/sa=1&b=nurse+manager"] =
        Page(Links(1, 1), "http://site.example/list");
    f.Run(Site(std::string(R"(<url link="http://site.example/s" method="POST">
        <aliases><alias name="__keyword"><replace what=" " with="+"/></alias></aliases>
        <parameters><param name="a" value="1"/><param name="b" alias="__keyword"/></parameters>
        <parsing>)") +
               kLinkRule + "</parsing></url>"));
    ASSERT_EQ(f.host.parsedRequests.size(), 1u);
    EXPECT_EQ(f.host.parsedRequests[0].url, "http://site.example/list");
    EXPECT_EQ(f.host.parsedRequests[0].postData, "a=1&b=nurse+manager");
    EXPECT_EQ(f.host.parsedRequests[0].readStatus, kReadComplete);
    // Both the address sent and the final one count as fetched, each with the body.
    for (const char* fetched : {"http://site.example/sa=1&b=nurse+manager",
                                "http://site.example/lista=1&b=nurse+manager"}) {
        EXPECT_TRUE(f.engine.State().IsFetchedOrQueued(fetched)) << fetched;
    }
    EXPECT_FALSE(f.engine.State().IsFetchedOrQueued("http://site.example/list"));
}

TEST(ProcessWebsite, StoppedEngineFetchesNothingMore) {
    EngineFixture f("nurse manager", 1);
    const std::string base = "http://site.example/s?q=";
    f.host.pages[base + "nurse+manager"] = Page(Links(1, 2));
    f.host.onFetch = [&](const std::string&) {
        f.engine.Stop();
    };
    f.Run(Site(std::string(R"(<url link="http://site.example/s" method="GET">
        <aliases><alias name="__keyword"><replace what=" " with="+"/></alias></aliases>
        <parameters><param name="q" alias="__keyword"/></parameters><parsing>)") +
               kLinkRule + "</parsing></url>" +
               "<url link=\"http://site.example/other\" method=\"GET\"/>"));
    // The page being read when the stop came is not parsed; the per-word requests and
    // the second url are dropped without a word.
    EXPECT_THAT(f.host.readingUrls, ElementsAre(base + "nurse+manager"));
    EXPECT_EQ(f.host.parsedRequests.size(), 1u);
    EXPECT_TRUE(f.host.results.empty());
}

TEST(ProcessWebsite, MapsAnnounceTargetsThatAreNotSelected) {
    TempDir folder;
    folder.write("Sites/deep/Other.XML", "<kestrixweb/>");
    EngineFixture f;
    f.engine.State().sitesFolder = (folder.path() / "Sites").string();
    f.host.selected = {"http://selected.example/"};
    f.Run(Site("", R"(<map link="http://selected.example/"/>
                      <map link="http://target.example/" file="other.xml"/>
                      <map link="http://nowhere.example/"/>
                      <map link="http://outside.example/" file="../outside.xml"/>)"));
    ASSERT_EQ(f.host.found.size(), 3u);
    EXPECT_EQ(f.host.found[0].siteFile, (folder.path() / "Sites/deep/Other.XML").string());
    EXPECT_EQ(f.host.found[0].link, "http://target.example/");
    EXPECT_EQ(f.host.found[0].name, "Site");
    EXPECT_TRUE(f.host.found[0].mapped);
    // No file of that name: the site database holds the target.
    EXPECT_EQ(f.host.found[1].siteFile, "");
    EXPECT_EQ(f.host.found[1].link, "http://nowhere.example/");
    // A name that is a path is no name.
    EXPECT_EQ(f.host.found[2].siteFile, "");
}

TEST(ProcessWebsite, MapsPointingAtEachOtherAnnounceEachTargetOnce) {
    // Only A is selected; A maps to B, B to C and C back to B. The controller queues a
    // request for every announcement; here each runs at once.
    const std::string database = R"(<kestrixweb>
        <website link="http://a.example/" friendlyname="A"><map link="http://b.example/"/></website>
        <website link="http://b.example/" friendlyname="B"><map link="http://c.example/"/></website>
        <website link="http://c.example/" friendlyname="C"><map link="http://b.example/"/></website>
      </kestrixweb>)";
    const CSiteDocument sites = LoadSites(database);
    auto announced = std::make_shared<CMapAnnouncements>();
    FakeSearchInfo criteria("nurse", 0);
    std::deque<std::string> toRun{"http://a.example/"};
    std::vector<std::string> runs;
    while (!toRun.empty() && runs.size() < 20) {
        RecordingHost host;
        host.selected = {"http://a.example/"};
        CSiteEngine engine(host);
        engine.State().SetCriteria(&criteria);
        engine.State().announcedMaps = announced;
        engine.State().websiteLink = toRun.front();
        runs.push_back(toRun.front());
        toRun.pop_front();
        engine.ProcessWebsite(*sites.FindWebsite(engine.State().websiteLink));
        for (const RecordingHost::Found& found : host.found) {
            toRun.push_back(found.link);
        }
    }
    EXPECT_THAT(runs, ElementsAre("http://a.example/", "http://b.example/", "http://c.example/"));
}

TEST(ProcessWebsite, EnginesOnSeveralThreadsShareOneSiteDatabase) {
    // One read-only document for all: each engine runs a website of it, looks its maps
    // up in it and clones from it, at the same time as the others.
    constexpr int kSites = 8;
    std::string text = "<kestrixweb>";
    for (int i = 0; i < kSites; ++i) {
        const std::string n = std::to_string(i);
        text += "<website link=\"http://s" + n + ".example/\" friendlyname=\"S" + n +
                "\"><url link=\"http://s" + n +
                ".example/q\" method=\"GET\"><aliases><alias name=\"__state\" newurl=\"1\" "
                "delimiter=\"|\"><replace what=\"Texas\" with=\"TX\"/></alias></aliases>"
                "<parameters><param name=\"st\" alias=\"__state\"/></parameters></url>"
                "<url link=\"http://s" +
                n + ".example/list\" method=\"GET\"><parsing>" + kLinkRule +
                "</parsing></url><map link=\"http://s" + std::to_string((i + 1) % kSites) +
                ".example/\"/></website>";
    }
    text += "</kestrixweb>";
    const auto database = std::make_shared<const CSiteDocument>(LoadSites(text));
    const std::string before = database->Document().xml();
    TempDir folder;

    std::vector<std::unique_ptr<RecordingHost>> hosts;
    for (int i = 0; i < kSites; ++i) {
        hosts.push_back(std::make_unique<RecordingHost>());
        hosts.back()->pages["http://s" + std::to_string(i) + ".example/list"] =
            Page(Links(i * 10, 5));
        hosts.back()->selected = {"http://s0.example/"};
    }
    FakeSearchInfo criteria("nurse", 0);
    criteria.states = "Texas";
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kSites; ++i) {
            threads.emplace_back([&, i] {
                CSiteEngine engine(*hosts[static_cast<std::size_t>(i)]);
                engine.State().SetCriteria(&criteria);
                engine.State().siteDatabase = database;
                engine.State().sitesFolder = (folder.path() / "Sites").string();
                engine.State().websiteLink = "http://s" + std::to_string(i) + ".example/";
                engine.ProcessWebsite(*database->FindWebsite(engine.State().websiteLink));
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    std::set<std::string> clones;
    for (int i = 0; i < kSites; ++i) {
        const RecordingHost& host = *hosts[static_cast<std::size_t>(i)];
        ASSERT_EQ(host.results.size(), 5u) << i;
        EXPECT_EQ(host.results[0].result.text, "Job " + std::to_string(i * 10));
        // The site mapping to s0 files its results under the selected s0 as well.
        if (i == kSites - 1) {
            EXPECT_THAT(host.parsedRequests[0].mapSiteNames, ElementsAre("S0"));
        }
        ASSERT_EQ(host.found.size(), i == kSites - 1 ? 1u : 2u) << i; // a clone, a map
        clones.insert(host.found[0].siteFile);
    }
    EXPECT_EQ(clones.size(), static_cast<std::size_t>(kSites));
    EXPECT_EQ(database->Document().xml(), before);
    EXPECT_EQ(criteria.refs.load(), 1);
}

TEST(ProcessWebsite, SharedDocumentIsLeftAsItWas) {
    TempDir folder;
    EngineFixture f;
    f.engine.State().sitesFolder = (folder.path() / "Sites").string();
    f.criteria.states = "California|Texas";
    const std::string text = Site(R"(<url link="http://site.example/s" method="GET">
        <aliases><alias name="__state" newurl="1" delimiter="|">
          <replace what="California" with="CA"/><replace what="Texas" with="TX"/></alias></aliases>
        <parameters><param name="st" alias="__state"/></parameters></url>)");
    f.Run(text);
    EXPECT_EQ(f.host.found.size(), 2u);
    EXPECT_TRUE(f.host.readingUrls.empty()); // the clones do the work
    // The cloning marks and values went into the engine's own copy only.
    EXPECT_EQ(f.sites->Document().xml(), LoadSites(text).Document().xml());
}

} // namespace
} // namespace kestrix::test
