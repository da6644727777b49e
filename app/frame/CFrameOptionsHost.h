#pragma once

#include "app/options/COptionsPanelHost.h"
#include "core/pool/CThreadPoolClient.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace kestrix {

class CKestrixApp;
class CKestrixDoc;
class CMainFrame;

// What the options panel gets from the running program: the configuration object's
// files, the frame's status panes, the document's state and commands, and the
// application pool for its loads.
class CFrameOptionsHost final : public COptionsPanelHost, public CThreadPoolClient {
public:
    CFrameOptionsHost(CKestrixApp& app, CKestrixDoc& doc, CMainFrame& frame);
    ~CFrameOptionsHost() override;

    std::string GetCategoriesFile() override;
    std::string GetConfigFile() override;
    void PostSitesCount(int count) override;
    void PostStatesCount(int count) override;
    bool IsAppStarted() override;
    bool IsSearching() override;
    std::optional<int> GetCriteriaSitesCount() override;
    bool ClearSelection(std::string* error) override;
    void ScheduleSelectionRefresh() override;
    void ReportError(const std::string& text) override;
    void RunInBackground(std::function<void()> work) override;
    wxWindow* CreateMiscellaneousPage(wxWindow* parent) override;

    // An application-pool thread: runs the work queued under `code`.
    void Execute(win::WPARAM code, win::LPARAM data) override;

private:
    CKestrixApp& m_app;
    CKestrixDoc& m_doc;
    CMainFrame& m_frame;
    std::mutex m_lock; // guards the queued work
    std::map<std::uint64_t, std::function<void()>> m_work;
    std::uint64_t m_nextWork = 1;
};

} // namespace kestrix
