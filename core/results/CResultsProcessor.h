#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/base/CNotifier.h"
#include "core/base/CTimerable.h"
#include "core/results/CResultsProcessorEvents.h"
#include "core/search/CSearchThreadPoolEvents.h"
#include "core/search/CUrlProcessorEvents.h"
#include "platform/com/ComPtr.h"
#include "platform/win/Event.h"
#include "platform/win/Message.h"
#include "platform/win/Thread.h"
#include "platform/xml/XmlDocument.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrix {

class CResultsDocument;
struct _tagSiteMessage;

// The results thread: a thread of its own with a message loop, which alone
// owns the results document of the current search. The site requests, the
// document's worker and the UI thread never touch that document; they call
// the listener operations below, which post one record per event to the
// thread.
//
// Each search gets a number when it starts; a record or finish that belongs
// to an older search is dropped, so a late request never writes into the next
// search's document nor ends it. A search's results are reported complete
// once, by whichever comes first of the regular finish and the stop timer.
//
// The listener list (the base CNotifier) is fanned out on the results thread.
class CResultsProcessor : public CNotifier<CResultsProcessorEvents>,
                          public virtual CUrlProcessorEvents,
                          public virtual CKestrixEventsListener,
                          public virtual CSearchThreadPoolEvents,
                          public CTimerable {
public:
    // How a queued request's CUrlProcessorEvents list is joined; by default
    // that of a search request (CSearchRequest::JoinEvents).
    using RequestEventsJoiner =
        std::function<void(IThreadPoolRequest* request, CUrlProcessorEvents* listener)>;

    CResultsProcessor();
    ~CResultsProcessor() override;
    CResultsProcessor(const CResultsProcessor&) = delete;
    CResultsProcessor& operator=(const CResultsProcessor&) = delete;

    using CKestrixEventsListener::Unregister;
    using CNotifier<CResultsProcessorEvents>::Unregister;

    // --- The thread ---

    // Starts the thread and waits until its loop takes messages. False when it
    // runs already or could not start.
    bool CreateThread();
    // Posts WM_QUIT and waits up to `timeoutMs` for the thread to end; true
    // when it has ended (or never ran).
    bool Quit(win::DWORD timeoutMs);
    // The thread's number for PostThreadMessage; 0 while it does not run.
    win::ThreadId GetThreadId() const { return m_threadId.load(std::memory_order_acquire); }

    // 0 from the start of a search until it is finished or stopped. Any thread.
    bool IsIdle() const { return m_idle.load(std::memory_order_acquire) != 0; }

    // Saves a document as results/results.xml of the web folder and renders
    // results/results.html from it; with `notify`, OnResultsPageWritten
    // follows. Any thread: a copy of the document is handed to the results
    // thread, so that only that thread writes the results files (done on the
    // calling thread when the results thread does not run). The caller keeps
    // its document.
    void SaveAndRender(const xml::XmlDocument& document, bool notify);

    // Called by a listener of OnResultAdded once it has shown the result (any
    // thread): the time the insertion took, or none when it could not be
    // timed (the last known time then serves; 10 ms until the first timing).
    // After that fan-out the results thread pauses in proportion: 1.5 times,
    // at most 150 ms, on the NT family; 10 times, at most 250 ms, otherwise.
    void ReportInsertion(std::optional<std::int32_t> elapsedMs);

    void SetRequestEventsJoiner(RequestEventsJoiner joiner);

    // --- CUrlProcessorEvents: on the search-pool thread of the request ---
    void OnFirstResult(CUrlProcessor* processor, _tagPageContext* context) override;
    void OnPageParsed(CUrlProcessor* processor, _tagPageContext* context) override;
    // Throws (CKestrixException*) for a result whose link is not http or https
    // or whose text holds "preloadImages": it never reaches the document.
    void OnSearchResultFound(CUrlProcessor* processor, _tagPageContext* context,
                             _tagSearchResult* result, _tagParseRule* rule) override;

    // --- CKestrixEvents: on the thread that fires them ---
    void OnSearchStarted(CKestrixDoc* doc, IJobSearchInfo* info) override;
    void OnSearchFinished(CKestrixDoc* doc, IJobSearchInfo* info) override;
    void OnStopSearch(CKestrixDoc* doc) override;

    // --- CSearchThreadPoolEvents: on the thread that queues the request ---
    // Joins the request's events and holds a reference to it until the next
    // search starts or this object goes; then it leaves the request's list, so
    // that a request left running past its search never calls a dead object.
    void OnRequestQueued(CSearchThreadPool* pool, IThreadPoolRequest* request) override;

    // Joins the document's listeners (no duplicate). Runs on the results
    // thread, at its start and on the started message.
    void OnAppStarted(CKestrixApp* app) override;

protected:
    // On the results thread, before and after its loop.
    virtual bool InitInstance();
    virtual int ExitInstance();

    // Timer 4100, on the results thread.
    void OnTimer(win::UINT_PTR id) override;

private:
    struct SearchRef {
        ComPtr<IJobSearchInfo> criteria; // one reference held
        std::uint64_t generation = 0;
    };

    win::DWORD ThreadMain(win::Event ready);
    // On the results thread.
    void OnThreadMessage(win::Message& msg);
    void HandleSearchStarted(std::uint64_t generation, IJobSearchInfo* criteria);
    void HandleFirstResult(_tagSiteMessage& record);
    void HandleResult(_tagSiteMessage& record);
    void HandlePageParsed(_tagSiteMessage& record);
    void HandleSearchFinished(std::uint64_t generation);
    void SaveAndRenderHere(const xml::XmlDocument& document, bool notify);
    // Reports the search's results complete: ahead of the finish by the stop timer,
    // or by the finish.
    void Complete(std::uint64_t generation, bool byFinish);
    void Pace();

    // The number of the search the criteria belong to: the current or the
    // previous one; 0 for criteria of no search known.
    std::uint64_t GenerationOf(IJobSearchInfo* criteria);
    std::uint64_t LatestGeneration();
    std::unique_ptr<_tagSiteMessage> MakeRecord(_tagPageContext* context);
    bool Post(win::UINT message, std::uint64_t generation, std::unique_ptr<win::Payload> payload);
    std::string SearchWorkFolder() const;
    // Leaves the events of every request joined so far and releases them.
    void LeaveRequests();

    std::atomic<std::int32_t> m_idle{1};

    // The thread.
    std::mutex m_threadLock; // guards starting and ending
    win::Thread m_thread;
    std::atomic<win::ThreadId> m_threadId{0};

    // The current and the previous search, by their criteria.
    std::mutex m_searchLock;
    SearchRef m_current;
    SearchRef m_previous;
    std::uint64_t m_lastGeneration = 0;
    std::uint64_t m_stopGeneration = 0;

    // Pacing of the live page.
    std::atomic<std::int32_t> m_lastInsertionMs;
    std::atomic<bool> m_pauseRequested{false};

    // The requests joined, one reference each; joined and left under the lock.
    std::mutex m_requestsLock;
    RequestEventsJoiner m_joiner;
    std::vector<ComPtr<IThreadPoolRequest>> m_requests;
    bool m_leaving = false;

    // Serialises writers of the results files when the thread does not run.
    std::mutex m_renderLock;

    // Results thread only.
    std::unique_ptr<CResultsDocument> m_document;
    std::uint64_t m_activeGeneration = 0;
    // The last search whose completion the stop timer, and the finish, reported.
    std::uint64_t m_stopCompletedGeneration = 0;
    std::uint64_t m_finishCompletedGeneration = 0;
};

} // namespace kestrix
