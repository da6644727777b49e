#pragma once

#include "app/frame/CRecentFileList.h"
#include "app/frame/CWindowPos.h"
#include "app/view/CKestrixViewHost.h"
#include "core/base/CKestrixEventsListener.h"
#include "core/results/CResultsProcessorEvents.h"

#include <memory>
#include <string>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/timer.h>

class wxPanel;
class wxStaticBitmap;
class wxToolBar;

namespace kestrix {

namespace gui {
class CGuiDockManager;
}
class CFrameOptionsHost;
class CGuiOprtionsStatesPanel;
class CKestrixApp;
class CKestrixDoc;
class CDlgHiddenBrowser;
class CKestrixAppView;
class CKestrixView;
class CLiveResultsPage;
class CResultsProcessor;
class CToolBarSearchFor;

// The program's top-level window: menus with the recent documents, the main
// and search tool bars docked at the top and the options panel docked at the
// right (their layout kept in the profile), the status bar with the search
// panes, the status icon and the caps-lock pane, and the results view in the
// middle. It turns the document's search events into status texts and keeps
// its placement in the configuration file.
// UI thread only: events from other threads arrive through the UI adapter.
class CMainFrame final : public wxFrame,
                         public CKestrixEventsListener,
                         public CResultsProcessorEvents,
                         public CKestrixViewHost {
public:
    // Status bar panes.
    enum Pane {
        kPaneMessage,
        kPaneProgress,
        kPaneNavigation,
        kPaneSites,
        kPaneStates,
        kPaneIcon,
        kPaneCaps,
        kPaneCount
    };
    // Commands of the frame.
    static constexpr int kCmdToolBar = 59392;
    static constexpr int kCmdCategories = 32793;
    static constexpr int kCmdSearchOptions = 32772;
    static constexpr int kCmdSettings = 32819;
    static constexpr int kCmdPlugIns = 32822;
    static constexpr int kCmdNewCategory = 25530;
    static constexpr int kCmdNewSite = 32816;
    static constexpr int kCmdHome = 32798;
    static constexpr int kCmdSearchResults = 32802;
    static constexpr int kCmdLicense = 32790;
    static constexpr int kCmdNew = 57600;
    static constexpr int kCmdOpen = 57601;
    static constexpr int kCmdSaveAs = 57604;
    static constexpr int kCmdPrint = 57607;
    static constexpr int kCmdPrintPreview = 57609;
    static constexpr int kCmdExit = 57665;
    static constexpr int kCmdRecentFile1 = 57616;
    static constexpr int kTimerShow = 1;
    static constexpr int kShowDelayMs = 1000;
    static constexpr const char* kTitle = "Kestrix";
    static constexpr const char* kPlacementName = "CMainFrame";
    // The bars' layout in the profile.
    static constexpr const char* kBarSection = "Kestrix";
    static constexpr const char* kBarLayoutEntry = "BarLayout";

    // wx takes menu and tool ids below 0x8000: higher command numbers are
    // carried 30000 lower (clear of wx's own range 4999 to 5999).
    static constexpr int ToWxId(int command) {
        return command >= 0x8000 ? command - 30000 : command;
    }
    static constexpr int FromWxId(int id) {
        return (id >= 0x8000 - 30000 && id <= 6050) || (id >= 27600 && id <= 29400) ? id + 30000
                                                                                    : id;
    }

    CMainFrame(CKestrixApp& app, CKestrixDoc& doc);
    ~CMainFrame() override;

    // The saved placement applied: position and size (only the size under
    // Wayland, where a program cannot place its window), maximised when saved so.
    const CWindowPos& GetPlacement() const { return *m_placement; }
    void ShowAsSaved();
    // The placement written to the configuration file (application closing).
    bool SavePlacement();
    // The bars' layout written to the profile (application closing); it is
    // applied when the frame is made, the options panel docked at the right
    // again and both tool bars shown.
    bool SaveBarLayout();
    gui::CGuiDockManager& GetBars() const { return *m_bars; }

    // Pane texts and icons (0x4D8, 0x4D9, 0x4DB, 0x4E5).
    // The panels' counts of selected sites and states; the document then
    // refreshes what shows the selection.
    void SetSitesCount(int count);
    void SetStatesCount(int count);
    void SetProgress(long finished, long total);
    void SetMessageText(const std::string& text);
    // Icon 0: the automatic icon for the search state.
    void SetStatusIcon(const std::string& tip, int icon);
    void ShowIdleMessage();
    std::string GetPaneText(Pane pane) const;
    // Status icon by handle (0x4EB): the frame keeps `icon` until the next one
    // arrives, which releases it; null: the automatic icon, as with icon id 0.
    void SetStatusIconHandle(const std::string& tip, std::unique_ptr<wxIcon> icon);
    const wxIcon* GetStatusIconHandle() const { return m_statusIconHandle.get(); }
    // The status icon's resource id; 0 also while a handle's icon shows.
    int GetStatusIconId() const { return m_statusIcon; }
    std::string GetStatusTip() const { return m_statusTip; }

    // A document path handed over by a second instance (0x4E3).
    void OpenDocumentPath(const std::string& path);
    // The File menu's recent documents.
    CRecentFileList& GetRecentFiles() const { return *m_recentFiles; }
    // Entry `index` of the list opened through the document; an entry that
    // does not open (the document tells why) leaves the list.
    void OpenRecentFile(std::size_t index);

    // The results view; null while the frame shows another kind of view.
    CKestrixView* GetView() const;
    CLiveResultsPage& GetLivePage() const;
    CToolBarSearchFor* GetSearchBar() const { return m_searchBar; }
    wxPanel* GetOptionsPanel() const { return m_options; }
    CGuiOprtionsStatesPanel* GetOptionsWorkPanel() const { return m_optionsPanel; }
    void ShowOptionsPage(int page);
    bool IsOptionsPanelShown() const;
    wxToolBar* GetMainToolBar() const { return m_toolBar; }
    // The external-browser launcher, made on first use; owned by the frame.
    CDlgHiddenBrowser& GetHiddenBrowser();

    // --- Listener events (their threads; handed to the UI thread) ---
    void OnAppStarted(CKestrixApp* app) override;
    void OnAppClosing() override;
    void OnSearchStarting(CKestrixDoc* doc) override;
    void OnSearchFinished(CKestrixDoc* doc, IJobSearchInfo* info) override;
    void OnSiteStarted(CKestrixDoc* doc, long started, long total) override;
    void OnSiteFinished(CKestrixDoc* doc, long finished, long total) override;
    void OnResultsCompleted(CResultsProcessor* processor) override;

    // --- CKestrixViewHost (UI thread) ---
    void SetStatusIcon(int iconId, const std::string& tip) override { SetStatusIcon(tip, iconId); }
    void PostCommand(int commandId) override;
    void SetNavigationText(const std::string& text) override;
    void OpenInDefaultBrowser(const std::string& url, const std::string& targetFrame) override;
    CNotifier<CResultsProcessorEvents>* GetResultsEvents() override;
    bool IsNewerVersionAvailable() override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateBars();
    void CreateStatusPanes();
    void PlaceStatusIcons();
    void SetPaneIcon(wxStaticBitmap* icon, int iconId, const std::string& tip);
    void ShowPaneIcon(wxStaticBitmap* icon, const wxIcon& image, const std::string& tip);
    void ShowSitesCount(int count);
    void ShowStatesCount(int count);
    // The desktop's settings changed: the browser detection starts again.
    void OnDesktopSettingsChanged(wxSysColourChangedEvent& event);
    // Runs `task` on the UI thread while the frame lives.
    void OnUi(std::function<void()> task);
    void RunCommand(int id);
    static bool IsFrameCommand(int id);
    void OnMenuCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnShowTimer(wxTimerEvent& event);
    // The caps-lock pane follows the key's state, looked at when the loop idles.
    void OnIdle(wxIdleEvent& event);

    CKestrixApp& m_app;
    CKestrixDoc& m_doc;
    std::unique_ptr<CWindowPos> m_placement;
    std::unique_ptr<CRecentFileList> m_recentFiles;
    std::unique_ptr<gui::CGuiDockManager> m_bars;
    wxToolBar* m_toolBar = nullptr;
    CToolBarSearchFor* m_searchBar = nullptr;
    wxPanel* m_client = nullptr;
    wxPanel* m_options = nullptr;
    // The panel uses the host: the destructor destroys the panel's window first.
    std::unique_ptr<CFrameOptionsHost> m_optionsHost;
    CGuiOprtionsStatesPanel* m_optionsPanel = nullptr;
    CKestrixAppView* m_view = nullptr;
    CDlgHiddenBrowser* m_hiddenBrowser = nullptr;
    wxStaticBitmap* m_sitesIcon = nullptr;
    wxStaticBitmap* m_statesIcon = nullptr;
    wxStaticBitmap* m_statusIconWindow = nullptr;
    int m_statusIcon = 0;
    std::unique_ptr<wxIcon> m_statusIconHandle;
    std::string m_statusTip;
    wxTimer m_showTimer;
    bool m_closing = false;
    bool m_capsLock = false;
    CResultsProcessor* m_results = nullptr;
};

} // namespace kestrix
