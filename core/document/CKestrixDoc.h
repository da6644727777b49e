#pragma once

#include "core/base/CKestrixEvents.h"
#include "core/base/CNotifier.h"
#include "core/base/CTimerable.h"
#include "core/files/CDirWalkerEvents.h"
#include "core/pool/CThreadPoolClient.h"
#include "core/results/CResultsProcessorEvents.h"
#include "core/search/CSearchThreadPoolEvents.h"
#include "core/search/CUrlProcessorEvents.h"
#include "core/search/CXmlConfigProcessorEvents.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kestrix {

class CKestrixDocHost;
class CSearchContext;
class CSearchRequest;
class CSearchRequestListener;
class CSearchThreadPool;
class IJobSearchInfo;
class IThreadPool;

// The document: the search controller. It owns the search pool, gathers the criteria of
// a search from its listeners, starts the search on the application pool, queues one
// site request per site source and per selected website, counts them, ends the search
// exactly once (when the last request ends, or by force after a stop), and fans out the
// document events to its listeners.
//
// Each search has a context of its own (CSearchContext) with its generation number and
// counters; the requests of a search hold it, so whatever an older search's requests
// still do touches only their own search.
//
// Made and destroyed on the UI thread, which owns a message queue: the document's timers
// run there. The document offers its listener list to the core's hub while it lives.
class CKestrixDoc : public CXmlConfigProcessorEvents,
                    public CNotifier<CKestrixEvents>,
                    public CSearchThreadPoolEvents,
                    public CUrlProcessorEvents,
                    public CThreadPoolClient,
                    public CDirWalkerEvents,
                    public CTimerable,
                    public CResultsProcessorEvents {
public:
    // Commands.
    static constexpr win::UINT kCmdUpdateCategories = 32773;
    static constexpr win::UINT kCmdStartSearch = 32775;
    static constexpr win::UINT kCmdStopSearch = 32782;
    // The document commands.
    static constexpr win::UINT kCmdNewSearch = 57600;
    static constexpr win::UINT kCmdOpen = 57601;
    static constexpr win::UINT kCmdSave = 57603;
    static constexpr win::UINT kCmdSaveAs = 57604;
    // Commands of others that the document enables only while no search runs.
    static constexpr win::UINT kCmdBack = 32795;
    static constexpr win::UINT kCmdForward = 32796;
    static constexpr win::UINT kCmdRefresh = 32797;
    static constexpr win::UINT kCmdHome = 32798;
    static constexpr win::UINT kCmdPrint = 57607;
    static constexpr win::UINT kCmdPrintPreview = 57609;
    static constexpr win::UINT kCmdNewCategory = 25530;

    // Timers of the document's window, with their periods.
    static constexpr win::UINT kTimerHomePage = 3;
    static constexpr win::UINT kTimerSelection = 16;
    static constexpr win::UINT kTimerForcedEnd = 17;
    static constexpr win::UINT kTimerSearchTimeout = 18;
    static constexpr win::UINT kHomePageDelayMs = 1500;
    static constexpr win::UINT kSelectionDelayMs = 250;
    static constexpr win::UINT kForcedEndDelayMs = 500;

    // Codes of the document's work items.
    static constexpr win::WPARAM kWorkCatalogueCheck = 1;
    static constexpr win::WPARAM kWorkSearch = 2;
    static constexpr win::WPARAM kWorkHomePage = 3;
    static constexpr win::WPARAM kWorkSearchDone = 4;
    static constexpr win::WPARAM kWorkCategoriesChanged = 5;

    // The search worker's two pauses: after OnSearchStarted, so that the results
    // thread has its new document before the first result; and after queuing.
    static constexpr int kSearchWorkPauseMs = 1000;
    // Past this many added results the search is stopped.
    static constexpr long kResultCap = 10000;
    // The frame's status icon after a document path from the command line was taken.
    static constexpr int kShellCommandIcon = 129;
    // The frame's status icon while Save As runs.
    static constexpr int kSaveFileIcon = 180;
    // Open and Save As: the document type, the folder under the root they start in.
    static constexpr const char* kDocumentExtension = "kxd";
    static constexpr const char* kDocumentInitialName = "searchResults";
    static constexpr const char* kDocumentFilter = "Kestrix Document Files (*.kxd)|*.kxd||";
    static constexpr const char* kResultsFolderName = "Results/";

    // `host` (not owned, outliving the document) gives what the program around offers;
    // null: none (headless).
    explicit CKestrixDoc(CKestrixDocHost* host = nullptr);
    ~CKestrixDoc() override;
    CKestrixDoc(const CKestrixDoc&) = delete;
    CKestrixDoc& operator=(const CKestrixDoc&) = delete;

    // --- The document's life (UI thread) ---
    virtual bool OnNewDocument();
    // Stops the search, shuts the search pool down, leaves the results thread and the
    // maintenance object, and lets the plug-ins go. The document takes no further
    // events of its requests.
    virtual void OnCloseDocument();
    // The application's closing fan-out, then true.
    virtual bool CanCloseFrame();
    // Makes the search pool (7 threads on the NT family, 4 otherwise), joins the
    // results thread and the maintenance object, makes the timer window and arms the
    // home-page timer.
    virtual void Initialize();

    // --- Commands (UI thread) ---
    // Runs a command of the document; false for a command that is not the document's.
    bool OnCommand(win::UINT id);
    // Whether a command of the document is enabled now.
    bool IsCommandEnabled(win::UINT id);

    // Starts a search (command 32775). Refused (false) while a search runs.
    bool OnStartSearch();
    // Stops the search (command 32782, the time-out, the result cap, closing). Any thread.
    void StopSearch();
    // No search runs and criteria filled by FillSearchInfo alone are complete.
    bool CanStartSearch();
    // Criteria filled by FillSearchInfo, with one reference for the caller; false (and
    // nothing handed out) while a search runs.
    bool CreateSearchInfo(IJobSearchInfo** info);
    // A search runs, or the results thread has not finished one. Any thread.
    bool IsSearching();
    // The site-selection test of the current search; the site file is not looked at.
    bool IsSiteSelected(const std::string& siteFile, const std::string& link);
    // Throws CKestrixException* when there is no search pool.
    CSearchThreadPool* GetSearchThreadPool();

    void NotifyConfigChanged();
    void NotifySearchForChanged(const std::string& text);
    void NotifyCategoriesUpdating();
    void NotifyCategoriesUpdated(bool changed);
    // One OnSelectionChanged 250 ms after the last of a burst of calls (UI thread).
    void ScheduleSelectionRefresh();
    // OnCategoriesChanged from the calling thread's message loop, after its current
    // message.
    void QueueCategoriesChanged();
    // Command 32773: OnCategoriesUpdating, then the catalogue check on the application
    // pool.
    void OnUpdateCategories();

    // --- Document commands (UI thread unless told) ---
    // Command 57600: OnNewSearch, no selection left in either file but the "ALL" state,
    // then OnConfigChanged.
    void NewSearch();
    // Command 57601: the open dialog, then the document it names.
    void OnFileOpen();
    // Command 57604: the save dialog, then the last search's results converted to the
    // file it names, by its extension (.kxd, .html, .htm; none given means .kxd).
    void OnFileSaveAs();
    // Every element of the file whose `selected` is "1" gets "0"; the file is saved.
    // False, with the reason, when the file cannot be read or saved. Any thread.
    static bool ClearSelection(const std::string& path, std::string* error = nullptr);
    // Writes results/default.html and tells OnHomePageReady, then opens a document that
    // waited for it (work item code 3: an application-pool thread on the NT family, the
    // UI thread otherwise).
    void BuildHomePage();
    // Loads a saved results document into the configuration and categories files and
    // shows it as the results page; before the home page exists it only waits for it
    // (true). False, with the reason and both files as they were, when the document is
    // missing or damaged or the files cannot be changed. Thread of the caller.
    virtual bool OnOpenDocument(const std::string& path, std::string* error = nullptr);
    // OnOpenDocument, and a failure shown to the user with the file and the reason.
    bool OpenDocument(const std::string& path);
    // Enabled exactly while no search runs.
    bool OnUpdateNotSearching();
    // Whether OnUpdateNotSearching decides a command's state.
    static bool IsNotSearchingCommand(win::UINT id);

    // --- State, readable on any thread ---
    // The counters of the last search (0 before the first).
    long GetOutstanding() const;
    long GetTotal() const;
    long GetFinished() const;
    long GetStarted() const;
    bool IsStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }
    // The generation number of the last search started (0 before the first).
    std::uint32_t GetSearchGeneration() const;
    std::shared_ptr<CSearchContext> GetCurrentSearch() const;

    bool IsHomePageBuilt() const { return m_homePageBuilt.load(); }
    void SetHomePageBuilt(bool built) { m_homePageBuilt = built; }
    std::string GetPendingDocumentPath() const;
    void SetPendingDocumentPath(const std::string& path);

    // --- Work items (on the item's thread) ---
    void Execute(win::WPARAM code, win::LPARAM data) override;

    // --- Events of the site requests (search-pool threads) ---
    // Queues a request for the website unless it is not selected; websites of clone
    // files and mapped websites are taken without the test.
    void OnWebsiteFound(CXmlConfigProcessor* processor, const std::string& siteFile,
                        const std::string& link, const std::string& friendlyName,
                        bool mapped) override;
    // Joins the request's events and counts it; on the queuing thread.
    void OnRequestQueued(CSearchThreadPool* pool, IThreadPoolRequest* request) override;
    void OnProcessingStarted(CUrlProcessor* processor) override;
    // Counts the request's end; the decrement that takes the outstanding count to 0
    // ends the search.
    void OnProcessingFinished(CUrlProcessor* processor, IJobSearchInfo* info) override;

    // --- The sites-folder walk (the search worker's thread) ---
    void OnDirectory(CDirWalker* walker, const std::string& fullPath, const std::string& name,
                     bool& recurse) override;
    void OnFile(CDirWalker* walker, const std::string& fullPath, const std::string& name) override;

    // --- Events of the results thread (on that thread) ---
    void OnResultAdded(CResultsProcessor* processor, _tagSiteMessage* message) override;
    void OnResultsCompleted(CResultsProcessor* processor) override;
    void OnSiteLimitReached(CResultsProcessor* processor, const std::string& siteName,
                            const std::string& siteLink) override;

    // --- Timers (UI thread) ---
    void OnTimer(win::UINT_PTR id) override;

protected:
    // The search worker, on an application-pool thread: OnSearchStarted, a pause, one
    // request for the site database and one per site file, a pause, then the worker's
    // hold on the outstanding count is dropped, whatever happened.
    virtual void SearchWork(IJobSearchInfo* criteria);

private:
    CKestrixDocHost& Host() const { return *m_host; }
    IThreadPool* ApplicationPool() const;
    // The current search has requests outstanding and has not ended.
    bool IsRunning() const;
    // The current search when it is still running, else null.
    std::shared_ptr<CSearchContext> LiveSearch(const CUrlProcessor* processor) const;
    bool IsCurrent(const std::shared_ptr<CSearchContext>& search) const;
    // Announces and queues a request on the search pool (takes its reference).
    void QueueSiteRequest(CSearchRequest* request);
    void DropHold(const std::shared_ptr<CSearchContext>& search);
    // The end of a search: OnSearchFinished once, then the categories are let go.
    void EndSearch(const std::shared_ptr<CSearchContext>& search);
    void ForceEnd();
    // Queues the done item once the finished fan-out has returned and the results
    // thread has completed after the end; the second of the two queues it, once.
    void QueueDoneWhenReady(const std::shared_ptr<CSearchContext>& search);
    void KillTimer(win::UINT id);
    void DestroySearchPool();
    void LeaveResults();

    CKestrixDocHost* const m_host;
    const std::shared_ptr<CSearchRequestListener> m_requestListener;

    // The search pool: made by Initialize, destroyed by OnCloseDocument. Queuing holds
    // the lock, so the pool is never destroyed under a request being queued.
    std::mutex m_poolLock;
    std::unique_ptr<CSearchThreadPool> m_searchPool;
    std::atomic<CSearchThreadPool*> m_searchPoolPtr{nullptr};

    mutable std::mutex m_searchLock; // guards m_search
    std::shared_ptr<CSearchContext> m_search;
    std::uint32_t m_lastGeneration = 0; // UI thread
    std::atomic<bool> m_stopRequested{false};

    std::atomic<bool> m_homePageBuilt{false};
    mutable std::mutex m_pathLock;
    std::string m_pendingDocumentPath;

    std::atomic<bool> m_joinedResults{false};
    bool m_closed = false;
};

} // namespace kestrix
