#include "core/base/CKestrixHub.h"
#include "core/criteria/CSearchInfo.h"
#include "core/pool/CThreadPoolBase.h" // complete, for the holder's inline constructor
#include "core/search/CSearchContext.h"
#include "core/search/CSearchRequest.h"
#include "core/search/CSearchThreadPool.h"
#include "core/search/CSiteDatabase.h"
#include "core/search/CUrlProcessor.h"
#include "core/search/CXmlConfigProcessorEvents.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

class StaticDatabase : public ISiteDatabaseSource {
public:
    explicit StaticDatabase(std::string text)
        : m_text(std::move(text)) {}
    bool ReadText(std::string& text) override {
        text = m_text;
        return true;
    }
    bool WriteToFile(const std::string& /*path*/) override { return false; }

private:
    std::string m_text;
};

// Records what one request tells its listeners, in order.
class Recorder : public CUrlProcessorEvents, public CXmlConfigProcessorEvents {
public:
    void OnProcessingStarted(CUrlProcessor* processor) override { Add("started", processor); }
    void OnReadingUrl(CUrlProcessor* processor, _tagPageContext* /*context*/) override {
        Add("reading", processor);
    }
    void OnPageParsed(CUrlProcessor* processor, _tagPageContext* /*context*/) override {
        Add("parsed", processor);
    }
    void OnSearchResultFound(CUrlProcessor* processor, _tagPageContext* /*context*/,
                             _tagSearchResult* /*result*/, _tagParseRule* /*rule*/) override {
        Add("result", processor);
    }
    void OnProcessingFinished(CUrlProcessor* processor, IJobSearchInfo* info) override {
        Add(info != nullptr ? "finished" : "finished without criteria", processor);
    }
    void OnWebsiteFound(CXmlConfigProcessor* /*processor*/, const std::string& siteFile,
                        const std::string& link, const std::string& friendlyName,
                        bool mapped) override {
        std::lock_guard<std::mutex> lk(m_lock);
        m_events.push_back("website " + link + " (" + friendlyName + ") in '" + siteFile + "'" +
                           (mapped ? " mapped" : ""));
        m_changed.notify_all();
    }

    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_events;
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lk(m_lock);
        return m_changed.wait_for(lk, 10s, [&] { return m_events.size() >= count; });
    }
    void Join(CUrlProcessor& processor) {
        processor.GetEvents().Register(this);
        processor.GetDefinitionEvents().Register(this);
    }

private:
    void Add(const char* what, CUrlProcessor* processor) {
        std::lock_guard<std::mutex> lk(m_lock);
        m_events.push_back(processor != nullptr ? what : "no processor");
        m_changed.notify_all();
    }
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

class SearchRequestTest : public ::testing::Test {
protected:
    SearchRequestTest() {
        info->SetKeyword("nurse");
        CSiteDatabase::Get().SetSource(std::make_shared<StaticDatabase>(
            R"(<kestrixweb><website link="db1" friendlyname="Db One"/></kestrixweb>)"));
    }
    ~SearchRequestTest() override {
        info->Release();
        CSiteDatabase::Get().SetSource(nullptr);
    }
    // Runs a request on this thread, as a pool would, and releases it.
    std::vector<std::string> Run(CSearchRequest* request) {
        Recorder recorder;
        recorder.Join(request->GetProcessor());
        EXPECT_EQ(request->Execute(), S_OK);
        request->Release();
        return recorder.Events();
    }

    TempDir dir;
    CSearchInfo* info = new CSearchInfo("");
};

TEST_F(SearchRequestTest, AListingAnnouncesEveryWebsiteInDocumentOrder) {
    const std::string file =
        dir.write("sites.xml", R"(<kestrixweb><website link="a" friendlyname="A"/>)"
                               R"(<group><website link="b" friendlyname="B"/></group>)"
                               R"(<website link="c" friendlyname="C &amp; D"/></kestrixweb>)")
            .string();
    EXPECT_EQ(Run(new CSearchRequest(file, info)),
              (std::vector<std::string>{"started", "website a (A) in '" + file + "'",
                                        "website b (B) in '" + file + "'",
                                        "website c (C & D) in '" + file + "'", "finished"}));
}

TEST_F(SearchRequestTest, AnEmptyPathOrOneNamingNoFileListsTheSiteDatabase) {
    for (const std::string& file : {std::string(), (dir.path() / "missing.xml").string()}) {
        EXPECT_EQ(Run(new CSearchRequest(file, info)),
                  (std::vector<std::string>{"started", "website db1 (Db One) in '" + file + "'",
                                            "finished"}));
    }
}

// Whatever happens in between, a request reports its start and its end.
TEST_F(SearchRequestTest, StartAndEndAreReportedWhenNothingRuns) {
    const std::string broken = dir.write("broken.xml", "<kestrixweb><website").string();
    const std::string sites =
        dir.write("sites.xml", R"(<kestrixweb><website link="a"/></kestrixweb>)").string();
    const std::vector<std::string> nothing{"started", "finished"};

    EXPECT_EQ(Run(new CSearchRequest(broken, info)), nothing);
    EXPECT_EQ(Run(new CSearchRequest(sites, info, "not there")), nothing);
    auto* stopped = new CSearchRequest(sites, info);
    stopped->GetProcessor().Stop();
    EXPECT_EQ(Run(stopped), nothing);
    auto* cancelled = new CSearchRequest(sites, info);
    Recorder recorder;
    recorder.Join(cancelled->GetProcessor());
    cancelled->Cancel();
    cancelled->Release();
    EXPECT_EQ(recorder.Events(), nothing);
}

TEST_F(SearchRequestTest, AWebsiteRequestRunsThatWebsite) {
    LoopbackServer server;
    server.respond("/list", {.body = R"(<a href="/1.html">One</a><a href="/2.html">Two</a>)"});
    const std::string file =
        dir.write(
               "sites.xml",
               R"(<kestrixweb><website link="other"/><website link="mine" friendlyname="Mine"><url link=")" +
                   server.url("/list") +
                   R"(" method="GET"><parsing><rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/></parsing></url></website></kestrixweb>)")
            .string();
    auto* request = new CSearchRequest(file, info, "mine");
    EXPECT_EQ(request->GetProcessor().GetWebsiteLink(), "mine");
    EXPECT_EQ(Run(request), (std::vector<std::string>{"started", "reading", "result", "result",
                                                      "parsed", "finished"}));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SearchRequestTest, AStopFromAnotherThreadEndsAFetchInProgress) {
    LoopbackServer server;
    server.stall("/slow");
    const std::string file =
        dir.write("sites.xml", R"(<kestrixweb><website link="slow"><url link=")" +
                                   server.url("/slow") + R"(" method="GET"/><url link=")" +
                                   server.url("/never") +
                                   R"(" method="GET"/></website></kestrixweb>)")
            .string();
    auto* request = new CSearchRequest(file, info, "slow");
    Recorder recorder;
    recorder.Join(request->GetProcessor());
    std::thread worker([&] { request->Execute(); });
    ASSERT_TRUE(server.waitForRequests(1));
    request->GetProcessor().OnStopSearch(nullptr);
    worker.join();
    request->Release();
    EXPECT_EQ(recorder.Events(),
              (std::vector<std::string>{"started", "reading", "parsed", "finished"}));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SearchRequestTest, ASiteStopReachesOnlyTheProcessorOfThatSite) {
    auto* mine = new CSearchRequest("", info, "http://mine/");
    auto* listing = new CSearchRequest("", info);
    listing->GetProcessor().OnStopSite(nullptr, "Mine", "");
    mine->GetProcessor().OnStopSite(nullptr, "Mine", "http://MINE/");
    EXPECT_FALSE(mine->GetProcessor().IsStopped());
    EXPECT_FALSE(listing->GetProcessor().IsStopped());
    mine->GetProcessor().OnStopSite(nullptr, "Mine", "http://mine/");
    EXPECT_TRUE(mine->GetProcessor().IsStopped());
    mine->Release();
    listing->Release();
}

// A processor that joins the document after a stop, and one of an older search when
// the next search starts, do nothing more.
TEST_F(SearchRequestTest, AProcessorJoiningAfterAStopStartsStopped) {
    CNotifier<CKestrixAppEvents> app;
    CNotifier<CKestrixEvents> document;
    CKestrixHub& hub = CKestrixHub::Get();
    hub.InstallApplication(nullptr, &app);
    hub.FireAppStarted();
    bool stopped = true;
    hub.InstallDocument(nullptr, &document, [&] { return stopped; });

    auto* late = new CSearchRequest("", info);
    EXPECT_TRUE(late->GetProcessor().IsStopped());
    EXPECT_EQ(Run(late), (std::vector<std::string>{"started", "finished"}));

    stopped = false;
    auto* older = new CSearchRequest("", info);
    EXPECT_FALSE(older->GetProcessor().IsStopped());
    document.Fire([](CKestrixEvents* listener) { listener->OnSearchStarting(nullptr); });
    EXPECT_TRUE(older->GetProcessor().IsStopped());
    older->Release();

    hub.RemoveDocument();
    hub.RemoveApplication();
}

TEST_F(SearchRequestTest, CriteriaAreHandedOutWithAReference) {
    auto* request = new CSearchRequest("", info);
    IJobSearchInfo* out = nullptr;
    ASSERT_TRUE(request->GetProcessor().GetSearchInfo(&out));
    EXPECT_EQ(out, static_cast<IJobSearchInfo*>(info));
    out->Release();
    request->Release();
    EXPECT_EQ(info->AddRef(), 2u) << "the request kept a reference";
    info->Release();

    auto* without = new CSearchRequest("", nullptr);
    EXPECT_FALSE(without->GetProcessor().GetSearchInfo(&out));
    EXPECT_EQ(out, nullptr);
    without->Release();
}

TEST_F(SearchRequestTest, ARequestAnswersOnlyItsOwnInterfaces) {
    auto* request = new CSearchRequest("", info);
    void* out = nullptr;
    EXPECT_EQ(request->QueryInterface(IThreadPoolRequest::iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<IThreadPoolRequest*>(request));
    request->Release();
    EXPECT_EQ(request->QueryInterface(IID_IUnknown, &out), S_OK);
    request->Release();
    out = request;
    EXPECT_EQ(request->QueryInterface(IJobSearchInfo::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CSearchRequest::FromRequest(request), request);
    request->Release();
}

// Listeners of the pool hear of each request before it runs, so none misses its start.
class PoolListener : public CSearchThreadPoolEvents {
public:
    explicit PoolListener(Recorder& recorder)
        : m_recorder(recorder) {}
    void OnRequestQueued(CSearchThreadPool* /*pool*/, IThreadPoolRequest* request) override {
        ++queued;
        CSearchRequest::JoinEvents(request, &m_recorder);
    }
    std::atomic<int> queued{0};

private:
    Recorder& m_recorder;
};

TEST_F(SearchRequestTest, ThePoolAnnouncesEachRequestBeforeItRuns) {
    Recorder recorder;
    PoolListener listener(recorder);
    {
        CSearchThreadPool pool(&listener);
        ASSERT_TRUE(pool.Create(CSearchThreadPool::kThreadsNT));
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(pool.QueueRequest(new CSearchRequest("", info, "none")));
        }
        ASSERT_TRUE(recorder.WaitFor(40));
    }
    EXPECT_EQ(listener.queued.load(), 20);
    const std::vector<std::string> events = recorder.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "started"), 20);
    EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 20);
}

TEST_F(SearchRequestTest, WithoutAPoolARequestIsReleasedUnannounced) {
    Recorder recorder;
    PoolListener listener(recorder);
    CSearchThreadPool pool(&listener);
    EXPECT_FALSE(pool.QueueRequest(new CSearchRequest("", info)));
    pool.Create(2);
    pool.Destroy();
    EXPECT_FALSE(pool.QueueRequest(new CSearchRequest("", info)));
    EXPECT_EQ(listener.queued.load(), 0);
    EXPECT_TRUE(recorder.Events().empty());
    EXPECT_EQ(info->AddRef(), 2u) << "the requests were freed";
    info->Release();
}

TEST(SearchContextOfARequest, TheProcessorCarriesItsSearch) {
    auto search = std::make_shared<CSearchContext>(42, "", "/sites/");
    auto* request = new CSearchRequest("", nullptr, "x", search);
    EXPECT_EQ(request->GetProcessor().GetGeneration(), 42u);
    EXPECT_EQ(request->GetProcessor().GetContext(), search);
    request->Release();
    auto* alone = new CSearchRequest("", nullptr);
    EXPECT_EQ(alone->GetProcessor().GetGeneration(), 0u);
    alone->Release();
}

} // namespace
} // namespace kestrix::test
