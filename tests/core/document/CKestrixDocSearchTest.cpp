#include "core/pool/IThreadPoolConfig.h"
#include "core/search/CSearchContext.h"
#include "core/search/CSearchThreadPool.h"
#include "tests/core/document/DocTestSupport.h"
#include "tests/support/LoopbackServer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

class DocSearchTest : public ::testing::TestWithParam<bool> {
protected:
    DocSearchTest()
        : f(GetParam()) {}
    std::string Sites() const { return GetConfigData().GetSiteFolder(); }
    win::HWND Window() { return f.Doc().GetTimerWindow(); }

    DocFixture f;
};

std::string FamilyName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "NT" : "Win9x";
}

TEST_P(DocSearchTest, SearchPoolHasTheFamilysThreadCount) {
    IThreadPool* pool = f.Doc().GetSearchThreadPool()->GetPool();
    ASSERT_NE(pool, nullptr);
    IThreadPoolConfig* config = nullptr;
    ASSERT_EQ(pool->QueryInterface(IThreadPoolConfig::iid, reinterpret_cast<void**>(&config)),
              S_OK);
    int threads = 0;
    config->GetSize(&threads);
    EXPECT_EQ(threads, GetParam() ? 7 : 4);
}

// No website is selected: only the site sources run. The walk takes files whose
// extension is "xml" in any case, and skips every folder named SearchWork.
TEST_P(DocSearchTest, WithoutSelectedWebsitesOnlyTheSourcesRunAndTheSearchEndsOnce) {
    LoopbackServer server;
    f.SetDatabase(DocFixture::Website("one", server.baseUrl()) +
                  DocFixture::Website("two", server.baseUrl()));
    f.WriteSiteFile("a.xml", "");
    f.WriteSiteFile("B.XML", "");
    f.WriteSiteFile("sub/c.xml", "");
    f.WriteSiteFile("notes.txt", "");
    f.WriteSiteFile("SearchWork/d.xml", "");
    f.WriteSiteFile("sub/searchwork/e.xml", "");

    ASSERT_TRUE(f.RunSearch());
    PumpFor(200ms);

    EXPECT_EQ(f.listener->finished.load(), 1);
    EXPECT_EQ(f.Doc().GetTotal(), 4);
    EXPECT_EQ(f.Doc().GetFinished(), 4);
    EXPECT_EQ(f.Doc().GetStarted(), 4);
    EXPECT_EQ(f.Doc().GetOutstanding(), 0);
    EXPECT_EQ(Sorted(f.results.QueuedFiles()),
              Sorted({"", Sites() + "B.XML", Sites() + "a.xml", Sites() + "sub/c.xml"}));
    EXPECT_TRUE(f.results.QueuedLinks().empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(f.Doc().IsSearching());
}

// Three selected websites of the database: one listing request, then one per website;
// four starts and four ends reach the document.
TEST_P(DocSearchTest, EachSelectedWebsiteGetsARequestOfItsOwn) {
    LoopbackServer server;
    f.SetDatabase(
        DocFixture::Website("w1", server.baseUrl()) + DocFixture::Website("w2", server.baseUrl()) +
        DocFixture::Website("w3", server.baseUrl()) + DocFixture::Website("w4", server.baseUrl()));
    f.WriteCategories(
        {R"(name="w1 site" url="w1" selected="1")", R"(name="w2 site" url="w2" selected="1")",
         R"(name="w3 site" url="w3" selected="1")", R"(name="w4 site" url="w4" selected="0")"});

    ASSERT_TRUE(f.RunSearch());

    EXPECT_EQ(Sorted(f.results.QueuedLinks()), Sorted({"w1", "w2", "w3"}));
    EXPECT_EQ(f.Doc().GetTotal(), 4);
    EXPECT_EQ(f.listener->siteStarted.load(), 4);
    EXPECT_EQ(f.listener->siteFinished.load(), 4);
    EXPECT_EQ(f.listener->mostFinished.load(), 4);
    EXPECT_EQ(f.listener->finished.load(), 1);
    EXPECT_EQ(server.requests().size(), 3u);
}

// What the categories file says, entry by entry; a mapped website runs whatever it says.
TEST_P(DocSearchTest, SelectionDecidesWhichWebsitesRun) {
    LoopbackServer server;
    f.SetDatabase(DocFixture::Website("selected", server.baseUrl(), R"(<map link="target"/>)") +
                  DocFixture::Website("excluded", server.baseUrl()) +
                  DocFixture::Website("excludedTwo", server.baseUrl()) +
                  DocFixture::Website("excludedZero", server.baseUrl()) +
                  DocFixture::Website("unticked", server.baseUrl()) +
                  DocFixture::Website("", server.baseUrl()) +
                  DocFixture::Website("target", server.baseUrl()));
    f.WriteCategories({R"(name="a" url="selected" selected="1")",
                       R"(name="b" url="excluded" selected="1" exclude="1")",
                       R"(name="c" url="excludedTwo" selected="1" exclude="2")",
                       R"(name="d" url="excludedZero" selected="1" exclude="0")",
                       R"(name="e" url="unticked" selected="0")", R"(name="f" selected="1")"});

    ASSERT_TRUE(f.RunSearch());

    EXPECT_EQ(Sorted(f.results.QueuedLinks()), Sorted({"selected", "excludedZero", "target"}));
    EXPECT_EQ(f.listener->finished.load(), 1);
}

// A stopped search whose request hangs is ended by the forced end, with the search's
// own criteria; the time-out is cancelled, and the request's late end changes nothing.
TEST_P(DocSearchTest, StopWithAHangingRequestEndsByTheForcedEnd) {
    f.WriteSiteFile("hang.xml", "");
    f.results.HangFilesEndingWith("hang.xml");
    ASSERT_TRUE(f.Doc().OnStartSearch());
    ASSERT_TRUE(f.results.WaitForHanging(1));
    ASSERT_TRUE(PumpUntil([&] { return f.Doc().GetOutstanding() == 1; }));
    EXPECT_TRUE(f.Doc().IsSearching());

    const auto stoppedAt = std::chrono::steady_clock::now();
    f.Doc().StopSearch();
    EXPECT_TRUE(f.Doc().IsStopRequested());
    PumpFor(200ms);
    // Only meaningful while the forced end cannot be due yet (a busy machine may have
    // held this thread back).
    if (std::chrono::steady_clock::now() - stoppedAt < 450ms) {
        EXPECT_EQ(f.listener->finished.load(), 0) << "ended before the forced end";
    }
    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 1; }, 3s));

    EXPECT_EQ(f.listener->finishedWith.load(), f.listener->startedWith.load());
    EXPECT_FALSE(win::KillTimer(Window(), CKestrixDoc::kTimerSearchTimeout))
        << "the time-out is still armed";
    EXPECT_FALSE(f.Doc().IsSearching());

    f.results.Release();
    PumpUntil([&] { return f.Doc().GetFinished() == 2; });
    PumpFor(100ms);
    EXPECT_EQ(f.listener->finished.load(), 1);
}

// Stopped before the worker queued anything: nothing is queued, and the search ends as
// soon as the worker lets go.
TEST_P(DocSearchTest, AStopBeforeQueuingQueuesNothing) {
    f.WriteSiteFile("a.xml", "");
    ASSERT_TRUE(f.Doc().OnStartSearch());
    f.Doc().StopSearch();
    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 1; }, 5s));
    EXPECT_TRUE(f.results.Queued().empty());
    EXPECT_EQ(f.Doc().GetTotal(), 0);
    PumpFor(700ms);
    EXPECT_EQ(f.listener->finished.load(), 1);
}

TEST_P(DocSearchTest, TheTimeOutStopsTheSearch) {
    f.WriteSiteFile("hang.xml", "");
    f.results.HangFilesEndingWith("hang.xml");
    ASSERT_TRUE(f.Doc().OnStartSearch());
    PumpFor(50ms); // the window starts its timers on its own thread
    EXPECT_TRUE(win::KillTimer(Window(), CKestrixDoc::kTimerSearchTimeout)) << "not armed";
    ASSERT_TRUE(f.results.WaitForHanging(1));

    f.Doc().OnTimer(CKestrixDoc::kTimerSearchTimeout);

    EXPECT_EQ(f.listener->stops.load(), 1);
    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 1; }, 3s));
}

// A request of a search that was ended by force finishes while the next search runs:
// it is not counted in the new search and does not end it.
TEST_P(DocSearchTest, ALateRequestOfThePreviousSearchIsIgnored) {
    f.WriteSiteFile("hang.xml", "");
    f.results.HangFilesEndingWith("hang.xml");
    ASSERT_TRUE(f.Doc().OnStartSearch());
    ASSERT_TRUE(f.results.WaitForHanging(1));
    f.Doc().StopSearch();
    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 1; }, 3s));
    const std::uint32_t first = f.Doc().GetSearchGeneration();

    std::filesystem::remove(f.root.path() / "Config/Sites/hang.xml");
    f.WriteSiteFile("other.xml", "");
    ASSERT_TRUE(f.Doc().OnStartSearch());
    EXPECT_NE(f.Doc().GetSearchGeneration(), first);
    const int siteFinishedBefore = f.listener->siteFinished.load();
    // The straggler ends while the new search's worker still holds it open.
    f.results.Release();
    PumpFor(100ms);
    EXPECT_EQ(f.listener->finished.load(), 1);
    EXPECT_EQ(f.listener->siteFinished.load(), siteFinishedBefore);

    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 2; }));
    EXPECT_EQ(f.Doc().GetTotal(), 2);
    EXPECT_EQ(f.Doc().GetFinished(), 2);
    PumpFor(200ms);
    EXPECT_EQ(f.listener->finished.load(), 2);
}

// Many requests ending at once on every search thread: one end per search.
TEST_P(DocSearchTest, ManyRequestsEndingTogetherEndTheSearchOnce) {
    for (int i = 0; i < 40; ++i) {
        f.WriteSiteFile("site" + std::to_string(i) + ".xml", "");
    }
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(f.RunSearch());
        PumpFor(50ms);
        EXPECT_EQ(f.listener->finished.load(), round);
        EXPECT_EQ(f.Doc().GetTotal(), 41);
        EXPECT_EQ(f.Doc().GetFinished(), 41);
    }
}

// Requests ending on several threads race the forced end: still one end.
TEST_P(DocSearchTest, RequestsEndingDuringTheForcedEndEndTheSearchOnce) {
    f.WriteSiteFile("hang.xml", "");
    f.results.HangFilesEndingWith("hang.xml");
    ASSERT_TRUE(f.Doc().OnStartSearch());
    ASSERT_TRUE(f.results.WaitForHanging(1));
    std::shared_ptr<CSearchContext> search = f.Doc().GetCurrentSearch();
    ASSERT_TRUE(PumpUntil([&] { return search->outstanding.load() == 1; }));

    // Requests announced to the document as the pool would, then run on threads of
    // their own while the forced end comes.
    std::vector<CSearchRequest*> requests;
    for (int i = 0; i < 16; ++i) {
        auto* request = new CSearchRequest(Sites() + "missing" + std::to_string(i) + ".xml",
                                           search->GetCriteria(), "nothing", search);
        f.Doc().OnRequestQueued(nullptr, request);
        requests.push_back(request);
    }
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (CSearchRequest* request : requests) {
        threads.emplace_back([&go, request] {
            while (!go) {
                std::this_thread::yield();
            }
            request->Execute();
            request->Release();
        });
    }
    f.Doc().StopSearch();
    go = true;
    f.Doc().OnTimer(CKestrixDoc::kTimerForcedEnd);
    for (std::thread& thread : threads) {
        thread.join();
    }
    f.results.Release();
    PumpUntil([&] { return search->finished.load() == 18; });
    PumpFor(100ms);
    EXPECT_EQ(f.listener->finished.load(), 1);
}

TEST_P(DocSearchTest, NoSecondSearchWhileOneRuns) {
    f.WriteSiteFile("hang.xml", "");
    f.results.HangFilesEndingWith("hang.xml");
    EXPECT_TRUE(f.Doc().CanStartSearch());
    ASSERT_TRUE(f.Doc().OnStartSearch());
    ASSERT_TRUE(f.results.WaitForHanging(1));
    const std::uint32_t generation = f.Doc().GetSearchGeneration();

    EXPECT_FALSE(f.Doc().CanStartSearch());
    EXPECT_FALSE(f.Doc().OnStartSearch());
    EXPECT_EQ(f.Doc().GetSearchGeneration(), generation);
    EXPECT_FALSE(f.Doc().IsCommandEnabled(CKestrixDoc::kCmdStartSearch));
    EXPECT_TRUE(f.Doc().IsCommandEnabled(CKestrixDoc::kCmdStopSearch));
    IJobSearchInfo* info = reinterpret_cast<IJobSearchInfo*>(1);
    EXPECT_FALSE(f.Doc().CreateSearchInfo(&info));
    EXPECT_EQ(info, nullptr);

    f.Doc().OnCommand(CKestrixDoc::kCmdStopSearch);
    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 1; }, 3s));
    EXPECT_TRUE(f.Doc().CanStartSearch());
    ASSERT_TRUE(f.Doc().CreateSearchInfo(&info));
    std::string keyword;
    info->GetKeyword(&keyword);
    EXPECT_EQ(keyword, "nurse");
    info->Release();
}

TEST_P(DocSearchTest, IncompleteCriteriaCannotStartASearch) {
    f.listener->keyword.clear();
    EXPECT_FALSE(f.Doc().CanStartSearch());
    EXPECT_FALSE(f.Doc().IsCommandEnabled(CKestrixDoc::kCmdStartSearch));
    f.listener->keyword = "nurse";
    f.listener->sitesCount = 0;
    EXPECT_FALSE(f.Doc().CanStartSearch());
}

INSTANTIATE_TEST_SUITE_P(Families, DocSearchTest, ::testing::Bool(), FamilyName);

} // namespace
} // namespace kestrix::test
