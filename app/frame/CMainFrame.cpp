#include "app/frame/CMainFrame.h"

#include "app/frame/CFrameOptionsHost.h"
#include "app/frame/CStatusTexts.h"
#include "app/frame/CToolBarSearchFor.h"
#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"
#include "app/main/IconResources.h"
#include "app/options/CGuiOprtionsStatesPanel.h"
#include "app/startup/CMaintenanceCenter.h"
#include "app/view/CDlgHiddenBrowser.h"
#include "app/view/CKestrixAppView.h"
#include "app/view/CLiveResultsPage.h"
#include "core/config/CConfigData.h"
#include "core/config/CProfile.h"
#include "core/document/CKestrixDoc.h"
#include "core/results/CResultsProcessor.h"
#include "platform/gui/CGuiDockManager.h"

#include <algorithm>
#include <cstdlib>
#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace kestrix {

namespace {

// Wide enough for the longest caption of its pages ("Always use the program's own browser").
constexpr int kOptionsWidth = 320;

bool IsWayland() {
    const char* backend = std::getenv("GDK_BACKEND");
    if (backend != nullptr && std::string(backend).find("x11") != std::string::npos) {
        return false;
    }
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && *display != '\0';
}

CWindowPos::Rect WorkArea() {
    const wxRect area = wxDisplay(0u).GetClientArea();
    return {area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1};
}

} // namespace

CMainFrame::CMainFrame(CKestrixApp& app, CKestrixDoc& doc)
    : wxFrame(nullptr, wxID_ANY, kTitle, wxDefaultPosition, wxSize(1000, 700),
              wxDEFAULT_FRAME_STYLE, CKestrixApp::kWindowClassName)
    , m_app(app)
    , m_doc(doc)
    , m_placement(std::make_unique<CWindowPos>(kPlacementName, GetConfigData().GetConfigFile(),
                                               WorkArea())) {
    const wxBitmap icon = LoadIconResource(128, 32);
    if (icon.IsOk()) {
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(icon);
        SetIcon(frameIcon);
    }
    CreateMenus();
    CreateToolBar();
    CreateStatusPanes();

    m_client = new wxPanel(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_view = new CKestrixAppView(m_client, *this, app.GetMaintenanceCenter());
    row->Add(m_view, 1, wxEXPAND);
    // The options work panel, docked at the right.
    m_options = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(kOptionsWidth, -1));
    m_optionsHost = std::make_unique<CFrameOptionsHost>(app, doc, *this);
    m_optionsPanel = new CGuiOprtionsStatesPanel(m_options, *m_optionsHost);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_optionsPanel, 1, wxEXPAND);
    m_options->SetSizer(column);
    m_client->SetSizer(row);
    // The search tool bar under the main one, above the view.
    m_searchBar = new CToolBarSearchFor(this, m_doc, GetConfigData().GetConfigFile());
    CreateBars();

    Bind(wxEVT_MENU, &CMainFrame::OnMenuCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CMainFrame::OnDesktopSettingsChanged, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { PlaceStatusIcons(); });
    });
    m_showTimer.SetOwner(this, kTimerShow);
    Bind(wxEVT_TIMER, &CMainFrame::OnShowTimer, this, kTimerShow);
    m_showTimer.StartOnce(kShowDelayMs);

    const CWindowPos::Rect& r = m_placement->GetRect();
    if (m_placement->IsValid() && r.right > r.left && r.bottom > r.top) {
        if (IsWayland()) {
            SetSize(r.right - r.left, r.bottom - r.top);
        } else {
            SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    } else {
        Centre();
    }
    ShowSitesCount(0);
    ShowStatesCount(0);
    ShowIdleMessage();
    Attach();
}

CMainFrame::~CMainFrame() {
    Unregister();
    // The bar manager lets go of the bars before they are destroyed.
    m_bars.reset();
    // Child windows go after the members; the options panel must go before its host.
    delete m_options;
    m_options = nullptr;
    m_optionsPanel = nullptr;
    m_showTimer.Stop();
    if (m_results != nullptr) {
        m_results->CNotifier<CResultsProcessorEvents>::Unregister(this);
    }
}

void CMainFrame::CreateMenus() {
    auto* file = new wxMenu;
    file->Append(ToWxId(kCmdNew), "&New Search\tCtrl+N");
    file->Append(ToWxId(kCmdOpen), "&Open...\tCtrl+O");
    file->Append(ToWxId(kCmdSaveAs), "Save &As...");
    file->AppendSeparator();
    file->Append(ToWxId(kCmdPrint), "&Print...\tCtrl+P");
    file->Append(ToWxId(kCmdPrintPreview), "Print Pre&view...");
    file->Append(ToWxId(CKestrixApp::kCmdPrintSetup), "P&rint Setup...");
    file->AppendSeparator();
    file->AppendSeparator();
    file->Append(ToWxId(kCmdExit), "E&xit");
    // Between the two separators.
    m_recentFiles =
        std::make_unique<CRecentFileList>(*file, ToWxId(kCmdRecentFile1), ToWxId(kCmdExit));
    auto* edit = new wxMenu;
    edit->Append(ToWxId(kCmdNewCategory), "New Category");
    edit->Append(ToWxId(kCmdNewSite), "New &Site");
    edit->AppendSeparator();
    edit->Append(ToWxId(kCmdSettings), "Settings ...");
    auto* tools = new wxMenu;
    tools->Append(ToWxId(CKestrixDoc::kCmdStartSearch), "&Start search");
    tools->Append(ToWxId(CKestrixDoc::kCmdStopSearch), "S&top search");
    tools->AppendSeparator();
    tools->Append(ToWxId(kCmdHome), "&Home");
    tools->Append(ToWxId(kCmdSearchResults), "&Search results");
    tools->AppendSeparator();
    tools->AppendCheckItem(ToWxId(kCmdCategories), "&Categories");
    tools->AppendCheckItem(ToWxId(kCmdSearchOptions), "&Search options");
    auto* plugIns = new wxMenu;
    plugIns->AppendCheckItem(ToWxId(kCmdPlugIns), "Installed &Plug-Ins");
    auto* help = new wxMenu;
    help->Append(ToWxId(CKestrixApp::kCmdHelp), "&Instruction Manual");
    help->AppendSeparator();
    help->Append(ToWxId(CKestrixApp::kCmdAbout), "&About Kestrix...");
    help->AppendSeparator();
    help->Append(ToWxId(kCmdLicense), "&Software License");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(tools, "&Tools");
    bar->Append(plugIns, "&Plug-Ins");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_HORZ_LAYOUT);
    const wxSize size(16, 16);
    auto art = [&](const wxArtID& id) {
        return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, size);
    };
    m_toolBar->AddTool(ToWxId(kCmdHome), "", art(wxART_GO_HOME), "Home");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ToWxId(kCmdSearchResults), "Search results   ", art(wxART_FIND),
                       "Search results");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ToWxId(kCmdNew), "New search   ", art(wxART_NEW), "New search");
    m_toolBar->AddTool(ToWxId(kCmdOpen), "", art(wxART_FILE_OPEN), "Open");
    m_toolBar->AddTool(ToWxId(kCmdSaveAs), "", art(wxART_FILE_SAVE_AS), "Save As");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ToWxId(kCmdPrintPreview), "", art(wxART_FIND_AND_REPLACE), "Print preview");
    m_toolBar->AddTool(ToWxId(kCmdPrint), "", art(wxART_PRINT), "Print");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ToWxId(kCmdCategories), "Categories   ", art(wxART_LIST_VIEW), "Categories");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ToWxId(kCmdSearchOptions), "Options   ", art(wxART_EXECUTABLE_FILE),
                       "Options");
    m_toolBar->AddTool(ToWxId(CKestrixApp::kCmdHelp), "Help   ", art(wxART_HELP), "Help");
    m_toolBar->Realize();
}

void CMainFrame::CreateBars() {
    m_bars = std::make_unique<gui::CGuiDockManager>(*this);
    m_bars->AddToolBar(m_toolBar, "ToolBar", 0);
    m_bars->AddToolBar(m_searchBar, "SearchBar", 1);
    m_bars->AddPanel(m_options, "Options", "Options", gui::CGuiDockManager::Side::Right,
                     wxSize(kOptionsWidth, -1));
    m_bars->SetCentre(m_client, "View");
    // A layout of other bars or a damaged one is left alone: the bars stay as made.
    m_bars->LoadLayout(CProfile::GetProfileString(kBarSection, kBarLayoutEntry));
    m_bars->Dock(m_options, gui::CGuiDockManager::Side::Right);
    m_bars->ShowBar(m_toolBar, true);
    m_bars->ShowBar(m_searchBar, true);
    m_bars->Update();
}

bool CMainFrame::SaveBarLayout() {
    return CProfile::WriteProfileString(kBarSection, kBarLayoutEntry, m_bars->SaveLayout());
}

void CMainFrame::CreateStatusPanes() {
    wxStatusBar* bar = CreateStatusBar(kPaneCount);
    const int iconRoom = CKestrixApp::kSmallIconSize + 6;
    auto width = [bar](const char* text) {
        return bar->GetTextExtent(text).x + 12;
    };
    const int widths[kPaneCount] = {-1,
                                    width("0000 of 0000"),
                                    width("Navigating ..."),
                                    width("Sites: 0000") + iconRoom,
                                    width("States: 0000") + iconRoom,
                                    iconRoom + 6,
                                    width("CAP")};
    bar->SetStatusWidths(kPaneCount, widths);
    bar->SetMinHeight(CKestrixApp::kSmallIconSize + 4);
    m_sitesIcon = new wxStaticBitmap(bar, wxID_ANY, wxNullBitmap);
    m_statesIcon = new wxStaticBitmap(bar, wxID_ANY, wxNullBitmap);
    m_statusIconWindow = new wxStaticBitmap(bar, wxID_ANY, wxNullBitmap);
    bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        PlaceStatusIcons();
    });
}

void CMainFrame::PlaceStatusIcons() {
    wxStatusBar* bar = GetStatusBar();
    if (bar == nullptr) {
        return;
    }
    const int size = CKestrixApp::kSmallIconSize;
    auto place = [&](wxStaticBitmap* icon, int pane, bool right) {
        wxRect rect;
        if (icon == nullptr || !bar->GetFieldRect(pane, rect)) {
            return;
        }
        const int x = right ? rect.GetRight() - size - 2 : rect.GetLeft() + (rect.width - size) / 2;
        icon->SetSize(x, rect.GetTop() + (rect.height - size) / 2, size, size);
    };
    place(m_sitesIcon, kPaneSites, true);
    place(m_statesIcon, kPaneStates, true);
    place(m_statusIconWindow, kPaneIcon, false);
}

void CMainFrame::SetPaneIcon(wxStaticBitmap* icon, int iconId, const std::string& tip) {
    ShowPaneIcon(icon, iconId == 0 ? wxIcon() : m_app.GetSmallIcon(iconId), tip);
}

void CMainFrame::ShowPaneIcon(wxStaticBitmap* icon, const wxIcon& image, const std::string& tip) {
    if (icon == nullptr) {
        return;
    }
    if (image.IsOk()) {
        icon->SetIcon(image);
        icon->Show();
    } else {
        icon->SetBitmap(wxNullBitmap);
        icon->Hide();
    }
    icon->SetToolTip(wxString::FromUTF8(tip));
    PlaceStatusIcons();
}

void CMainFrame::SetSitesCount(int count) {
    ShowSitesCount(count);
    m_doc.ScheduleSelectionRefresh();
}

void CMainFrame::SetStatesCount(int count) {
    ShowStatesCount(count);
    m_doc.ScheduleSelectionRefresh();
}

void CMainFrame::OnDesktopSettingsChanged(wxSysColourChangedEvent& event) {
    event.Skip();
    CConfigData::CBrowserInfo& browser = GetConfigData().GetBrowserInfo();
    browser.ResetDetection();
    browser.ForgetSetting();
    m_app.FireSettingChange();
}

void CMainFrame::ShowSitesCount(int count) {
    const CStatusTexts::Pane pane = CStatusTexts::SitesPane(count);
    SetStatusText(wxString::FromUTF8(pane.text), kPaneSites);
    SetPaneIcon(m_sitesIcon, pane.icon, {});
}

void CMainFrame::ShowStatesCount(int count) {
    const CStatusTexts::Pane pane = CStatusTexts::StatesPane(count);
    SetStatusText(wxString::FromUTF8(pane.text), kPaneStates);
    SetPaneIcon(m_statesIcon, pane.icon, {});
}

void CMainFrame::SetProgress(long finished, long total) {
    SetStatusText(wxString::FromUTF8(CStatusTexts::ProgressText(finished, total)), kPaneProgress);
}

void CMainFrame::SetMessageText(const std::string& text) {
    SetStatusText(wxString::FromUTF8(text), kPaneMessage);
}

void CMainFrame::SetStatusIcon(const std::string& tip, int icon) {
    CStatusTexts::Pane pane{tip, icon};
    if (icon == 0) {
        pane = CStatusTexts::AutomaticIcon(m_doc.IsSearching(), m_doc.IsStopRequested(), tip);
    }
    m_statusIcon = pane.icon;
    m_statusTip = pane.text;
    SetPaneIcon(m_statusIconWindow, pane.icon, pane.text);
}

void CMainFrame::SetStatusIconHandle(const std::string& tip, std::unique_ptr<wxIcon> icon) {
    // The icon kept before is released here, whatever comes.
    m_statusIconHandle = std::move(icon);
    if (!m_statusIconHandle) {
        SetStatusIcon(tip, 0);
        return;
    }
    m_statusIcon = 0;
    m_statusTip = tip;
    ShowPaneIcon(m_statusIconWindow, *m_statusIconHandle, tip);
}

void CMainFrame::ShowIdleMessage() {
    std::string listenerText;
    if (!m_doc.IsSearching()) {
        m_app.FireGetMessageString(listenerText);
    }
    SetMessageText(CStatusTexts::IdleText(m_doc.IsSearching(), listenerText,
                                          m_doc.IsStopRequested(), m_doc.GetFinished() > 0));
}

std::string CMainFrame::GetPaneText(Pane pane) const {
    return GetStatusBar()->GetStatusText(pane).utf8_string();
}

void CMainFrame::ShowAsSaved() {
    if (m_placement->IsValid() && m_placement->IsMaximised()) {
        Maximize(true);
    }
    Show(true);
    Update();
}

bool CMainFrame::SavePlacement() {
    const wxRect rect = GetRect();
    return m_placement->SavePos(
        {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1}, IsMaximized(),
        IsIconized());
}

void CMainFrame::OpenDocumentPath(const std::string& path) {
    Raise();
    if (!path.empty()) {
        m_doc.OpenDocument(path);
    }
}

void CMainFrame::OpenRecentFile(std::size_t index) {
    const std::vector<std::string> files = m_recentFiles->GetFiles();
    // As Open: no document replaces the selection while a search runs.
    if (index >= files.size() || !m_doc.IsCommandEnabled(CKestrixDoc::kCmdOpen)) {
        return;
    }
    if (!m_doc.OpenDocument(files[index])) {
        // Found by path: the failure's message box may have let another entry in first.
        const std::vector<std::string> now = m_recentFiles->GetFiles();
        const auto it = std::find(now.begin(), now.end(), files[index]);
        if (it != now.end()) {
            m_recentFiles->Remove(static_cast<std::size_t>(it - now.begin()));
        }
    }
}

CKestrixView* CMainFrame::GetView() const {
    return m_view;
}

CLiveResultsPage& CMainFrame::GetLivePage() const {
    return m_view->GetLivePage();
}

void CMainFrame::ShowOptionsPage(int page) {
    m_bars->ShowBar(m_options, true);
    m_optionsPanel->SelectPage(page);
    m_bars->Update();
}

bool CMainFrame::IsOptionsPanelShown() const {
    return m_bars->IsBarShown(m_options);
}

void CMainFrame::PostCommand(int commandId) {
    wxWeakRef<CMainFrame> self(this);
    CallAfter([self, commandId] {
        if (self) {
            wxCommandEvent command(wxEVT_MENU, ToWxId(commandId));
            self->OnMenuCommand(command);
        }
    });
}

void CMainFrame::SetNavigationText(const std::string& text) {
    SetStatusText(wxString::FromUTF8(text), kPaneNavigation);
}

void CMainFrame::OpenInDefaultBrowser(const std::string& url, const std::string& targetFrame) {
    GetHiddenBrowser().OnBeforeNavigate(url, targetFrame);
}

bool CMainFrame::IsNewerVersionAvailable() {
    CMaintenanceCenter* maintenance = m_app.GetMaintenanceCenter();
    return maintenance != nullptr && maintenance->IsNewerVersion();
}

CDlgHiddenBrowser& CMainFrame::GetHiddenBrowser() {
    if (m_hiddenBrowser == nullptr) {
        m_hiddenBrowser = new CDlgHiddenBrowser(this, *this);
    }
    return *m_hiddenBrowser;
}

CNotifier<CResultsProcessorEvents>* CMainFrame::GetResultsEvents() {
    return m_app.GetResultsThread();
}

void CMainFrame::OnUi(std::function<void()> task) {
    wxWeakRef<CMainFrame> self(this);
    auto run = [self, task = std::move(task)] {
        if (self && !self->m_closing) {
            task();
        }
    };
    if (CUiAdapter* adapter = CUiAdapter::Get(); adapter && !adapter->IsUiThread()) {
        adapter->Post(std::move(run));
    } else if (CUiAdapter::Get() == nullptr && !wxThread::IsMain()) {
        // Without an adapter no thread but the UI thread may touch the frame.
        return;
    } else {
        run();
    }
}

void CMainFrame::OnMenuCommand(wxCommandEvent& event) {
    const int id = FromWxId(event.GetId());
    if (const std::optional<std::size_t> recent = m_recentFiles->IndexOf(ToWxId(id))) {
        OpenRecentFile(*recent);
        return;
    }
    if (!IsFrameCommand(id) && !m_view->OnCommand(id) &&
        !m_doc.OnCommand(static_cast<win::UINT>(id))) {
        event.Skip();
        return;
    }
    RunCommand(id);
}

bool CMainFrame::IsFrameCommand(int id) {
    switch (id) {
    case kCmdExit:
    case kCmdCategories:
    case kCmdNewCategory:
    case kCmdSearchOptions:
    case kCmdSettings:
    case kCmdPlugIns:
    case kCmdToolBar:
    case CKestrixApp::kCmdHelp:
    case CKestrixApp::kCmdAbout:
        return true;
    default:
        return false;
    }
}

void CMainFrame::RunCommand(int id) {
    switch (id) {
    case kCmdExit:
        Close();
        return;
    case kCmdCategories:
    case kCmdNewCategory:
        ShowOptionsPage(0);
        return;
    case kCmdSearchOptions:
        ShowOptionsPage(1);
        return;
    case kCmdSettings:
        ShowOptionsPage(1);
        m_optionsPanel->ShowMiscellaneousTab();
        return;
    case kCmdPlugIns:
        ShowOptionsPage(2);
        return;
    case kCmdToolBar:
        m_bars->ShowBar(m_toolBar, !m_bars->IsBarShown(m_toolBar));
        m_bars->Update();
        return;
    case CKestrixApp::kCmdHelp:
        m_app.ShowHelpContents();
        return;
    case CKestrixApp::kCmdAbout:
        m_app.ShowAbout(this);
        return;
    default:
        break;
    }
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int id = FromWxId(event.GetId());
    const bool busy = m_doc.IsSearching();
    if (m_recentFiles->IsEntryId(ToWxId(id))) {
        event.Enable(m_recentFiles->IndexOf(ToWxId(id)).has_value() &&
                     m_doc.IsCommandEnabled(CKestrixDoc::kCmdOpen));
        return;
    }
    switch (id) {
    case kCmdCategories:
    case kCmdSearchOptions:
    case kCmdPlugIns:
        event.Check(IsOptionsPanelShown() &&
                    m_optionsPanel->GetCurrentPage() == (id == kCmdCategories      ? 0
                                                         : id == kCmdSearchOptions ? 1
                                                                                   : 2));
        if (id == kCmdPlugIns) {
            event.Enable(!busy);
        }
        return;
    case CKestrixDoc::kCmdStartSearch:
    case CKestrixDoc::kCmdStopSearch:
    case kCmdNew:
    case kCmdOpen:
        event.Enable(m_doc.IsCommandEnabled(static_cast<win::UINT>(id)));
        return;
    case kCmdNewSite:
        // Nothing in the program adds a site yet; an entry that does nothing stays grey.
        event.Enable(false);
        return;
    default:
        break;
    }
    if (const std::optional<CKestrixView::CommandState> state = m_view->GetCommandState(id)) {
        event.Enable(state->enabled);
        if (event.IsCheckable()) {
            event.Check(state->checked);
        }
        return;
    }
    event.Skip();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (m_closing) {
        return;
    }
    if (event.CanVeto() && !m_doc.CanCloseFrame()) {
        event.Veto();
        return;
    }
    if (!event.CanVeto()) {
        m_doc.CanCloseFrame();
    }
    m_closing = true;
    m_showTimer.Stop();
    m_doc.OnCloseDocument();
    Destroy();
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    event.Skip();
    const bool on = wxGetKeyState(WXK_CAPITAL);
    if (on != m_capsLock) {
        m_capsLock = on;
        SetStatusText(wxString::FromUTF8(CStatusTexts::CapsLockText(on)), kPaneCaps);
    }
}

void CMainFrame::OnShowTimer(wxTimerEvent& /*event*/) {
    if (!IsShown()) {
        Show(true);
    }
    if (!m_view->IsShown()) {
        CProfile::WriteProfileInt("Statrup", "Count", 1);
        m_view->Show(true);
    }
}

// --- Listener events ---

void CMainFrame::OnAppStarted(CKestrixApp* app) {
    CKestrixEventsListener::OnAppStarted(app);
    if (CResultsProcessor* results = m_app.GetResultsThread()) {
        m_results = results;
        results->CNotifier<CResultsProcessorEvents>::Register(this);
    }
}

void CMainFrame::OnAppClosing() {
    CKestrixEventsListener::OnAppClosing();
    SavePlacement();
    SaveBarLayout();
}

void CMainFrame::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    OnUi([this] {
        SetMessageText("Preparing ...");
        SetStatusIcon("Searching ...", CStatusTexts::kIconSearching);
    });
}

void CMainFrame::OnSearchFinished(CKestrixDoc* /*doc*/, IJobSearchInfo* /*info*/) {
    OnUi([this] {
        ShowIdleMessage();
        SetStatusIcon(std::string(), 0);
    });
}

void CMainFrame::OnSiteStarted(CKestrixDoc* /*doc*/, long /*started*/, long /*total*/) {
    OnUi([this] { SetMessageText("Searching ..."); });
}

void CMainFrame::OnSiteFinished(CKestrixDoc* /*doc*/, long finished, long total) {
    OnUi([this, finished, total] { SetProgress(finished, total); });
}

void CMainFrame::OnResultsCompleted(CResultsProcessor* /*processor*/) {
    OnUi([this] {
        ShowIdleMessage();
        SetStatusIcon(std::string(), 0);
    });
}

} // namespace kestrix
