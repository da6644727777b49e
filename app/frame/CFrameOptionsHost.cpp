#include "app/frame/CFrameOptionsHost.h"

#include "app/dialogs/CDlgOptionsMisc.h"
#include "app/frame/CMainFrame.h"
#include "app/main/CKestrixApp.h"
#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "core/pool/CThreadPoolRequest.h"
#include "interfaces/IJobSearchInfo.h"

#include <wx/log.h>

namespace kestrix {

CFrameOptionsHost::CFrameOptionsHost(CKestrixApp& app, CKestrixDoc& doc, CMainFrame& frame)
    : m_app(app)
    , m_doc(doc)
    , m_frame(frame) {}

CFrameOptionsHost::~CFrameOptionsHost() {
    Revoke();
}

std::string CFrameOptionsHost::GetCategoriesFile() {
    return GetConfigData().GetCategoriesFile();
}

std::string CFrameOptionsHost::GetConfigFile() {
    return GetConfigData().GetConfigFile();
}

void CFrameOptionsHost::PostSitesCount(int count) {
    m_frame.SetSitesCount(count);
    m_doc.ScheduleSelectionRefresh();
}

void CFrameOptionsHost::PostStatesCount(int count) {
    m_frame.SetStatesCount(count);
    m_doc.ScheduleSelectionRefresh();
}

bool CFrameOptionsHost::IsAppStarted() {
    return m_app.IsStarted();
}

bool CFrameOptionsHost::IsSearching() {
    return m_doc.IsSearching();
}

std::optional<int> CFrameOptionsHost::GetCriteriaSitesCount() {
    IJobSearchInfo* info = nullptr;
    if (!m_doc.CreateSearchInfo(&info) || info == nullptr) {
        return std::nullopt;
    }
    LONG count = 0;
    info->GetSitesCount(&count);
    info->Release();
    return static_cast<int>(count);
}

bool CFrameOptionsHost::ClearSelection(std::string* error) {
    return CKestrixDoc::ClearSelection(GetCategoriesFile(), error);
}

void CFrameOptionsHost::ScheduleSelectionRefresh() {
    m_doc.ScheduleSelectionRefresh();
}

void CFrameOptionsHost::ReportError(const std::string& text) {
    wxLogError("%s", wxString::FromUTF8(text));
}

wxWindow* CFrameOptionsHost::CreateMiscellaneousPage(wxWindow* parent) {
    auto* page = new CDlgOptionsMisc(parent, GetConfigData());
    page->InitDialog();
    return page;
}

void CFrameOptionsHost::RunInBackground(std::function<void()> work) {
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        id = m_nextWork++;
        m_work.emplace(id, std::move(work));
    }
    // The item carries the work's number only; a work never run is dropped with the host.
    new CThreadPoolRequest(this, static_cast<win::WPARAM>(id), 0, m_app.GetApplicationPool());
}

void CFrameOptionsHost::Execute(win::WPARAM code, win::LPARAM /*data*/) {
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_work.find(static_cast<std::uint64_t>(code));
        if (found == m_work.end()) {
            return;
        }
        work = std::move(found->second);
        m_work.erase(found);
    }
    work();
}

} // namespace kestrix
