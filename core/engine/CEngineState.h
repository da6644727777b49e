#pragma once

#include "core/engine/UrlInfo.h"
#include "platform/com/ComPtr.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

namespace kestrix {

class CMapAnnouncements;
class CSiteDocument;
class CSiteIndex;
class IJobSearchInfo;

namespace inet {
class Session;
}

// What one engine (one website of one search) keeps between its steps: its settings,
// the stop flag, the counters and lists of results, and the request queue. Only the
// engine's thread touches it, except Stop, which may come from any thread.
class CEngineState {
public:
    // Results reported per engine; the ones after are counted, not reported.
    static constexpr std::uint32_t kMaxReportedResults = 500;
    // Pages one url may fetch through followed links. Links may lead on forever (a
    // relative "x/" resolves to a longer address on every page) on pages that bring no
    // result, so the result cap alone does not end them.
    static constexpr std::uint32_t kMaxFollowedPages = 500;

    CEngineState();
    ~CEngineState();
    CEngineState(const CEngineState&) = delete;
    CEngineState& operator=(const CEngineState&) = delete;

    // The criteria, with a reference held.
    void SetCriteria(IJobSearchInfo* criteria);
    IJobSearchInfo* GetCriteria() const { return m_criteria.get(); }

    std::string websiteLink;  // the website to run
    std::string siteFilePath; // its site file; empty for the site database
    std::string sitesFolder;  // Config/Sites, where maps are found and clones written
    // The document the website comes from (its maps are looked up in it for the site
    // file "searchconfig.xml"); none: the url's own document.
    std::shared_ptr<const CSiteDocument> sourceDocument;
    // The site database, shared read-only by the engines of a search (maps are looked up
    // in it); none when it could not be loaded.
    std::shared_ptr<const CSiteDocument> siteDatabase;
    // Its index, made once per search; none: each engine indexes it for itself.
    std::shared_ptr<const CSiteIndex> siteDatabaseIndex;
    // The mapped websites already announced in this search; none: announce every one.
    std::shared_ptr<CMapAnnouncements> announcedMaps;
    bool ntFamily = true;

    // Sets the stop flag and closes the session in use, which ends a fetch in progress.
    // Any thread.
    void Stop();
    bool IsStopped() const { return m_stopped.load(std::memory_order_acquire); }
    // The session that Stop closes; set and cleared by the engine around its fetches.
    void SetSessionInUse(inet::Session* session);

    std::uint32_t acceptedCount = 0; // results accepted so far
    std::int32_t firstRule = 0;      // a rule element outside a group has been applied
    // False for a link accepted before (compared without case). The key form is the
    // link in lower case.
    bool AddAcceptedLink(const std::string& link);
    bool AddAcceptedKey(const std::string& lowerCaseLink);

    // The request queue of one url, in order; the head stays queued while it is
    // processed. Clearing it also renews the url's follow budget.
    void Enqueue(std::unique_ptr<_tagUrlInfo> request);
    _tagUrlInfo* Head() const;
    void PopHead();
    void ClearQueue();
    bool QueueEmpty() const { return m_queue.empty(); }
    std::size_t QueueSize() const { return m_queue.size(); }
    const _tagUrlInfo& QueuedAt(std::size_t index) const { return *m_queue[index].first; }

    // Takes one page of the url's follow budget; false once it is spent.
    bool TakeFollowedPage();

    // Addresses fetched so far (for a POST with its body appended).
    void AddFetched(const std::string& address);
    // Whether the address was fetched or is the address of a queued request (exact).
    bool IsFetchedOrQueued(const std::string& address) const;

private:
    ComPtr<IJobSearchInfo> m_criteria;
    std::atomic<bool> m_stopped{false};
    std::mutex m_sessionLock;
    inet::Session* m_session = nullptr;

    std::unordered_set<std::string> m_acceptedLinks; // lower-cased
    // Each request with its address as queued, which is what the follow test compares.
    std::deque<std::pair<std::unique_ptr<_tagUrlInfo>, std::string>> m_queue;
    std::unordered_multiset<std::string> m_queuedAddresses;
    std::uint32_t m_followedPages = 0;
    // Fetched addresses by hash: the set lives as long as the engine and addresses may
    // be long, so keeping them whole would cost the sum of their lengths. Two addresses
    // of one site sharing a 64-bit hash only means one of them is not followed.
    std::unordered_set<std::uint64_t> m_fetchedHashes;
};

} // namespace kestrix
