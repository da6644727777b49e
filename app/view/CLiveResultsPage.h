#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/results/CResultsProcessorEvents.h"
#include "core/search/CSearchThreadPoolEvents.h"
#include "core/search/CUrlProcessorEvents.h"
#include "platform/xml/XmlDocument.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrix {

namespace browser {
class WebBrowser;
}
class CResultsProcessor;
class IEnumSiteCategories;
struct _tagSearchResult;
struct _tagSiteMessage;

// Keeps the open results page up to date while a search runs, without
// reloading it: each accepted result is appended under every category that
// holds its site, the category's and the site's counters go up, and each
// site's status line says "Reading ...", "Timed out" or "Not Available".
//
// The page is touched on the UI thread only, by asynchronous scripts; a
// helper installed in the page on first use keeps an id -> element cache (a
// page walk per id, never per result), the counters' values and the sticky
// statuses. Values reach the scripts JSON-encoded; result texts are
// HTML-escaped and only http and https links become links.
//
// Records come from the results thread (sent: it waits for the insertion and
// then rests in proportion to its cost) and the search threads (reading:
// posted; page parsed: sent), all through the UI adapter's one FIFO.
class CLiveResultsPage final : public CKestrixEventsListener,
                               public CResultsProcessorEvents,
                               public CSearchThreadPoolEvents {
public:
    static constexpr const char* kReading = "Reading ...";
    static constexpr const char* kTimedOut = "Timed out";
    static constexpr const char* kNotAvailable = "Not Available";
    // Past this many results in one search the search is stopped.
    static constexpr long kResultCap = 10000;

    // One insertion: the ids of the list and both counters, and the item's HTML.
    struct Insertion {
        std::string list;
        std::string categoryCounter;
        std::string siteCounter;
        std::string html;
    };

    // `browser` (UI thread) outlives the page.
    explicit CLiveResultsPage(browser::WebBrowser& browser);
    ~CLiveResultsPage() override;
    CLiveResultsPage(const CLiveResultsPage&) = delete;
    CLiveResultsPage& operator=(const CLiveResultsPage&) = delete;

    // --- The page's ids and fragments ---
    // A category's part of the ids: blanks, then "'", become "_".
    static std::string CategoryId(const std::string& category);
    // CATID + "____" + the site name with "'" made "_".
    static std::string SiteElementId(const std::string& category, const std::string& site);
    // The HTML of one result (the list item's content).
    static std::string ResultFragment(const _tagSearchResult& result, const std::string& openRoot);
    // The status of a parsed page by its read status: "Timed out" (2),
    // "Not Available" (4), else empty.
    static std::string StatusFor(std::int32_t readStatus);
    // The scripts sent to the page.
    static std::string InsertScript(const std::vector<Insertion>& insertions);
    static std::string StatusScript(const std::vector<std::string>& statusIds,
                                    const std::string& status);

    // --- The handlers, UI thread ---
    // A new search: the categories file is read again; the counter restarts.
    void StartSearch();
    // Shows one result under each of its site's categories.
    void InsertResult(const _tagSiteMessage& record);
    // The status of the record's site (and its mapped sites) in every category.
    void SetSiteStatus(const _tagSiteMessage& record, const std::string& status);
    // Clears the statuses still shown of every site of the criteria.
    void FinishSearch(IJobSearchInfo* criteria);

    long GetResultCount() const { return m_resultCount.load(); }
    std::int32_t GetLastInsertionMs() const { return m_lastInsertionMs.load(); }

    // --- Listener events (their threads) ---
    void OnAppStarted(CKestrixApp* app) override;
    void OnSearchStarted(CKestrixDoc* doc, IJobSearchInfo* info) override;
    void OnSearchFinished(CKestrixDoc* doc, IJobSearchInfo* info) override;
    // The results thread: counts, sends the copy to the UI thread, reports the time.
    void OnResultAdded(CResultsProcessor* processor, _tagSiteMessage* message) override;
    void OnSearchStarting(CKestrixDoc* doc) override;
    void OnStopSearch(CKestrixDoc* doc) override;
    // A queued request's reading and page-parsed events reach the page through
    // a tap that outlives it (requests may outlive the page).
    void OnRequestQueued(CSearchThreadPool* pool, IThreadPoolRequest* request) override;

    // The results thread this page listens to (none: the application's).
    void SetResultsProcessor(CResultsProcessor* processor);
    // Test seam: the document the cap stops (none: the application's).
    void SetDocument(CKestrixDoc* doc) { m_doc = doc; }

private:
    std::vector<std::string> CategoriesOf(const std::string& site);
    void RunScript(const std::string& script);
    // A script of InsertScript or StatusScript as the page's next in order.
    static std::string Sequenced(const std::string& script, std::uint64_t number);
    void LeaveResults();
    class RequestTap;
    struct Shared {
        std::atomic<bool> alive{true}; // cleared on the UI thread when the page goes
        std::atomic<bool> stopRequested{false};
    };

    browser::WebBrowser& m_browser;
    std::shared_ptr<Shared> m_shared;
    RequestTap* m_tap;            // left to the requests when the page goes
    std::uint64_t m_sequence = 0; // UI thread
    CKestrixDoc* m_doc = nullptr;
    std::mutex m_resultsLock;
    CResultsProcessor* m_results = nullptr;
    std::atomic<long> m_resultCount{0};
    std::atomic<std::int32_t> m_lastInsertionMs{10};
    // UI thread: the categories of the search, and the enumerator over them.
    xml::XmlDocument m_categories;
    IEnumSiteCategories* m_siteCategories = nullptr;
};

} // namespace kestrix
