#include "app/main/CKestrixApp.h"

#include "app/frame/CMainFrame.h"
#include "app/main/CAboutDlg.h"
#include "app/main/CSingleInstance.h"
#include "app/main/CUiAdapter.h"
#include "app/main/IconResources.h"
#include "app/startup/CConfigExtracter.h"
#include "app/startup/CDlgInetCheck.h"
#include "app/startup/CMaintenanceCenter.h"
#include "core/base/CKestrixException.h"
#include "core/base/CKestrixHub.h"
#include "core/config/CConfigData.h"
#include "core/config/CProfile.h"
#include "core/document/CKestrixDoc.h"
#include "core/results/CResultsProcessor.h"
#include "platform/text/AsciiText.h"

#include <atomic>
#include <filesystem>
#include <wx/filedlg.h>
#include <wx/html/helpctrl.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace kestrix {

namespace {
std::atomic<CKestrixApp*> g_app{nullptr};

// Each step of the start-up message runs whatever the others did.
template <class F> void Guarded(F&& step) {
    try {
        step();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}
} // namespace

CKestrixApp::CKestrixApp() {
    SetEnabled(true);
    g_app = this;
    // Before anything is made: listeners join the application as they are built.
    CKestrixHub::Get().InstallApplication(this, this);
}

CKestrixApp::~CKestrixApp() {
    CKestrixHub::Get().RemoveApplication();
    CKestrixApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CKestrixApp* CKestrixApp::Get() {
    return g_app.load();
}

// --- Start-up ---

bool CKestrixApp::IsEmbeddingSwitch(const std::string& arg) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) {
        return false;
    }
    const std::string_view name = std::string_view(arg).substr(1);
    return text::EqualsNoCase(name, "Embedding") || text::EqualsNoCase(name, "Automation");
}

bool CKestrixApp::InitInstance(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (IsEmbeddingSwitch(arg)) {
            m_embedding = true;
        } else if (!arg.empty() && arg[0] != '-' && m_commandLineDocument.empty()) {
            m_commandLineDocument = arg;
        }
    }
    if (!StartSingleInstance()) {
        return false;
    }
    CreateImageList();
    CreateMaintenance();
    CreateThreadPool();
    CreateDeployment();
    StartResultsThread();
    if (!RunStartupChecks()) {
        return false;
    }
    if (m_embedding) {
        return true;
    }
    if (!ProcessShellCommand()) {
        return false;
    }
    PostResultsStarted();
    CreatePlugInsManager();
    ShowMainWindow();
    PostAppStarted();
    return true;
}

bool CKestrixApp::StartSingleInstance() {
    m_instance = std::make_unique<CSingleInstance>(kAppName);
    // The listening thread hands the path to the UI thread and returns.
    const CSingleInstance::Role role =
        m_instance->Start(m_commandLineDocument, [](const std::string& path) {
            if (CUiAdapter* adapter = CUiAdapter::Get()) {
                adapter->Post([path] {
                    if (CKestrixApp* app = CKestrixApp::Get()) {
                        app->OnSecondInstance(path);
                    }
                });
            }
        });
    return role != CSingleInstance::Role::Second;
}

void CKestrixApp::OnSecondInstance(const std::string& documentPath) {
    if (m_frame == nullptr) {
        return;
    }
    if (m_frame->IsIconized()) {
        m_frame->Iconize(false);
    }
    m_frame->Show(true);
    m_frame->Raise();
    m_frame->OpenDocumentPath(documentPath);
}

void CKestrixApp::CreateImageList() {
    SmallIcons();
}

wxImageList& CKestrixApp::SmallIcons() {
    if (!m_smallIcons) {
        m_smallIcons = std::make_unique<wxImageList>(kSmallIconSize, kSmallIconSize, true, 10);
    }
    return *m_smallIcons;
}

void CKestrixApp::CreateMaintenance() {
    m_maintenance = std::make_unique<CMaintenanceCenter>();
}

void CKestrixApp::CreateThreadPool() {
    Create(0);
    CThreadPoolHolder::SetApplicationPool(this);
}

void CKestrixApp::CreateDeployment() {
    m_deployment = std::make_unique<CConfigExtracter>();
}

void CKestrixApp::StartResultsThread() {
    m_resultsThread = std::make_unique<CResultsProcessor>();
    m_resultsThread->CreateThread();
}

bool CKestrixApp::RunStartupChecks() {
    if (!m_maintenance) {
        return false;
    }
    CDlgInetCheck dialog(nullptr, *m_maintenance, m_deployment.get());
    return dialog.ShowModal() == wxID_OK;
}

bool CKestrixApp::ProcessShellCommand() {
    m_document = std::make_unique<CKestrixDoc>(this);
    if (!m_document->OnNewDocument()) {
        return false;
    }
    m_frame = new CMainFrame(*this, *m_document);
    m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_frame) {
            m_frame = nullptr;
        }
        event.Skip();
    });
    if (!m_commandLineDocument.empty()) {
        std::error_code error;
        const std::string path = std::filesystem::absolute(m_commandLineDocument, error).string();
        if (!m_document->OnOpenDocument(error ? m_commandLineDocument : path)) {
            return false;
        }
    }
    return true;
}

void CKestrixApp::PostResultsStarted() {
    if (m_resultsThread && m_resultsThread->GetThreadId() != 0) {
        win::PostThreadMessage(m_resultsThread->GetThreadId(), kMsgAppStarted);
    }
}

void CKestrixApp::CreatePlugInsManager() {
    // The plug-in host comes with its own part of the program.
}

void CKestrixApp::ShowMainWindow() {
    if (m_frame != nullptr) {
        m_frame->ShowAsSaved();
    }
}

void CKestrixApp::PostAppStarted() {
    // Through the UI thread's loop, after the window is up.
    if (CUiAdapter* adapter = CUiAdapter::Get()) {
        adapter->Post([this] { OnAppStarted(); });
    } else {
        OnAppStarted();
    }
}

void CKestrixApp::OnAppStarted() {
    Guarded([this] { InitializeDocument(); });
    m_started = true;
    Guarded([this] { FireAppStarted(); });
    Guarded([this] { WriteRootPath(); });
}

void CKestrixApp::InitializeDocument() {
    if (m_document) {
        m_document->Initialize();
    }
}

void CKestrixApp::FireAppStarted() {
    CKestrixHub::Get().FireAppStarted();
}

void CKestrixApp::WriteRootPath() {
    CProfile::WriteProfileString("Config", "RootPath", GetConfigData().GetRootFolder());
}

void CKestrixApp::OnRefreshConfig() {
    Guarded([this] {
        if (m_document) {
            m_document->NotifyConfigChanged();
        }
    });
}

// --- Exit ---

int CKestrixApp::ExitInstance() {
    if (m_exited) {
        return 0;
    }
    m_exited = true;
    if (CUiAdapter* adapter = CUiAdapter::Get()) {
        adapter->SetClosing();
    }
    DeleteMaintenance();
    DeleteDeployment();
    ReleaseConfigInterface();
    m_stragglers = !QuitResultsThread();
    ShutDownThreadPool();
    DeletePlugIns();
    StopSingleInstance();
    return 0;
}

void CKestrixApp::DeleteMaintenance() {
    m_maintenance.reset();
}

void CKestrixApp::DeleteDeployment() {
    m_deployment.reset();
}

void CKestrixApp::ReleaseConfigInterface() {
    // The configuration interface comes with the plug-in interfaces.
}

bool CKestrixApp::QuitResultsThread() {
    if (!m_resultsThread) {
        return true;
    }
    if (m_resultsThread->Quit(kResultsQuitWaitMs)) {
        m_resultsThread.reset();
        return true;
    }
    // Still running: the thread keeps its object, which is never destroyed under it.
    (void)m_resultsThread.release();
    return false;
}

void CKestrixApp::ShutDownThreadPool() {
    CThreadPoolHolder::SetApplicationPool(nullptr);
    Destroy();
}

void CKestrixApp::DeletePlugIns() {
    DeletePlugInsManager();
}

void CKestrixApp::StopSingleInstance() {
    if (m_instance) {
        m_instance->Stop();
        m_instance.reset();
    }
}

void CKestrixApp::DeletePlugInsManager() {}

CPlugInsManager* CKestrixApp::GetPlugInsManager() const {
    throw new CKestrixException("CPlugInsManager* CKestrixApp::GetPlugInsManager()");
}

// --- Fan-outs ---

void CKestrixApp::FireSettingChange() {
    Fire([this](CKestrixAppEvents* listener) { listener->OnSettingChange(this); });
}

void CKestrixApp::FireGetMessageString(std::string& text) {
    Fire([this, &text](CKestrixAppEvents* listener) { listener->OnGetMessageString(this, text); });
}

void CKestrixApp::FireAppClosing() {
    wxBusyCursor wait;
    Fire([](CKestrixAppEvents* listener) { listener->OnAppClosing(); });
    // From here no thread waits for the UI thread: it is about to stop them.
    if (CUiAdapter* adapter = CUiAdapter::Get()) {
        adapter->SetClosing();
    }
}

void CKestrixApp::FireShowCategory(const std::string& category) {
    Fire([this, &category](CKestrixAppEvents* listener) {
        listener->OnShowCategory(this, category);
    });
}

void CKestrixApp::FireRefreshCategories() {
    Fire([this](CKestrixAppEvents* listener) { listener->OnRefreshCategories(this, {}); });
}

// --- Icons, help, About ---

wxIcon CKestrixApp::GetSmallIcon(int iconId) {
    auto found = m_iconCache.find(iconId);
    if (found == m_iconCache.end()) {
        const wxBitmap bitmap = LoadIconResource(iconId, kSmallIconSize);
        if (!bitmap.IsOk()) {
            return wxIcon();
        }
        found = m_iconCache.emplace(iconId, SmallIcons().Add(bitmap)).first;
    }
    return SmallIcons().GetIcon(found->second);
}

int CKestrixApp::GetCachedIconCount() const {
    return static_cast<int>(m_iconCache.size());
}

std::string CKestrixApp::GetHelpBookPath() {
    return GetConfigData().GetProgramFolder() + "/" + kHelpBook;
}

bool CKestrixApp::LoadHelp() {
    if (m_help) {
        return true;
    }
    const std::string book = GetHelpBookPath();
    if (!std::filesystem::is_regular_file(book)) {
        return false;
    }
    auto help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
    if (!help->AddBook(wxFileName(wxString::FromUTF8(book)))) {
        return false;
    }
    m_help = std::move(help);
    return true;
}

void CKestrixApp::ShowHelpContents() {
    if (LoadHelp()) {
        m_help->DisplayContents();
    }
}

void CKestrixApp::ShowHelpTopic(const std::string& topic) {
    if (LoadHelp()) {
        m_help->Display(wxString::FromUTF8(topic));
    }
}

void CKestrixApp::ShowAbout(wxWindow* parent) {
    CAboutDlg dialog(parent);
    dialog.ShowModal();
}

// --- CKestrixDocHost ---

CSearchThreadPoolEvents* CKestrixApp::GetResultsPoolListener() {
    return m_resultsThread.get();
}

CNotifier<CResultsProcessorEvents>* CKestrixApp::GetResultsEvents() {
    return m_resultsThread.get();
}

bool CKestrixApp::IsResultsIdle() {
    return !m_resultsThread || m_resultsThread->IsIdle();
}

void CKestrixApp::QueueVersionCheck() {
    if (m_maintenance) {
        m_maintenance->QueueVersionCheck();
    }
}

void CKestrixApp::SetStatusIcon(const std::string& tip, int icon) {
    if (m_frame != nullptr) {
        m_frame->SetStatusIcon(tip, icon);
    }
}

bool CKestrixApp::AskFileName(const FileDialog& dialog, std::string& path) {
    long style = dialog.save ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (dialog.overwritePrompt) {
        style |= wxFD_OVERWRITE_PROMPT;
    }
    // "caption|pattern||" is wx's own filter form once the trailing bars go.
    std::string filter = dialog.filter;
    while (!filter.empty() && filter.back() == '|') {
        filter.pop_back();
    }
    wxFileDialog files(m_frame, dialog.save ? "Save As" : "Open",
                       wxString::FromUTF8(dialog.initialFolder),
                       wxString::FromUTF8(dialog.initialName), wxString::FromUTF8(filter), style);
    if (files.ShowModal() != wxID_OK) {
        return false;
    }
    path = files.GetPath().utf8_string();
    if (!dialog.defaultExtension.empty() && std::filesystem::path(path).extension().empty()) {
        path += "." + dialog.defaultExtension;
    }
    return true;
}

void CKestrixApp::ShowDocumentError(const std::string& text) {
    auto show = [this, text] {
        wxMessageBox(wxString::FromUTF8(text), kAppName, wxOK | wxICON_ERROR, m_frame);
    };
    CUiAdapter* adapter = CUiAdapter::Get();
    if (adapter != nullptr && !adapter->IsUiThread()) {
        adapter->Post(show);
    } else {
        show();
    }
}

void CKestrixApp::AddToRecentFileList(const std::string& path) {
    auto add = [this, path] {
        if (m_frame != nullptr) {
            m_frame->GetRecentFiles().Add(path);
        }
    };
    CUiAdapter* adapter = CUiAdapter::Get();
    if (adapter != nullptr && !adapter->IsUiThread()) {
        adapter->Post(add);
    } else if (adapter != nullptr || wxThread::IsMain()) {
        // Without an adapter no other thread may touch the menu.
        add();
    }
}

void CKestrixApp::SetWaitCursor(bool on) {
    if (on) {
        wxBeginBusyCursor();
    } else if (wxIsBusy()) {
        wxEndBusyCursor();
    }
}

bool CKestrixApp::DeployWebFolder() {
    return m_deployment && m_deployment->DeployWebFolder();
}

// --- Accessors ---

CKestrixDoc* FindTheDocument() {
    CKestrixApp* app = CKestrixApp::Get();
    return app != nullptr ? app->GetDocument() : nullptr;
}

CKestrixDoc* GetTheDocument() {
    if (CKestrixDoc* doc = FindTheDocument()) {
        return doc;
    }
    throw new CKestrixException("CKestrixDoc* GetTheDocument() throw()");
}

CKestrixView* GetTheBrowserView() {
    CKestrixApp* app = CKestrixApp::Get();
    CMainFrame* frame = app != nullptr ? app->GetMainFrame() : nullptr;
    if (frame != nullptr && frame->GetView() != nullptr) {
        return frame->GetView();
    }
    throw new CKestrixException("CKestrixView* GetTheBrowserView()");
}

CPlugInsManager* GetThePlugInsManager() {
    CKestrixApp* app = CKestrixApp::Get();
    if (app == nullptr) {
        throw new CKestrixException("CPlugInsManager* CKestrixApp::GetPlugInsManager()");
    }
    return app->GetPlugInsManager();
}

CResultsProcessor* GetTheResultsProcessor() {
    CKestrixApp* app = CKestrixApp::Get();
    return app != nullptr ? app->GetResultsThread() : nullptr;
}

CConfigExtracter* GetTheConfigExtracter() {
    CKestrixApp* app = CKestrixApp::Get();
    return app != nullptr ? app->GetConfigExtracter() : nullptr;
}

IThreadPool* GetTheThreadPool() {
    CKestrixApp* app = CKestrixApp::Get();
    return app != nullptr ? app->GetPool() : nullptr;
}

CMaintenanceCenter* GetTheMaintenanceCenter() {
    CKestrixApp* app = CKestrixApp::Get();
    return app != nullptr ? app->GetMaintenanceCenter() : nullptr;
}

} // namespace kestrix
