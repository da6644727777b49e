#pragma once

#include "core/config/CSearchHistory.h"
#include "core/pool/CThreadPoolClient.h"

#include <deque>
#include <mutex>
#include <string>

namespace kestrix {

class CKestrixDoc;
class IManageJobSearchInfo;
class IThreadPool;

// What the search tool bar does apart from its windows: its two boxes (a
// CSearchHistory, which the bar mirrors), Enter starting a search, the criteria it hands
// to a search, and the history saved when a search starts and when the program closes.
// Made, used and destroyed on the UI thread; only the save of a starting search runs on
// a pool thread.
class CToolBarSearchForModel : public CThreadPoolClient {
public:
    // The work item that saves a starting search.
    static constexpr win::WPARAM kWorkSaveSearch = 0;

    // `pool` (not owned) takes the saves; null: the application pool.
    explicit CToolBarSearchForModel(std::string configFile, IThreadPool* pool = nullptr);
    ~CToolBarSearchForModel() override;
    CToolBarSearchForModel(const CToolBarSearchForModel&) = delete;
    CToolBarSearchForModel& operator=(const CToolBarSearchForModel&) = delete;

    CSearchHistory& GetHistory() { return m_history; }

    // Both boxes afresh from the configuration file (after start and every change).
    bool Reload() { return m_history.Load(); }

    // Enter in the search-string box: with automatic start set and the document ready
    // for a search, the search starts. True when it did.
    bool OnEnter(CKestrixDoc& doc);

    // A search is starting: the text joins the history (true when the box got a new
    // entry), and the string and type are saved on the pool. The bar then disables its
    // boxes.
    bool OnSearchStarting();

    // The search string and the selected type (-1: none) for the criteria.
    void FillSearchInfo(IManageJobSearchInfo* info) const;

    // The program closes: saves still queued, then the whole history (SaveAll).
    bool OnAppClosing(std::string* error = nullptr);

    // On a pool thread (in the UI thread's loop on the 9x family): the oldest queued
    // save.
    void Execute(win::WPARAM code, win::LPARAM data) override;

private:
    struct SaveRecord {
        std::string text;
        int typeIndex = -1;
    };

    CSearchHistory m_history;
    IThreadPool* const m_pool;
    // Saves run in the order their searches started, one at a time.
    std::mutex m_saveLock;
    std::mutex m_queueLock;
    std::deque<SaveRecord> m_queued;
};

} // namespace kestrix
