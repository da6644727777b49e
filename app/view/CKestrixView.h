#pragma once

#include "app/CKestrixViewEvents.h"
#include "app/view/CViewNavigation.h"
#include "core/base/CKestrixEventsListener.h"
#include "core/base/CNotifier.h"
#include "core/config/CConfigData.h"
#include "core/results/CResultsProcessorEvents.h"
#include "platform/browser/WebBrowser.h"
#include "platform/win/Window.h"

#include <memory>
#include <optional>
#include <string>
#include <wx/panel.h>
#include <wx/timer.h>

namespace kestrix {

class CKestrixViewHost;

// The program's one view: the embedded browser that shows the home page, the
// live results page, the licence page and any page a user or a plug-in goes
// to. It decides which addresses may be shown, obeys the pseudo-links of its
// own pages, sends new windows to the user's browser, prints, runs the
// navigation commands and lets extensions (plug-ins) watch and steer it.
//
// Lives on the UI thread. Other threads ask it to show a page by posting
// kNavigate (payload: the address as std::string) to GetMessageWindow(); its
// listener callbacks that run on other threads only post.
class CKestrixView : public wxPanel,
                     public CResultsProcessorEvents,
                     public CKestrixEventsListener,
                     public CConfigData::CBrowserInfoEvents,
                     private browser::WebBrowserEvents {
public:
    // Messages of the view's message window.
    enum Message : unsigned {
        kPageSetup = 0x401,
        kNavigate = 0x4D1,
        kSelectionSummary = 0x4D2, // the live page's
        kBanner = 0x4E0,           // the live page's
        kNewVersionNotice = 0x4E1, // the update check's
        kEmptySiteCache = 0x4E4,   // the live page's
        kSetLinkTargets = 0x4E8,
        kTellExtensions = 0x4E9, // wParam 0: navigation complete, 1: stopped
        kStopNavigation = 0x4EA,
    };
    enum Command : int {
        kCommandLicense = 32790,
        kCommandBack = 32795,
        kCommandForward = 32796,
        kCommandRefresh = 32797,
        kCommandHome = 32798,
        kCommandSearchResults = 32802,
        kCommandSaveAs = 57604, // run by the document; the view gives its state
        kCommandPrint = 57607,
        kCommandPrintPreview = 57609,
        kCommandPrintSetup = 57606,
        kCommandHelp = 57670, // the main window's
    };
    enum Icon : int {
        kIconAutomatic = 0,
        kIconPrint = 179,
        kIconBrowsing = 182,
        kIconHome = 189,
        kIconResults = 191,
        kIconLicense = 192,
    };
    static constexpr int kTimerStatusIcon = 1253; // restores the automatic icon
    static constexpr int kStatusIconDelayMs = 2500;
    static constexpr const char* kHomePage = "results/default.html";
    static constexpr const char* kResultsPage = "results/results.html";
    static constexpr const char* kLicensePage = "pages/license.html";

    // Joins the application's listeners and the browser setting's at once;
    // the document's and the results thread's once the application started.
    CKestrixView(wxWindow* parent, CKestrixViewHost& host);
    ~CKestrixView() override;

    // Shows a page (kNavigate): a relative path is taken in the web folder;
    // only http, https and existing files of the web folder are shown, any
    // other address is dropped without a message. UI thread.
    void Navigate(const std::string& address);
    // The same from any thread.
    void PostNavigate(std::string address);

    // Runs a command of the table; false for an id the view does not run.
    bool OnCommand(int id);
    struct CommandState {
        bool enabled = false;
        bool checked = false;
    };
    // The update rule of a command; none for an id the view has no rule for.
    std::optional<CommandState> GetCommandState(int id) const;

    // The view extensions (the plug-ins' event wrappers), enabled from the start.
    CNotifier<CKestrixViewEvents>& GetExtensions() { return m_extensions; }
    browser::WebBrowser& GetBrowser() { return *m_browser; }
    std::string GetCurrentUrl() const;
    bool IsSearching() const { return searching.load(); }
    // Where other threads post the view's messages; 0 when the UI thread has
    // no message queue.
    win::HWND GetMessageWindow() const { return m_messageWindow.GetHandle(); }

    // A numbered message (the view's own, or one for OnPageMessage). UI thread.
    void HandleMessage(win::Message& msg);

    // CKestrixEvents, CKestrixAppEvents (any thread)
    void OnNewSearch(CKestrixDoc* doc) override;
    void OnHomePageReady(CKestrixDoc* doc, const std::string& path) override;
    // The home page's summary follows the ticks and the typed text (UI thread).
    void OnSelectionChanged(CKestrixDoc* doc) override;
    void OnAppStarted(CKestrixApp* app) override;
    void OnAppClosing() override;
    // CResultsProcessorEvents (results thread)
    void OnResultsPageWritten(CResultsProcessor* processor, const std::string& path) override;
    // CBrowserInfoEvents (UI thread)
    void OnBrowserSettingChanged(CConfigData::CBrowserInfo* info, bool useDefaultBrowser) override;

protected:
    // Every message that is not the view's own: those of the live page and of
    // the update notice (kEmptySiteCache, kBanner, kSelectionSummary,
    // kNewVersionNotice, results records ...). Ignored here.
    virtual void OnPageMessage(win::Message& /*msg*/) {}
    // The system's print dialog for the page shown (its preview included).
    virtual void PrintPage();

private:
    class MessageWindow : public win::Window {
    public:
        explicit MessageWindow(CKestrixView& view)
            : m_view(view) {}
        ~MessageWindow() override { Destroy(); }

    protected:
        win::LRESULT WindowProc(win::Message& msg) override;

    private:
        CKestrixView& m_view;
    };

    // WebBrowserEvents
    void OnBeforeNavigate(browser::WebBrowser& browser, const browser::Navigation& navigation,
                          bool& cancel) override;
    void OnNewWindow(browser::WebBrowser& browser, const std::string& url,
                     const std::string& targetFrame) override;
    void OnDocumentComplete(browser::WebBrowser& browser, const std::string& url) override;
    void OnStatusTextChange(browser::WebBrowser& browser, const std::string& text) override;

    // A message to the view itself, handled once the current event is done.
    void PostSelf(unsigned message, win::WPARAM wParam = 0);
    void Print();
    void OnCharHook(wxKeyEvent& event);
    void OnStatusTimer(wxTimerEvent& event);

    CKestrixViewHost& m_host;
    CViewNavigation m_navigation;
    CNotifier<CKestrixViewEvents> m_extensions;
    std::unique_ptr<browser::WebBrowser> m_browser;
    wxTimer m_statusTimer;
    MessageWindow m_messageWindow;
    CNotifier<CResultsProcessorEvents>* m_resultsEvents = nullptr;
    bool m_browserInfoJoined = false;
};

} // namespace kestrix
