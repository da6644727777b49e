#include "EngineTestSupport.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace kestrix::test {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr const char* kParameters = R"(
    <aliases><alias name="__keyword"><replace what=" " with="+"/></alias></aliases>
    <parameters><param name="a" value="1"/><param name="b" alias="__keyword"/></parameters>
    <parsing>
      <rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/>
    </parsing>)";

struct NetFixture {
    explicit NetFixture(LONG type = 0)
        : criteria("nurse manager", type)
        , engine(host) {
        host.useRealReader = true;
        engine.State().SetCriteria(&criteria);
        engine.State().websiteLink = "http://site.example/";
    }
    void Run(const std::string& url, const std::string& method) {
        sites = std::make_unique<CSiteDocument>(LoadSites(
            "<kestrixweb><website link=\"http://site.example/\" friendlyname=\"Site\">"
            "<url link=\"" +
            url + "\" method=\"" + method + "\">" + kParameters + "</url></website></kestrixweb>"));
        engine.ProcessWebsite(*sites->FindWebsite("http://site.example/"));
    }

    LoopbackServer server;
    FakeSearchInfo criteria;
    RecordingHost host;
    CSiteEngine engine;
    std::unique_ptr<CSiteDocument> sites;
};

TEST(ProcessWebsiteOverHttp, GetFollowsRedirectsAndResolvesLinksOnTheFinalPage) {
    NetFixture f;
    f.server.redirect("/search", "/jobs/list.html", 302);
    f.server.respond(
        "/jobs/list.html",
        {.body = "<a href=\"detail/1.html\">One</a>\r\n<a href=\"/two.html\">Two</a>"});
    f.Run(f.server.url("/search"), "GET");

    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/search?a=1&b=nurse+manager");
    ASSERT_EQ(f.host.parsedRequests.size(), 1u);
    const _tagUrlInfo& request = f.host.parsedRequests[0];
    EXPECT_EQ(request.readStatus, kReadComplete);
    EXPECT_EQ(request.url, f.server.url("/jobs/list.html"));
    EXPECT_EQ(request.rootUrl, f.server.baseUrl() + "/");
    EXPECT_THAT(f.host.Hrefs(),
                ElementsAre(f.server.url("/jobs/detail/1.html"), f.server.url("/two.html")));
}

TEST(ProcessWebsiteOverHttp, PostSendsTheFormBody) {
    NetFixture f;
    f.server.respond("/search", {.body = "<a href=\"/1.html\">One</a>"});
    f.Run(f.server.url("/search"), "POST");
    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/search");
    EXPECT_EQ(requests[0].body, "a=1&b=nurse+manager");
    EXPECT_EQ(requests[0].header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_THAT(f.host.Texts(), ElementsAre("One"));
}

TEST(ProcessWebsiteOverHttp, StopDuringAFetchAbortsItAndFetchesNothingMore) {
    NetFixture f(1); // three requests queued: the whole keyword and each word
    f.server.stall("/search");
    std::thread worker([&] { f.Run(f.server.url("/search"), "GET"); });
    ASSERT_TRUE(f.server.waitForRequests(1));
    f.engine.Stop();
    worker.join();
    EXPECT_EQ(f.server.requests().size(), 1u);
    ASSERT_EQ(f.host.parsedRequests.size(), 1u);
    EXPECT_EQ(f.host.parsedRequests[0].readStatus, kReadAborted);
    EXPECT_THAT(f.host.readingUrls, ElementsAre(f.server.url("/search?a=1&b=nurse+manager")));
}

TEST(ProcessWebsiteOverHttp, LinksThatLeadOnForeverEndAtTheFollowBudget) {
    NetFixture f;
    // "x/" resolves to a longer address on every page, so no address repeats.
    f.server.respondUnder("/s/", {.body = "<a href=\"x/\">More</a>"});
    f.server.respond("/other", {.body = "<a href=\"/job.html\">Job</a>"});
    f.sites = std::make_unique<CSiteDocument>(LoadSites(
        "<kestrixweb><website link=\"http://site.example/\" friendlyname=\"Site\">"
        "<url link=\"" +
        f.server.url("/s/") +
        "\" method=\"GET\"><parsing><rule start=\"&lt;a\" end=\"&lt;/a&gt;\" incstart=\"1\" "
        "incend=\"1\" getlink=\"1\" follow=\"1\"/></parsing></url>"
        "<url link=\"" +
        f.server.url("/other") + "\" method=\"GET\">" + kParameters +
        "</url></website></kestrixweb>"));

    auto run = std::async(std::launch::async, [&] {
        f.engine.ProcessWebsite(*f.sites->FindWebsite("http://site.example/"));
    });
    if (run.wait_for(60s) != std::future_status::ready) {
        f.engine.Stop();
        run.wait();
        FAIL() << "still following after " << f.server.requests().size() << " pages";
    }
    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 1 + CEngineState::kMaxFollowedPages + 1);
    EXPECT_EQ(
        requests[CEngineState::kMaxFollowedPages].path, "/s/" + [] {
            std::string deepest;
            for (std::uint32_t i = 0; i < CEngineState::kMaxFollowedPages; ++i) {
                deepest += "x/";
            }
            return deepest;
        }());
    // The budget is the url's own: the website's next url is still read.
    EXPECT_EQ(requests.back().path, "/other");
    EXPECT_THAT(f.host.Texts(), ElementsAre("Job"));
}

TEST(ProcessWebsiteOverHttp, UnreachableSiteIsNotAvailable) {
    NetFixture f;
    f.Run(f.server.refusingUrl("/search"), "GET");
    ASSERT_EQ(f.host.parsedRequests.size(), 1u);
    EXPECT_EQ(f.host.parsedRequests[0].readStatus, kReadNotAvailable);
    EXPECT_TRUE(f.host.results.empty());
}

} // namespace
} // namespace kestrix::test
