#pragma once

#include "core/base/CKestrixAppEvents.h"
#include "core/base/CNotifier.h"
#include "core/document/CKestrixDocHost.h"
#include "core/pool/CThreadPoolHolder.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/icon.h>

class wxHtmlHelpController;
class wxImageList;
class wxWindow;

namespace kestrix {

class CConfigExtracter;
class CKestrixDoc;
class CKestrixView;
class CMainFrame;
class CMaintenanceCenter;
class CPlugInsManager;
class CResultsProcessor;
class CSingleInstance;
class CUiAdapter;

// The application object: keeps one instance running, starts and stops the
// program's long-lived objects in a fixed order, owns the application pool,
// the results thread, the deployment and maintenance objects, the document and
// the main frame, fans out the application events, and keeps the small-icon
// cache, the help and the About box. One per process (Get); UI thread, except
// the accessors.
//
// Every step of start-up and exit is a virtual function, so a test can record
// the order and replace what it must.
class CKestrixApp : public CNotifier<CKestrixAppEvents>,
                    public CThreadPoolHolder,
                    public CKestrixDocHost {
public:
    // Thread messages of the UI thread and the results thread.
    static constexpr win::UINT kMsgAppStarted = 0x4D0;
    static constexpr win::UINT kMsgRefreshConfig = 0x4E2;
    // Commands.
    static constexpr int kCmdAbout = 57664;
    static constexpr int kCmdHelp = 57670;
    static constexpr int kCmdPrintSetup = 57606;
    static constexpr const char* kAppName = "Kestrix";
    static constexpr const char* kWindowClassName = "wndKestrixWindow";
    static constexpr const char* kVersion = "14.00";
    // The help book, in the program's folder.
    static constexpr const char* kHelpBook = "help/Kestrix.hhp";
    // How long exit gives the results thread after asking it to quit.
    static constexpr win::DWORD kResultsQuitWaitMs = 2000;
    // The small icons.
    static constexpr int kSmallIconSize = 13;

    CKestrixApp();
    ~CKestrixApp() override;
    CKestrixApp(const CKestrixApp&) = delete;
    CKestrixApp& operator=(const CKestrixApp&) = delete;

    // The one application object; null before it is made.
    static CKestrixApp* Get();

    // Start-up; `args` are the command line's arguments after the program.
    // False ends the program without a window.
    bool InitInstance(const std::vector<std::string>& args);
    // Exit, in its fixed order; every step runs whatever the others did.
    int ExitInstance();
    // After ExitInstance: a thread that did not end in time may still use
    // objects left to it, so the process must leave without destroying them.
    bool HasStragglers() const { return m_stragglers; }

    // Thread message 0x4D0 on the UI thread; each step guarded on its own.
    void OnAppStarted();
    // Thread message 0x4E2.
    void OnRefreshConfig();

    // Fan-outs of the application events (UI thread).
    void FireSettingChange();
    void FireGetMessageString(std::string& text);
    void FireAppClosing() override;
    void FireShowCategory(const std::string& category);
    void FireRefreshCategories();

    // A new icon for a resource id, drawn from the cached image list; a null
    // icon (not Ok) when there is no icon of that id.
    wxIcon GetSmallIcon(int iconId);
    int GetCachedIconCount() const;
    // The help book's path: the program's folder and kHelpBook.
    static std::string GetHelpBookPath();
    // The help book: its contents (kCmdHelp), or a topic.
    void ShowHelpContents();
    void ShowHelpTopic(const std::string& topic);
    // The About box, modal, owned by `parent`.
    void ShowAbout(wxWindow* parent);

    void DeletePlugInsManager();

    CResultsProcessor* GetResultsThread() const { return m_resultsThread.get(); }
    CConfigExtracter* GetConfigExtracter() const { return m_deployment.get(); }
    CMaintenanceCenter* GetMaintenanceCenter() const { return m_maintenance.get(); }
    // Throws CKestrixException* when there is none.
    CPlugInsManager* GetPlugInsManager() const;
    CKestrixDoc* GetDocument() const { return m_document.get(); }
    CMainFrame* GetMainFrame() const { return m_frame; }
    bool IsStarted() const { return m_started.load(); }
    // The document path given on the command line; empty without one.
    const std::string& GetCommandLineDocument() const { return m_commandLineDocument; }
    // Started with the embedding or automation switch: the start-up checks run, but no
    // document and no window are made, so the program ends once they are done.
    bool IsEmbeddingStart() const { return m_embedding; }
    // "-Embedding", "/Embedding", "-Automation", "/Automation", in any letter case.
    static bool IsEmbeddingSwitch(const std::string& arg);

    // --- CKestrixDocHost ---
    IThreadPool* GetApplicationPool() override { return GetPool(); }
    CSearchThreadPoolEvents* GetResultsPoolListener() override;
    CNotifier<CResultsProcessorEvents>* GetResultsEvents() override;
    bool IsResultsIdle() override;
    void QueueVersionCheck() override;
    void SetStatusIcon(const std::string& tip, int icon) override;
    bool AskFileName(const FileDialog& dialog, std::string& path) override;
    void ShowDocumentError(const std::string& text) override;
    void AddToRecentFileList(const std::string& path) override;
    void SetWaitCursor(bool on) override;
    bool DeployWebFolder() override;
    CResultsProcessor* GetResultsProcessor() override { return m_resultsThread.get(); }

protected:
    // --- Start-up steps, in their order ---
    // False: another instance runs and has the document path; this one ends.
    virtual bool StartSingleInstance();
    virtual void CreateImageList();
    virtual void CreateMaintenance();
    virtual void CreateThreadPool();
    virtual void CreateDeployment();
    virtual void StartResultsThread();
    // The start-up check dialog; false ends start-up.
    virtual bool RunStartupChecks();
    // The document, the main frame and the view; false ends start-up.
    virtual bool ProcessShellCommand();
    virtual void PostResultsStarted();
    virtual void CreatePlugInsManager();
    virtual void ShowMainWindow();
    virtual void PostAppStarted();

    // --- The steps of the start-up message ---
    virtual void InitializeDocument();
    virtual void FireAppStarted();
    virtual void WriteRootPath();

    // --- Exit steps, in their order ---
    virtual void DeleteMaintenance();
    virtual void DeleteDeployment();
    virtual void ReleaseConfigInterface();
    // Asks the results thread to end and waits up to kResultsQuitWaitMs;
    // false when it did not end (it is then left to finish on its own).
    virtual bool QuitResultsThread();
    virtual void ShutDownThreadPool();
    virtual void DeletePlugIns();
    virtual void StopSingleInstance();

    // The second instance's path (or none) reaches the running one (UI thread).
    virtual void OnSecondInstance(const std::string& documentPath);

private:
    bool LoadHelp();
    wxImageList& SmallIcons();

    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CMaintenanceCenter> m_maintenance;
    std::unique_ptr<CConfigExtracter> m_deployment;
    std::unique_ptr<CResultsProcessor> m_resultsThread;
    std::unique_ptr<CKestrixDoc> m_document;
    CMainFrame* m_frame = nullptr; // a wx top-level window: destroys itself
    std::atomic<bool> m_started{false};
    bool m_stragglers = false;
    bool m_exited = false;
    std::string m_commandLineDocument;
    bool m_embedding = false;

    std::unique_ptr<wxImageList> m_smallIcons;
    std::map<int, int> m_iconCache; // icon id -> image list index
    std::unique_ptr<wxHtmlHelpController> m_help;
};

// --- The accessors, for every part of the program ---
// Throw CKestrixException* with the texts below when there is none.
CKestrixDoc* GetTheDocument();           // "CKestrixDoc* GetTheDocument() throw()"
CKestrixView* GetTheBrowserView();       // "CKestrixView* GetTheBrowserView()"
CPlugInsManager* GetThePlugInsManager(); // "CPlugInsManager* CKestrixApp::GetPlugInsManager()"
// Null when there is none.
CKestrixDoc* FindTheDocument();
CResultsProcessor* GetTheResultsProcessor();
CConfigExtracter* GetTheConfigExtracter();
IThreadPool* GetTheThreadPool();
CMaintenanceCenter* GetTheMaintenanceCenter();

} // namespace kestrix
