#include "app/view/CKestrixView.h"

#include "app/view/CKestrixViewHost.h"
#include "platform/text/AsciiText.h"
#include "platform/win/MessageQueue.h"

#include <chrono>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace kestrix {

namespace {

std::string TickTarget() {
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return "_kestrix_" + std::to_string(static_cast<unsigned>(ticks.count()));
}

} // namespace

win::LRESULT CKestrixView::MessageWindow::WindowProc(win::Message& msg) {
    m_view.HandleMessage(msg);
    return 0;
}

CKestrixView::CKestrixView(wxWindow* parent, CKestrixViewHost& host)
    : wxPanel(parent, wxID_ANY)
    , m_host(host)
    , m_navigation(GetConfigData().GetWebFolder())
    , m_statusTimer(this, kTimerStatusIcon)
    , m_messageWindow(*this) {
    m_extensions.SetEnabled(true);
    m_browser = std::make_unique<browser::WebBrowser>(this);
    m_browser->EnableContextMenu(false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_browser->GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);

    // The page never sees the right button, F5 never reloads it, F1 asks for help.
    wxWindow* page = m_browser->GetWindow();
    page->Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
    page->Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});
    Bind(wxEVT_CHAR_HOOK, &CKestrixView::OnCharHook, this);
    Bind(wxEVT_TIMER, &CKestrixView::OnStatusTimer, this, kTimerStatusIcon);

    m_messageWindow.Create(); // only when the UI thread has a message queue
    m_browser->SetEvents(this);
    GetConfigData().GetBrowserInfo().Register(this);
    m_browserInfoJoined = true;
    Attach();
}

CKestrixView::~CKestrixView() {
    // Leave every list first: no other thread may reach a half-destroyed view.
    Unregister();
    if (m_resultsEvents != nullptr) {
        m_resultsEvents->Unregister(this);
    }
    if (m_browserInfoJoined) {
        GetConfigData().GetBrowserInfo().Unregister(this);
    }
    m_messageWindow.Destroy();
    m_statusTimer.Stop();
    m_browser->SetEvents(nullptr);
}

std::string CKestrixView::GetCurrentUrl() const {
    return m_browser->GetLocationUrl();
}

void CKestrixView::Navigate(const std::string& address) {
    if (const auto page = m_navigation.PageToShow(address)) {
        m_browser->Navigate(*page);
    }
}

void CKestrixView::PostNavigate(std::string address) {
    if (const win::HWND window = GetMessageWindow()) {
        win::PostMessage(window, kNavigate, 0, 0,
                         win::MakePayload<std::string>(std::move(address)));
        return;
    }
    // Without a UI message queue only the UI thread posts here.
    CallAfter([this, address = std::move(address)] { Navigate(address); });
}

void CKestrixView::PostSelf(unsigned message, win::WPARAM wParam) {
    CallAfter([this, message, wParam] {
        win::Message msg;
        msg.message = message;
        msg.wParam = wParam;
        HandleMessage(msg);
    });
}

void CKestrixView::HandleMessage(win::Message& msg) {
    switch (msg.message) {
    case kNavigate:
        if (const auto* address = win::PayloadAs<std::string>(msg)) {
            Navigate(*address);
        }
        break;
    case kPageSetup:
        m_browser->PageSetup();
        m_host.SetStatusIcon(kIconAutomatic, {});
        break;
    case kSetLinkTargets: {
        wxBusyCursor wait;
        m_browser->SetAllLinkTargets(TickTarget());
        break;
    }
    case kTellExtensions: {
        const std::string url = GetCurrentUrl();
        if (msg.wParam == 0) {
            m_extensions.Fire(
                [&](CKestrixViewEvents* extension) { extension->OnNavigateComplete(this, url); });
        } else {
            m_extensions.Fire(
                [&](CKestrixViewEvents* extension) { extension->OnNavigateStopped(this, url); });
        }
        break;
    }
    case kStopNavigation:
        m_browser->Stop();
        PostSelf(kTellExtensions, 1);
        break;
    default:
        OnPageMessage(msg);
        break;
    }
}

bool CKestrixView::OnCommand(int id) {
    switch (id) {
    case kCommandLicense:
        m_host.SetStatusIcon(kIconLicense, {});
        Navigate(GetConfigData().GetWebFolder() + kLicensePage);
        return true;
    case kCommandBack:
        m_browser->GoBack();
        return true;
    case kCommandForward:
        m_browser->GoForward();
        return true;
    case kCommandRefresh:
        m_browser->Refresh();
        return true;
    case kCommandHome:
        m_host.SetStatusIcon(kIconHome, {});
        Navigate(kHomePage);
        return true;
    case kCommandSearchResults:
        m_host.SetStatusIcon(kIconResults, {});
        Navigate(kResultsPage);
        return true;
    case kCommandPrint:
    case kCommandPrintPreview:
        // The system's print dialog offers the preview too.
        Print();
        return true;
    case kCommandPrintSetup:
        m_host.SetStatusIcon(kIconPrint, {});
        PostSelf(kPageSetup);
        return true;
    default:
        return false;
    }
}

void CKestrixView::Print() {
    m_host.SetStatusIcon(kIconPrint, {});
    PrintPage();
    CallAfter([this] { m_host.SetStatusIcon(kIconAutomatic, {}); });
}

void CKestrixView::PrintPage() {
    m_browser->Print();
}

std::optional<CKestrixView::CommandState> CKestrixView::GetCommandState(int id) const {
    const bool idle = !searching.load();
    const std::string url = GetCurrentUrl();
    switch (id) {
    case kCommandLicense:
        return CommandState{idle, url.find("license.html") != std::string::npos};
    case kCommandBack:
    case kCommandForward:
    case kCommandRefresh:
    case kCommandHome:
    case kCommandPrint:
    case kCommandPrintPreview:
        return CommandState{idle, false};
    case kCommandSearchResults:
        return CommandState{idle && text::LowerAscii(url).find("results.html") == std::string::npos,
                            false};
    case kCommandSaveAs:
        return CommandState{idle && url.find("results.html") != std::string::npos, false};
    case kCommandPrintSetup:
        return CommandState{true, false};
    default:
        return std::nullopt;
    }
}

void CKestrixView::OnBeforeNavigate(browser::WebBrowser&, const browser::Navigation& navigation,
                                    bool& cancel) {
    const CViewNavigation::BeforeNavigateActions actions =
        m_navigation.BeforeNavigate(this, m_extensions, navigation.url, navigation.targetFrame,
                                    navigation.postData, navigation.headers);
    if (actions.print) {
        CallAfter([this] { OnCommand(kCommandPrint); });
    }
    for (const int command : actions.mainCommands) {
        m_host.PostCommand(command);
    }
    if (actions.emptySiteCache) {
        PostSelf(kEmptySiteCache);
    }
    cancel = actions.cancel;
}

void CKestrixView::OnNewWindow(browser::WebBrowser&, const std::string& url,
                               const std::string& targetFrame) {
    CConfigData::CBrowserInfo& browserInfo = GetConfigData().GetBrowserInfo();
    const CViewNavigation::NewWindowDecision decision = CViewNavigation::NewWindow(
        this, m_extensions, searching.load(), browserInfo.DetectDefaultBrowser(),
        browserInfo.UseDefaultBrowser());
    if (decision.cancelled) {
        return;
    }
    m_host.SetStatusIcon(kIconBrowsing, "Browsing ...");
    if (decision.toDefaultBrowser) {
        m_host.OpenInDefaultBrowser(url, targetFrame);
    } else {
        // The program's own browser is this view: the address opens here.
        Navigate(url);
    }
    m_statusTimer.StartOnce(kStatusIconDelayMs);
}

void CKestrixView::OnStatusTimer(wxTimerEvent&) {
    m_host.SetStatusIcon(kIconAutomatic, {});
}

void CKestrixView::OnDocumentComplete(browser::WebBrowser&, const std::string&) {
    if (m_host.IsNewerVersionAvailable()) {
        PostSelf(kNewVersionNotice);
    }
    PostSelf(kBanner);
    PostSelf(kSelectionSummary);
    PostSelf(kTellExtensions, 0);
}

void CKestrixView::OnStatusTextChange(browser::WebBrowser&, const std::string& text) {
    if (!searching.load() && text.find("file://") == std::string::npos) {
        m_host.SetNavigationText(text);
    }
}

void CKestrixView::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_F5:
        return; // swallowed: no reload
    case WXK_F1:
        m_host.PostCommand(kCommandHelp);
        break;
    default:
        break;
    }
    event.Skip();
}

void CKestrixView::OnNewSearch(CKestrixDoc*) {
    if (wxIsMainThread()) {
        OnCommand(kCommandHome);
    } else {
        PostNavigate(kHomePage);
    }
}

void CKestrixView::OnHomePageReady(CKestrixDoc*, const std::string& path) {
    PostNavigate(path);
}

void CKestrixView::OnSelectionChanged(CKestrixDoc*) {
    PostSelf(kSelectionSummary);
}

void CKestrixView::OnAppStarted(CKestrixApp* app) {
    CKestrixEventsListener::OnAppStarted(app);
    if (m_resultsEvents == nullptr) {
        m_resultsEvents = m_host.GetResultsEvents();
        if (m_resultsEvents != nullptr) {
            m_resultsEvents->Register(this);
        }
    }
    PostNavigate(kHomePage); // the placeholder until the home page is built
}

void CKestrixView::OnAppClosing() {
    CKestrixEventsListener::OnAppClosing();
    m_extensions.SetEnabled(false);
}

void CKestrixView::OnResultsPageWritten(CResultsProcessor*, const std::string& path) {
    PostNavigate(path);
}

void CKestrixView::OnBrowserSettingChanged(CConfigData::CBrowserInfo* info,
                                           bool useDefaultBrowser) {
    if (useDefaultBrowser && info != nullptr && info->UseDefaultBrowser()) {
        PostSelf(kSetLinkTargets, 1);
    }
}

} // namespace kestrix
