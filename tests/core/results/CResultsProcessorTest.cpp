#include "core/results/CResultsProcessor.h"

#include "core/base/CKestrixException.h"
#include "core/base/CKestrixHub.h"
#include "core/config/CConfigData.h"
#include "core/engine/PageContext.h"
#include "core/engine/ParseRule.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "core/http/CBytesStream.h"
#include "core/results/ResultsProcessorMessages.h"
#include "core/search/CSearchRequest.h"
#include "core/search/_tagSiteMessage.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Thread.h"
#include "tests/core/results/ResultsTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::CategoriesXml;
using test::Criteria;
using Names = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = std::chrono::seconds(20);

// Records what the results thread tells its listeners, on the results thread.
class RecordingListener : public CResultsProcessorEvents {
public:
    struct Added {
        std::string siteName;
        std::string href;
        std::shared_ptr<const std::string> page;
        Clock::time_point when;
    };

    void OnResultsPageWritten(CResultsProcessor* /*processor*/, const std::string& path) override {
        std::lock_guard<std::mutex> lock(m_lock);
        pages.push_back(path);
        pageThreads.push_back(win::GetCurrentThreadId());
        m_changed.notify_all();
    }
    void OnResultAdded(CResultsProcessor* processor, _tagSiteMessage* message) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            added.push_back(
                {message->request.siteName, message->result->href, message->page, Clock::now()});
            m_changed.notify_all();
        }
        if (report) {
            processor->ReportInsertion(*report);
        }
    }
    void OnResultsCompleted(CResultsProcessor* /*processor*/) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++completed;
        m_changed.notify_all();
    }
    void OnSiteLimitReached(CResultsProcessor* /*processor*/, const std::string& siteName,
                            const std::string& siteLink) override {
        std::lock_guard<std::mutex> lock(m_lock);
        limits.push_back(siteName + "|" + siteLink);
        m_changed.notify_all();
    }

    template <class Predicate> bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kWait, predicate);
    }
    template <class Read> auto Get(Read read) {
        std::lock_guard<std::mutex> lock(m_lock);
        return read();
    }

    Names AddedNames() {
        return Get([&] {
            Names names;
            for (const Added& entry : added) {
                names.push_back(entry.siteName);
            }
            return names;
        });
    }

    // Set before the search; read on the results thread.
    std::optional<std::optional<std::int32_t>> report;

    std::vector<std::string> pages;
    std::vector<win::ThreadId> pageThreads;
    std::vector<Added> added;
    int completed = 0;
    Names limits;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// One fetched page of a site, as a search thread hands it to its listeners.
struct Page {
    Page(IJobSearchInfo* criteria, const std::string& site, std::vector<std::string> maps = {},
         int status = kReadComplete, const std::string& text = "<html>a page</html>") {
        std::string slug;
        for (const char c : site) {
            slug += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a')
                                           : (c == ' ' || c == '\'' ? '-' : c);
        }
        request.siteName = site;
        request.homeLink = "https://" + slug + ".example/search";
        request.websiteLink = request.homeLink;
        request.rootUrl = "https://" + slug + ".example/";
        request.mapSiteNames = std::move(maps);
        request.readStatus = status;
        buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
        context.request = &request;
        context.pageBuffer = &buffer;
        context.page = std::make_shared<const std::string>(text);
        context.SetCriteria(criteria);
        context.tickCount = 4242;
    }

    _tagUrlInfo request;
    CBytesStream buffer;
    _tagPageContext context;
};

class ResultsThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetConfigData().SetProgramPath((dir.path() / "Bin/kestrix").string());
        GetConfigData().SetNT(true);
        dir.write("Web/templates/results.xsl",
                  test::ReadFile(KESTRIX_SOURCE_DIR "/resources/web/templates/results.xsl"));
        dir.write("Config/kestrix.config.xml",
                  "<config><bannerInfo file=\"logo.png\" bgcolor=\"ffffff\" "
                  "url=\"https://banner.example/\"/></config>");
        WriteCategories({{"Health Care", {"Nurse's Board", "Care Jobs", "Quiet Site"}},
                         {"Other", {"Nurse's Board"}}});
        processor = std::make_unique<CResultsProcessor>();
        processor->Register(&listener);
        ASSERT_TRUE(processor->CreateThread());
        ASSERT_NE(processor->GetThreadId(), 0u);
    }

    void TearDown() override {
        processor.reset();
        GetConfigData().SetNT(true);
    }

    void WriteCategories(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& categories) {
        categoriesFile = dir.write("Config/kestrix.categories.xml", CategoriesXml(categories));
    }

    std::unique_ptr<Criteria> NewCriteria(const char* keyword = "nurse") {
        return std::make_unique<Criteria>(categoriesFile.string(), keyword, "All States");
    }

    // Starts a search and waits for its empty page.
    void Start(const Criteria& criteria) {
        const std::size_t pages = listener.Get([&] { return listener.pages.size(); });
        processor->OnSearchStarting(nullptr);
        processor->OnSearchStarted(nullptr, criteria.get());
        ASSERT_TRUE(listener.WaitFor([&] { return listener.pages.size() > pages; }));
    }

    // Ends a search and waits until its results are complete.
    void Finish(const Criteria& criteria) {
        const int completed = listener.Get([&] { return listener.completed; });
        processor->OnSearchFinished(nullptr, criteria.get());
        ASSERT_TRUE(listener.WaitFor([&] { return listener.completed > completed; }));
    }

    // Waits until everything posted to the results thread before has been
    // handled: a render asked for now is handled after it.
    void Barrier() {
        const std::size_t pages = listener.Get([&] { return listener.pages.size(); });
        xml::XmlDocument scratch;
        scratch.node().appendElement("kxSearchResults");
        processor->SaveAndRender(scratch, true);
        ASSERT_TRUE(listener.WaitFor([&] { return listener.pages.size() > pages; }));
    }

    void Found(Page& page, const std::string& href, const std::string& text = "A job",
               const std::string& openroot = "") {
        _tagSearchResult result;
        result.href = href;
        result.text = text;
        _tagParseRule rule;
        rule.openroot = openroot;
        processor->OnSearchResultFound(nullptr, &page.context, &result, &rule);
    }

    xml::XmlDocument Results() {
        xml::XmlDocument document;
        EXPECT_TRUE(document.loadFile(ResultsXml()));
        return document;
    }
    std::string ResultsXml() const { return (dir.path() / "Web/results/results.xml").string(); }
    std::string ResultsHtml() const { return (dir.path() / "Web/results/results.html").string(); }

    static std::vector<xml::XmlNode> Select(const xml::XmlDocument& document,
                                            const std::string& xpath,
                                            const xml::XPathVariables& variables = {}) {
        return document.node().selectNodes(xpath, variables).nodes();
    }

    test::TempDir dir;
    fs::path categoriesFile;
    RecordingListener listener;
    std::unique_ptr<CResultsProcessor> processor;
};

TEST_F(ResultsThreadTest, ASearchFromStartToFinishWritesTheDocumentAndItsPage) {
    auto criteria = NewCriteria("nurse & \"care\"");
    EXPECT_TRUE(processor->IsIdle());
    Start(*criteria);
    EXPECT_FALSE(processor->IsIdle());

    // The empty page, announced from the results thread.
    listener.Get([&] {
        ASSERT_EQ(listener.pages.size(), 1u);
        EXPECT_EQ(listener.pages[0], ResultsHtml());
        EXPECT_EQ(listener.pageThreads[0], processor->GetThreadId());
    });
    std::string page = test::ReadFile(ResultsHtml());
    EXPECT_NE(page.find("id=\"ulHealth_Care____Nurse_s Board\""), std::string::npos) << page;
    EXPECT_NE(page.find("id=\"spSiteStatusOther____Nurse_s Board\""), std::string::npos);
    EXPECT_EQ(page.find("charset=UTF-16"), std::string::npos);

    Page nurses(criteria->get(), "Nurse's Board");
    processor->OnFirstResult(nullptr, &nurses.context);
    Found(nurses, "https://nurse-s-board.example/jobs/1", "Night nurse",
          "https://nurse-s-board.example/");
    Found(nurses, "https://nurse-s-board.example/jobs/2", "Day nurse");
    processor->OnPageParsed(nullptr, &nurses.context);
    Page care(criteria->get(), "Care Jobs", {}, kReadNotAvailable);
    processor->OnPageParsed(nullptr, &care.context);
    Finish(*criteria);
    EXPECT_TRUE(processor->IsIdle());

    const xml::XmlDocument results = Results();
    EXPECT_EQ(results.root().firstChild().attribute("queryString"), "nurse & \"care\"");
    const auto boards = Select(results, "//site[@name=\"Nurse's Board\"]");
    ASSERT_EQ(boards.size(), 2u);
    for (const xml::XmlNode& board : boards) {
        EXPECT_EQ(board.attribute("id"), "4242");
        EXPECT_EQ(board.attribute("home"), "https://nurse-s-board.example/search");
        EXPECT_EQ(board.attribute("root"), "https://nurse-s-board.example/");
        EXPECT_EQ(board.attribute("processed"), "1");
        EXPECT_EQ(board.attribute("failed"), "0");
        const auto found = board.selectNodes("result").nodes();
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].attribute("text"), "Night nurse");
        EXPECT_EQ(found[0].attribute("openurl"), "https://nurse-s-board.example/");
        EXPECT_EQ(found[1].attribute("href"), "https://nurse-s-board.example/jobs/2");
        EXPECT_FALSE(found[1].hasAttribute("openurl"));
    }
    const xml::XmlNode careSite = Select(results, "//site[@name='Care Jobs']").at(0);
    EXPECT_EQ(careSite.attribute("processed"), "1");
    EXPECT_EQ(careSite.attribute("failed"), "1");
    // Never heard of: processed at the finish, and not said to have failed.
    const xml::XmlNode quiet = Select(results, "//site[@name='Quiet Site']").at(0);
    EXPECT_EQ(quiet.attribute("processed"), "1");
    EXPECT_FALSE(quiet.hasAttribute("failed"));

    // The final page is rendered without a notice.
    EXPECT_EQ(listener.Get([&] { return listener.pages.size(); }), 1u);
    page = test::ReadFile(ResultsHtml());
    EXPECT_NE(page.find("Night nurse"), std::string::npos);
    EXPECT_NE(page.find("Not Available"), std::string::npos);
    EXPECT_EQ(page.find("charset=UTF-16"), std::string::npos);
    EXPECT_EQ(listener.AddedNames(), (Names{"Nurse's Board", "Nurse's Board"}));
    EXPECT_EQ(listener.Get([&] { return listener.completed; }), 1);
}

TEST_F(ResultsThreadTest, OnlyWebLinksAndNoImageScriptsReachTheDocument) {
    auto criteria = NewCriteria();
    Start(*criteria);
    Page nurses(criteria->get(), "Nurse's Board");
    const struct {
        const char* href;
        const char* text;
        const char* error;
    } cases[] = {
        {"javascript:go('http://evil.example/')", "Script", "no :// found in HREF"},
        {"file:///etc/passwd", "File", "no :// found in HREF"},
        {"ftp://files.example/job", "Ftp", "no :// found in HREF"},
        {"/jobs/relative", "Relative", "no :// found in HREF"},
        {"", "Empty", "no :// found in HREF"},
        {" https://nurse-s-board.example/space", "Leading blank", "no :// found in HREF"},
        {"https://nurse-s-board.example/img", "x preloadImages(1)", "preloadImages"},
        {"HTTPS://NURSE-S-BOARD.example/upper", "Upper", nullptr},
        {"http://nurse-s-board.example/plain", "Plain", nullptr},
    };
    for (const auto& row : cases) {
        try {
            Found(nurses, row.href, row.text);
            EXPECT_EQ(row.error, nullptr) << row.href;
        } catch (CKestrixException* e) {
            ASSERT_NE(row.error, nullptr) << row.href;
            EXPECT_NE(e->GetText().find(row.error), std::string::npos) << e->GetText();
            e->Delete();
        }
    }
    Finish(*criteria);
    Names links;
    const xml::XmlDocument reread = Results();
    for (const xml::XmlNode& result : Select(reread, "//category[@name='Health Care']//result")) {
        links.push_back(result.attribute("href"));
    }
    EXPECT_EQ(links,
              (Names{"HTTPS://NURSE-S-BOARD.example/upper", "http://nurse-s-board.example/plain"}));
}

TEST_F(ResultsThreadTest, AResultIsFiledUnderItsSiteAndEveryMappedSiteOnceEach) {
    WriteCategories({{"One", {"Main", "Mapped A"}}, {"Two", {"Main"}}, {"Three", {"Mapped B"}}});
    auto criteria = NewCriteria();
    Start(*criteria);
    Page mappedB(criteria->get(), "Mapped B");
    Found(mappedB, "https://jobs.example/1", "Seen by B first");
    Page main(criteria->get(), "Main", {"Mapped A", "", "Mapped B", "Unknown"});
    Found(main, "https://jobs.example/1", "Found by Main");
    Found(main, "https://jobs.example/1", "Found by Main again");
    Finish(*criteria);

    // One event per name under which it was added: none for B, where it was a
    // duplicate, nor for a name the document does not list.
    EXPECT_EQ(listener.AddedNames(), (Names{"Mapped B", "Main", "Mapped A"}));
    const xml::XmlDocument results = Results();
    EXPECT_EQ(Select(results, "//category[@name='One']/site[@name='Main']/result").size(), 1u);
    EXPECT_EQ(Select(results, "//category[@name='Two']/site[@name='Main']/result").size(), 1u);
    EXPECT_EQ(Select(results, "//site[@name='Mapped A']/result").size(), 1u);
    const auto b = Select(results, "//site[@name='Mapped B']/result");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].attribute("text"), "Seen by B first");
}

TEST_F(ResultsThreadTest, TheFiveHundredAndFirstResultCancelsTheSiteOnce) {
    WriteCategories({{"Busy Category", {"Busy"}}});
    auto criteria = NewCriteria();
    Start(*criteria);
    Page busy(criteria->get(), "Busy");
    for (int i = 0; i < 503; ++i) {
        Found(busy, "https://busy.example/jobs/" + std::to_string(i));
    }
    Finish(*criteria);

    EXPECT_EQ(listener.Get([&] { return listener.added.size(); }), 500u);
    EXPECT_EQ(listener.Get([&] { return listener.limits; }),
              (Names{"Busy|https://busy.example/search"}));
    const xml::XmlDocument reread = Results();
    const auto site = Select(reread, "//site[@name='Busy']").at(0);
    EXPECT_EQ(site.attribute("canceled"), "1");
    EXPECT_EQ(site.selectNodes("result").nodes().size(), 500u);
    EXPECT_TRUE(site.selectNodes("result[@href='https://busy.example/jobs/500']").empty());
}

// The stop timer completes the results ahead of the finish; the finish completes them
// once more, so that a completion always follows the end of the search.
TEST_F(ResultsThreadTest, AfterAStopNothingIsAddedAndTheFinishCompletesAgain) {
    auto criteria = NewCriteria();
    Start(*criteria);
    Page nurses(criteria->get(), "Nurse's Board");
    Found(nurses, "https://nurse-s-board.example/before");
    ASSERT_TRUE(listener.WaitFor([&] { return listener.added.size() == 1; }));

    processor->OnStopSearch(nullptr);
    EXPECT_TRUE(processor->IsIdle());
    Found(nurses, "https://nurse-s-board.example/after");
    // The stop timer completes the results without the finish.
    ASSERT_TRUE(listener.WaitFor([&] { return listener.completed == 1; }));

    processor->OnSearchFinished(nullptr, criteria->get());
    Barrier();
    EXPECT_EQ(listener.Get([&] { return listener.completed; }), 2);
    processor->OnSearchFinished(nullptr, criteria->get());
    Barrier();
    EXPECT_EQ(listener.Get([&] { return listener.completed; }), 2);
    EXPECT_EQ(listener.AddedNames(), (Names{"Nurse's Board"}));
}

TEST_F(ResultsThreadTest, WhatAnOlderSearchSendsLateIsIgnored) {
    auto first = NewCriteria("first");
    Start(*first);
    Page oldPage(first->get(), "Nurse's Board");
    processor->OnStopSearch(nullptr);

    // The next search starts before the first one's stop timer has run out.
    auto second = NewCriteria("second");
    Start(*second);
    Found(oldPage, "https://nurse-s-board.example/old");
    processor->OnPageParsed(nullptr, &oldPage.context);
    processor->OnSearchFinished(nullptr, first->get());
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kResultsTimerStoppedPeriodMs));
    Barrier();
    EXPECT_EQ(listener.Get([&] { return listener.completed; }), 0);
    EXPECT_FALSE(processor->IsIdle());

    Page newPage(second->get(), "Nurse's Board");
    Found(newPage, "https://nurse-s-board.example/new");
    Finish(*second);
    EXPECT_EQ(listener.Get([&] { return listener.completed; }), 1);
    const xml::XmlDocument results = Results();
    EXPECT_EQ(results.root().firstChild().attribute("queryString"), "second");
    const auto found = Select(results, "//category[@name='Health Care']//result");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].attribute("href"), "https://nurse-s-board.example/new");
    EXPECT_TRUE(Select(results, "//site[@failed]").empty());
}

TEST_F(ResultsThreadTest, ResultsOfOnePageShareOneCopyOfThePage) {
    auto criteria = NewCriteria();
    Start(*criteria);
    Page nurses(criteria->get(), "Nurse's Board", {}, kReadComplete, "<html>the page</html>");
    Found(nurses, "https://nurse-s-board.example/1");
    Found(nurses, "https://nurse-s-board.example/2");
    Page other(criteria->get(), "Care Jobs", {}, kReadComplete, "<html>another</html>");
    Found(other, "https://care-jobs.example/1");
    Finish(*criteria);

    listener.Get([&] {
        ASSERT_EQ(listener.added.size(), 3u);
        ASSERT_TRUE(listener.added[0].page);
        EXPECT_EQ(*listener.added[0].page, "<html>the page</html>");
        EXPECT_EQ(listener.added[1].page, listener.added[0].page);
        ASSERT_TRUE(listener.added[2].page);
        EXPECT_EQ(*listener.added[2].page, "<html>another</html>");
    });
}

TEST_F(ResultsThreadTest, TheThreadPausesAfterEachShownResultAsTheFamilyAsks) {
    const struct {
        bool isNT;
        std::optional<std::int32_t> insertionMs;
        int pauseMs;
    } cases[] = {
        {false, std::nullopt, 100}, // not timed yet: the starting 10 ms
        {true, 200, 150},
        {false, 30, 250},
    };
    for (const auto& row : cases) {
        GetConfigData().SetNT(row.isNT);
        listener.report = row.insertionMs;
        auto criteria = NewCriteria();
        Start(*criteria);
        const std::size_t before = listener.Get([&] { return listener.added.size(); });
        Page nurses(criteria->get(), "Care Jobs");
        for (int i = 0; i < 3; ++i) {
            Found(nurses, "https://care-jobs.example/" + std::to_string(i));
        }
        Finish(*criteria);
        listener.Get([&] {
            ASSERT_EQ(listener.added.size(), before + 3);
            const auto gap = listener.added[before + 2].when - listener.added[before].when;
            // Two pauses lie between the first and the third result.
            EXPECT_GE(gap, std::chrono::milliseconds(2 * row.pauseMs)) << (row.isNT ? "NT" : "9x");
        });
    }
}

TEST_F(ResultsThreadTest, ADocumentRenderedFromAnotherThreadIsWrittenByTheResultsThread) {
    xml::XmlDocument opened;
    ASSERT_TRUE(opened.loadFile(KESTRIX_SOURCE_DIR "/tests/fixtures/results/results.xml"));
    processor->SaveAndRender(opened, true);
    ASSERT_TRUE(listener.WaitFor([&] { return listener.pages.size() == 1; }));
    EXPECT_EQ(listener.Get([&] { return listener.pageThreads[0]; }), processor->GetThreadId());
    EXPECT_EQ(opened.root().name(), "kxSearchResults");
    const xml::XmlDocument reread = Results();
    const auto sites = Select(reread, "//site[@name=\"Nurse's Board\"]");
    EXPECT_EQ(sites.size(), 2u);
    const std::string page = test::ReadFile(ResultsHtml());
    EXPECT_NE(page.find("Night nurse"), std::string::npos);
    EXPECT_EQ(page.find("charset=UTF-16"), std::string::npos);

    // Without a results thread the caller's thread writes it.
    RecordingListener other;
    CResultsProcessor idle;
    idle.Register(&other);
    idle.SaveAndRender(opened, true);
    other.Get([&] {
        ASSERT_EQ(other.pages.size(), 1u);
        EXPECT_EQ(other.pageThreads[0], win::GetCurrentThreadId());
    });
    idle.Unregister(&other);
}

TEST_F(ResultsThreadTest, WithoutItsTemplateNoPageIsWrittenNorAnnounced) {
    fs::remove(dir.path() / "Web/templates/results.xsl");
    auto criteria = NewCriteria();
    processor->OnSearchStarting(nullptr);
    processor->OnSearchStarted(nullptr, criteria->get());
    Finish(*criteria);
    EXPECT_TRUE(listener.Get([&] { return listener.pages.empty(); }));
    EXPECT_TRUE(fs::exists(ResultsXml()));
    EXPECT_FALSE(fs::exists(ResultsHtml()));
}

TEST_F(ResultsThreadTest, CloneFilesGoAtTheStartAndAtTheFinish) {
    dir.write("Config/Sites/SearchWork/deeper/clone.xml", "<website/>");
    const fs::path own = dir.write("Config/Sites/own.xml", "<website/>");
    auto criteria = NewCriteria();
    Start(*criteria);
    EXPECT_FALSE(fs::exists(dir.path() / "Config/Sites/SearchWork"));
    dir.write("Config/Sites/SearchWork/clone.xml", "<website/>");
    Finish(*criteria);
    EXPECT_FALSE(fs::exists(dir.path() / "Config/Sites/SearchWork"));
    EXPECT_TRUE(fs::exists(own));
}

TEST_F(ResultsThreadTest, TheStartedMessageJoinsTheDocumentsListeners) {
    CNotifier<CKestrixEvents> documentListeners;
    CKestrixHub::Get().InstallDocument(nullptr, &documentListeners, [] { return true; });
    // Started before the document existed, so it has not joined yet.
    EXPECT_FALSE(documentListeners.IsRegistered(processor.get()));
    ASSERT_TRUE(win::PostThreadMessage(processor->GetThreadId(), kResultsMsgAppStarted));
    Barrier();
    EXPECT_TRUE(documentListeners.IsRegistered(processor.get()));
    // A late joiner takes the document's stop flag.
    EXPECT_TRUE(processor->stopRequested.load());

    // One started once the document exists joins at once.
    CResultsProcessor late;
    ASSERT_TRUE(late.CreateThread());
    EXPECT_TRUE(documentListeners.IsRegistered(&late));
    ASSERT_TRUE(late.Quit(win::INFINITE));
    late.Unregister();
    processor->Unregister();
    CKestrixHub::Get().RemoveDocument();
}

// The listeners a request's events reach.
int ListenerCount(CSearchRequest& request) {
    int count = 0;
    request.GetProcessor().GetEvents().Fire([&](CUrlProcessorEvents*) { ++count; });
    return count;
}

TEST_F(ResultsThreadTest, QueuedRequestsAreHeardUntilTheNextSearchAndLeftBeforeTheThreadGoes) {
    auto criteria = NewCriteria();
    Start(*criteria);
    auto* request = new CSearchRequest("", criteria->get(), "https://care-jobs.example/search");
    processor->OnRequestQueued(nullptr, request);
    processor->OnRequestQueued(nullptr, request);
    ASSERT_EQ(ListenerCount(*request), 1);

    // What the request finds reaches the document.
    Page care(criteria->get(), "Care Jobs");
    _tagSearchResult result;
    result.href = "https://care-jobs.example/1";
    result.text = "Heard";
    request->GetProcessor().GetEvents().Fire([&](CUrlProcessorEvents* events) {
        events->OnSearchResultFound(&request->GetProcessor(), &care.context, &result, nullptr);
    });
    ASSERT_TRUE(listener.WaitFor([&] { return listener.added.size() == 1; }));

    // The next search lets go of the old request.
    auto next = NewCriteria();
    Start(*next);
    EXPECT_EQ(ListenerCount(*request), 0);
    auto* late = new CSearchRequest("", next->get(), "https://care-jobs.example/search");
    processor->OnRequestQueued(nullptr, late);
    EXPECT_EQ(ListenerCount(*late), 1);
    // Only our own references are left: the results thread holds none of the old one.
    EXPECT_EQ(request->AddRef(), 2u);
    request->Release();
    request->Release();

    // A request that outlives the results thread does not call it.
    processor.reset();
    EXPECT_EQ(ListenerCount(*late), 0);
    late->Release();
}

} // namespace
} // namespace kestrix
