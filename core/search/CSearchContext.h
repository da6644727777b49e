#pragma once

#include "core/engine/CCloneFileWriter.h"
#include "platform/com/ComPtr.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace kestrix {

class CMapAnnouncements;
class CSiteDocument;
class CSiteIndex;
class IJobSearchInfo;

// What the requests of one search share with each other and with the document: the
// search's generation number, its criteria, the site-selection test over the categories
// file, the mapped websites announced so far, its stop flag, and the document's counters
// of the search. Every request holds the context of its own search, so a request that
// outlives its search can only touch that search's counters, never the next one's.
// Thread-safe.
class CSearchContext {
public:
    // The folder of clone files below the sites folder.
    static constexpr const char* kCloneFolder = CCloneFileWriter::kWorkFolder;

    CSearchContext(std::uint32_t generation, std::string categoriesFile, std::string sitesFolder);
    ~CSearchContext();
    CSearchContext(const CSearchContext&) = delete;
    CSearchContext& operator=(const CSearchContext&) = delete;

    std::uint32_t GetGeneration() const { return m_generation; }
    const std::string& GetSitesFolder() const { return m_sitesFolder; }
    const std::string& GetCategoriesFile() const { return m_categoriesFile; }

    // The criteria, with a reference held until the context goes. Set once, before the
    // context is handed to other threads.
    void SetCriteria(IJobSearchInfo* criteria);
    IJobSearchInfo* GetCriteria() const { return m_criteria.get(); }

    // Whether the categories file lists a `site` whose `url` equals the link, whose
    // `selected` is "1" and whose `exclude`, read as a decimal number, is 0 (absent: 0).
    // The file is read once, at the first test, and kept until ReleaseCategories.
    bool IsSiteSelected(const std::string& link);
    void ReleaseCategories();

    // Whether a site file is a clone file: it lies in the clone folder of the sites
    // folder (the folder name compared without regard to case).
    bool IsCloneFile(const std::string& siteFile) const;

    // The mapped websites announced in this search.
    const std::shared_ptr<CMapAnnouncements>& GetMapAnnouncements() const { return m_maps; }

    // The index of the site database, made at the first request of the search that asks
    // for it (again only when the database is another one), shared by all the others.
    std::shared_ptr<const CSiteIndex> GetDatabaseIndex(const CSiteDocument& database);

    // The search was stopped; wakes WaitForStop.
    void Stop();
    bool IsStopped() const { return m_stopped.load(std::memory_order_acquire); }
    // Waits up to `timeout`; true when the search was stopped (at once or meanwhile).
    bool WaitForStop(std::chrono::milliseconds timeout);

    // The document's counters of the search, changed only by atomic operations.
    // outstanding: requests queued and not finished, plus the search worker's hold.
    std::atomic<long> outstanding{0};
    std::atomic<long> total{0};
    std::atomic<long> finished{0};
    std::atomic<long> started{0};
    // Results the results thread added in this search.
    std::atomic<long> resultsAdded{0};

    // Each answers true exactly once per search, to the first caller.
    bool ClaimEnd() { return !m_ended.exchange(true, std::memory_order_acq_rel); }
    bool HasEnded() const { return m_ended.load(std::memory_order_acquire); }
    bool ClaimDone() { return !m_done.exchange(true, std::memory_order_acq_rel); }
    // The two steps that must both have happened before the search is done: the
    // finished fan-out has returned, and the results thread completed after the end.
    void SetFinishTold() { m_finishTold.store(true); }
    void SetResultsComplete() { m_resultsComplete.store(true); }
    bool IsReadyForDone() const { return m_finishTold.load() && m_resultsComplete.load(); }
    bool ClaimResultCap() { return !m_capped.exchange(true, std::memory_order_acq_rel); }

    // Keeps `life` alive as long as the context: listeners that the requests of the
    // search call, and that must outlive the last of them.
    void KeepAlive(std::shared_ptr<void> life) { m_life = std::move(life); }

private:
    const std::uint32_t m_generation;
    const std::string m_categoriesFile;
    const std::string m_sitesFolder;
    ComPtr<IJobSearchInfo> m_criteria;
    std::shared_ptr<CMapAnnouncements> m_maps;
    std::mutex m_indexLock;
    std::shared_ptr<const CSiteIndex> m_databaseIndex;

    std::mutex m_selectionLock; // the categories file is loaded, read and released under it
    bool m_selectionLoaded = false;
    std::unordered_set<std::string> m_selectedLinks;

    std::atomic<bool> m_stopped{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;

    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_done{false};
    // Sequentially consistent, so that of the two setters at least one sees both.
    std::atomic<bool> m_finishTold{false};
    std::atomic<bool> m_resultsComplete{false};
    std::atomic<bool> m_capped{false};
    std::shared_ptr<void> m_life;
};

} // namespace kestrix
