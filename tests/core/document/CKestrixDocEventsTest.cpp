#include "core/base/CKestrixException.h"
#include "core/search/CSearchContext.h"
#include "platform/xml/XmlDocument.h"
#include "tests/core/document/DocTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

class DocEventsTest : public ::testing::TestWithParam<bool> {
protected:
    DocEventsTest()
        : f(GetParam()) {}
    std::string Sites() const { return GetConfigData().GetSiteFolder(); }
    // Starts a search that stays open on a hanging request.
    void StartHangingSearch() {
        f.WriteSiteFile("hang.xml", "");
        f.results.HangFilesEndingWith("hang.xml");
        ASSERT_TRUE(f.Doc().OnStartSearch());
        ASSERT_TRUE(f.results.WaitForHanging(1));
    }

    DocFixture f;
};

TEST_P(DocEventsTest, SearchDoneComesOnceAfterTheResultsAreComplete) {
    ASSERT_TRUE(f.RunSearch());
    EXPECT_EQ(f.listener->done.load(), 0);
    EXPECT_TRUE(f.listener->searching.load());

    // The results thread may report completion twice (its stop timer, then the finish).
    f.Doc().OnResultsCompleted(nullptr);
    f.Doc().OnResultsCompleted(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return f.listener->done.load() == 1; }));
    PumpFor(100ms);
    EXPECT_EQ(f.listener->done.load(), 1);
    EXPECT_FALSE(f.listener->searching.load());
    EXPECT_FALSE(win::KillTimer(f.Doc().GetTimerWindow(), CKestrixDoc::kTimerSearchTimeout));
}

TEST_P(DocEventsTest, ADoneItemOfAnotherSearchTellsNothing) {
    ASSERT_TRUE(f.RunSearch());
    const std::uint32_t generation = f.Doc().GetSearchGeneration();
    f.Doc().Execute(CKestrixDoc::kWorkSearchDone, static_cast<win::LPARAM>(generation - 1));
    EXPECT_EQ(f.listener->done.load(), 0);
    f.Doc().Execute(CKestrixDoc::kWorkSearchDone, static_cast<win::LPARAM>(generation));
    EXPECT_EQ(f.listener->done.load(), 1);
}

// A completion that arrives before the search has ended, stopped or not, belongs to the
// stop timer or the search before: done waits for finished and a completion after it.
TEST_P(DocEventsTest, ACompletionBeforeTheEndOfTheSearchIsIgnored) {
    StartHangingSearch();
    f.Doc().OnResultsCompleted(nullptr);
    PumpFor(200ms);
    EXPECT_EQ(f.listener->done.load(), 0);
    EXPECT_TRUE(win::KillTimer(f.Doc().GetTimerWindow(), CKestrixDoc::kTimerSearchTimeout))
        << "the time-out was cancelled";

    f.Doc().StopSearch();
    f.Doc().OnResultsCompleted(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 1; }));
    PumpFor(100ms);
    EXPECT_EQ(f.listener->done.load(), 0);
    f.Doc().OnResultsCompleted(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return f.listener->done.load() == 1; }));
    EXPECT_EQ(f.listener->Ends(), (std::vector<std::string>{"finished", "done"}));
}

TEST_P(DocEventsTest, PastTenThousandResultsTheSearchIsStoppedOnce) {
    StartHangingSearch();
    for (int i = 0; i < 10000; ++i) {
        f.Doc().OnResultAdded(nullptr, nullptr);
    }
    EXPECT_EQ(f.listener->stops.load(), 0);
    f.Doc().OnResultAdded(nullptr, nullptr);
    EXPECT_EQ(f.listener->stops.load(), 1);
    for (int i = 0; i < 10; ++i) {
        f.Doc().OnResultAdded(nullptr, nullptr);
    }
    EXPECT_EQ(f.listener->stops.load(), 1);
    EXPECT_TRUE(f.Doc().IsStopRequested());
    ASSERT_TRUE(PumpUntil([&] { return f.listener->finished.load() == 1; }, 3s));
}

// Websites of clone files and mapped websites are queued whatever the categories file
// says; a path that merely contains the clone folder's name is tested like any other;
// after a stop nothing more is queued.
TEST_P(DocEventsTest, ClonesAndMappedWebsitesSkipTheSelectionTest) {
    StartHangingSearch();
    std::shared_ptr<CSearchContext> search = f.Doc().GetCurrentSearch();
    CUrlProcessor source(Sites() + "any.xml", search->GetCriteria(), "", search);
    struct Case {
        std::string siteFile;
        std::string link;
        bool mapped;
        bool queued;
    };
    const std::vector<Case> cases{
        {Sites() + "SearchWork/config000.xml", "", false, true},
        {Sites() + "SearchWork/config001.xml", "cloned", false, true},
        {Sites() + "other.xml", "mapped", true, true},
        {"", "mappedFromDatabase", true, true},
        {Sites() + "MySearchWork.xml", "plain", false, false},
        {Sites() + "sub/SearchWork/config002.xml", "deeper", false, false},
        {"", "unselected", false, false},
    };
    for (const Case& c : cases) {
        f.Doc().OnWebsiteFound(&source, c.siteFile, c.link, "Name", c.mapped);
    }
    f.Doc().StopSearch();
    f.Doc().OnWebsiteFound(&source, "", "afterStop", "Name", true);

    std::vector<std::string> queued;
    for (const QueuedRequest& request : f.results.Queued()) {
        queued.push_back(request.siteFile + "|" + request.link);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(std::count(queued.begin(), queued.end(), c.siteFile + "|" + c.link),
                  c.queued ? 1 : 0)
            << c.siteFile << " " << c.link;
    }
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "|afterStop"), 0);
}

TEST_P(DocEventsTest, TheSiteLimitStopsThatSite) {
    f.Doc().OnSiteLimitReached(nullptr, "Site", "http://site/");
    std::lock_guard<std::mutex> lk(f.listener->lock);
    EXPECT_EQ(f.listener->stoppedSites, std::vector<std::string>{"http://site/"});
}

TEST_P(DocEventsTest, ABurstOfSelectionChangesGivesOneEvent) {
    auto armedAt = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        f.Doc().ScheduleSelectionRefresh();
        PumpFor(40ms);
        if (std::chrono::steady_clock::now() - armedAt > 200ms) {
            GTEST_SKIP() << "the machine held this thread back past the delay";
        }
        armedAt = std::chrono::steady_clock::now();
    }
    EXPECT_EQ(f.listener->selectionChanged.load(), 0);
    ASSERT_TRUE(PumpUntil([&] { return f.listener->selectionChanged.load() == 1; }, 3s));
    PumpFor(400ms);
    EXPECT_EQ(f.listener->selectionChanged.load(), 1);
}

TEST_P(DocEventsTest, TheHomePageTimerBuildsTheHomePageAndConfirmsAPendingDocument) {
    f.Doc().SetPendingDocumentPath("/tmp/results.kxd");
    ASSERT_TRUE(PumpUntil([&] { return f.host.versionChecks.load() == 1; }, 10s));
    EXPECT_EQ(f.host.homePages.load(), 1);
    std::lock_guard<std::mutex> lk(f.host.m_lock);
    EXPECT_EQ(f.host.statusTip, "Shell command processed");
    EXPECT_EQ(f.host.statusIcon, 129);
}

// The document's timers run with their own periods; the search time-out is its
// setting's minutes in milliseconds.
TEST_P(DocEventsTest, TimersAreArmedWithTheirPeriods) {
    const win::HWND window = f.Doc().GetTimerWindow();
    // The window starts a timer when it takes the request from its queue.
    const auto armed = [&](win::UINT id) {
        win::UINT period = 0;
        PumpUntil([&] { return (period = win::GetTimerPeriod(window, id)) != 0; }, 1s);
        return period;
    };
    EXPECT_EQ(armed(CKestrixDoc::kTimerHomePage), 1500u) << "armed by Initialize";
    f.Doc().ScheduleSelectionRefresh();
    EXPECT_EQ(armed(CKestrixDoc::kTimerSelection), 250u);
    for (const auto& [minutes, period] : {std::pair{10, 600000u}, std::pair{25, 1500000u}}) {
        GetConfigData().SetSearchTimeout(minutes);
        ASSERT_TRUE(f.RunSearch());
        EXPECT_EQ(armed(CKestrixDoc::kTimerSearchTimeout), period) << minutes << " minutes";
    }
}

TEST_P(DocEventsTest, CategoriesChangedRunsInTheLoopAfterTheCurrentMessage) {
    f.Doc().QueueCategoriesChanged();
    EXPECT_EQ(f.listener->categoriesChanged.load(), 0);
    ASSERT_TRUE(PumpUntil([&] { return f.listener->categoriesChanged.load() == 1; }));
}

// The command files the websites of the user's site file that no category lists under
// Uncategorized, in the categories file of the program's root.
TEST_P(DocEventsTest, UpdateCategoriesFilesUnlistedWebsitesUnderUncategorized) {
    f.WriteCategories({R"(name="Listed" url="https://listed.example/" selected="1")"});
    f.WriteSiteFile("searchconfig.xml",
                    R"(<website link="https://listed.example/" friendlyname="Listed"/>)"
                    R"(<website link="https://unlisted.example/" friendlyname="Unlisted"/>)");
    const std::string categories = GetConfigData().GetCategoriesFile();
    const auto uncategorized = [&] {
        xml::XmlDocument document;
        std::vector<std::string> entries;
        if (document.loadFile(categories)) {
            for (const xml::XmlNode& site :
                 document.node().selectNodes("/config/categories/Uncategorized/site").nodes()) {
                entries.push_back(site.attribute("name") + " " + site.attribute("url"));
            }
        }
        return entries;
    };
    ASSERT_TRUE(uncategorized().empty());

    EXPECT_TRUE(f.Doc().OnCommand(CKestrixDoc::kCmdUpdateCategories));
    EXPECT_EQ(f.listener->categoriesUpdating.load(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !uncategorized().empty(); }));
    EXPECT_EQ(uncategorized(), (std::vector<std::string>{"Unlisted https://unlisted.example/"}));
    EXPECT_FALSE(f.Doc().OnCommand(57665));
}

// Closing stops the search and lets the search pool go; the hanging request ends
// later without reaching the document.
TEST_P(DocEventsTest, ClosingStopsTheSearchAndDropsThePool) {
    StartHangingSearch();
    std::thread releaser([&] {
        std::this_thread::sleep_for(200ms);
        f.results.Release();
    });
    f.Doc().OnCloseDocument();
    releaser.join();
    EXPECT_EQ(f.listener->stops.load(), 1);
    EXPECT_THROW(
        {
            try {
                f.Doc().GetSearchThreadPool();
            } catch (CKestrixException* e) {
                e->Delete();
                throw std::runtime_error("no pool");
            }
        },
        std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Families, DocEventsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& family) {
                             return std::string(family.param ? "NT" : "Win9x");
                         });

} // namespace
} // namespace kestrix::test
