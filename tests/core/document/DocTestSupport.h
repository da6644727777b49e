#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/base/CKestrixHub.h"
#include "core/base/TAttachedListener.h"
#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "core/document/CKestrixDocHost.h"
#include "core/pool/CThreadPoolBase.h" // complete, for the holder's inline constructor
#include "core/pool/CThreadPoolHolder.h"
#include "core/search/CSearchRequest.h"
#include "core/search/CSearchThreadPoolEvents.h"
#include "core/search/CSiteDatabase.h"
#include "core/search/CUrlProcessor.h"
#include "core/search/CUrlProcessorEvents.h"
#include "interfaces/IJobSearchInfo.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/win/MessageQueue.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextDatabase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestrix::test {

// Pumps the calling thread's queue until `done` holds; false when `timeout` ran out.
template <class P>
bool PumpUntil(P done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        win::DispatchMessagesFor(5);
    }
    return true;
}

inline void PumpFor(std::chrono::milliseconds duration) {
    win::DispatchMessagesFor(static_cast<win::DWORD>(duration.count()));
}

// What a request did, as the results thread would see it.
struct QueuedRequest {
    std::string siteFile;
    std::string link;
    std::uint32_t generation = 0;
};

// Stands in for the results thread: a listener of the search pool that joins every
// request, records it, and can hold a request's end (a request that hangs).
class FakeResults : public CSearchThreadPoolEvents, public CUrlProcessorEvents {
public:
    void OnRequestQueued(CSearchThreadPool* pool, IThreadPoolRequest* request) override;
    void OnProcessingFinished(CUrlProcessor* processor, IJobSearchInfo* info) override;

    // Requests whose site file ends with `suffix` hang in their end until Release.
    void HangFilesEndingWith(std::string suffix);
    void Release();
    bool WaitForHanging(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::vector<QueuedRequest> Queued() const;
    std::vector<std::string> QueuedLinks() const;
    std::vector<std::string> QueuedFiles() const;

    CNotifier<CResultsProcessorEvents> events;
    std::atomic<bool> idle{true};

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<QueuedRequest> m_queued;
    std::string m_hangSuffix;
    bool m_released = false;
    int m_hanging = 0;
};

class FakeHost : public CKestrixDocHost {
public:
    explicit FakeHost(FakeResults& results)
        : m_results(results) {}
    IThreadPool* GetApplicationPool() override { return appPool.GetPool(); }
    CSearchThreadPoolEvents* GetResultsPoolListener() override { return &m_results; }
    CNotifier<CResultsProcessorEvents>* GetResultsEvents() override { return &m_results.events; }
    bool IsResultsIdle() override { return m_results.idle.load(); }
    void BuildHomePage(CKestrixDoc* /*doc*/) override { ++homePages; }
    void QueueVersionCheck() override { ++versionChecks; }
    void SetStatusIcon(const std::string& tip, int icon) override {
        std::lock_guard<std::mutex> lk(m_lock);
        statusTip = tip;
        statusIcon = icon;
    }

    CThreadPoolHolder appPool;
    std::atomic<int> homePages{0};
    std::atomic<int> versionChecks{0};
    std::mutex m_lock;
    std::string statusTip;
    int statusIcon = 0;

private:
    FakeResults& m_results;
};

// Records the document's events and fills the criteria of a search.
class RecordingListener : public CKestrixEventsListener {
public:
    void OnSearchStarting(CKestrixDoc* doc) override;
    void FillSearchInfo(CKestrixDoc* doc, IManageJobSearchInfo* info) override;
    void OnSearchStarted(CKestrixDoc* doc, IJobSearchInfo* info) override;
    void OnSearchFinished(CKestrixDoc* doc, IJobSearchInfo* info) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnStopSearch(CKestrixDoc* doc) override;
    void OnSiteStarted(CKestrixDoc* doc, long started, long total) override;
    void OnSiteFinished(CKestrixDoc* doc, long finished, long total) override;
    void OnSelectionChanged(CKestrixDoc* doc) override;
    void OnStopSite(CKestrixDoc* doc, const std::string& siteName,
                    const std::string& siteLink) override;
    void OnCategoriesChanged(CKestrixDoc* doc) override;
    void OnCategoriesUpdating(CKestrixDoc* /*doc*/) override { ++categoriesUpdating; }

    std::string keyword = "nurse";
    std::string states = "All States";
    long sitesCount = 1;

    std::atomic<int> starting{0};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> done{0};
    std::atomic<int> stops{0};
    std::atomic<int> siteStarted{0};
    std::atomic<int> siteFinished{0};
    std::atomic<int> selectionChanged{0};
    std::atomic<int> categoriesChanged{0};
    std::atomic<int> categoriesUpdating{0};
    std::atomic<long> mostFinished{0};
    // The criteria OnSearchFinished came with, and the ones of the search's start.
    std::atomic<IJobSearchInfo*> startedWith{nullptr};
    std::atomic<IJobSearchInfo*> finishedWith{nullptr};
    std::mutex lock;
    std::vector<std::string> stoppedSites;
    // "finished" and "done", in the order they came (under `lock`).
    std::vector<std::string> ends;
    std::vector<std::string> Ends() {
        std::lock_guard<std::mutex> lk(lock);
        return ends;
    }
};

// A program tree in a temporary folder, the configuration object pointed at it, a
// started application in the hub, a message queue on the test thread (the UI thread),
// an application pool, and a document with a recording listener.
class DocFixture {
public:
    explicit DocFixture(bool ntFamily = true);
    ~DocFixture();

    // Site database and files.
    void SetDatabase(const std::string& websites);
    void WriteSiteFile(const std::string& relative, const std::string& websites);
    // The categories file: each entry is the attributes of one `site`.
    void WriteCategories(const std::vector<std::string>& sites);
    // A `website` whose one url fetches `path` from `base` and keeps nothing.
    static std::string Website(const std::string& link, const std::string& base,
                               const std::string& inner = {});

    CKestrixDoc& Doc() { return *doc; }
    // Starts a search and pumps until it finished (OnSearchFinished); false on time-out.
    bool RunSearch(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    TempDir root;
    ScopedConfigHome configHome;
    win::MessageQueue queue;
    FakeResults results;
    FakeHost host;
    CNotifier<CKestrixAppEvents> appListeners;
    std::unique_ptr<CKestrixDoc> doc;
    std::unique_ptr<TAttachedListener<RecordingListener>> listener;
};

} // namespace kestrix::test
