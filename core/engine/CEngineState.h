#pragma once

#include "core/engine/UrlInfo.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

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

    CEngineState() = default;
    ~CEngineState();
    CEngineState(const CEngineState&) = delete;
    CEngineState& operator=(const CEngineState&) = delete;

    // The criteria, with a reference held.
    void SetCriteria(IJobSearchInfo* criteria);
    IJobSearchInfo* GetCriteria() const { return m_criteria; }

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

    // The request queue, in order; the head stays queued while it is processed.
    void Enqueue(std::unique_ptr<_tagUrlInfo> request);
    _tagUrlInfo* Head() const;
    void PopHead();
    void ClearQueue();
    bool QueueEmpty() const { return m_queue.empty(); }
    std::size_t QueueSize() const { return m_queue.size(); }
    const _tagUrlInfo& QueuedAt(std::size_t index) const { return *m_queue[index].first; }

    // Addresses fetched so far (for a POST with its body appended).
    void AddFetched(const std::string& address);
    const std::vector<std::string>& Fetched() const { return m_fetched; }
    // Whether the address was fetched or is the address of a queued request (exact).
    bool IsFetchedOrQueued(const std::string& address) const;

private:
    IJobSearchInfo* m_criteria = nullptr;
    std::atomic<bool> m_stopped{false};
    std::mutex m_sessionLock;
    inet::Session* m_session = nullptr;

    std::unordered_set<std::string> m_acceptedLinks; // lower-cased
    // Each request with its address as queued, which is what the follow test compares.
    std::deque<std::pair<std::unique_ptr<_tagUrlInfo>, std::string>> m_queue;
    std::unordered_multiset<std::string> m_queuedAddresses;
    std::vector<std::string> m_fetched;
    std::unordered_set<std::string> m_fetchedSet;
};

} // namespace kestrix
