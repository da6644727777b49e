#pragma once

#include "core/base/CNotifier.h"
#include "core/results/CResultsProcessorEvents.h"

#include <string>

namespace kestrix {

class CKestrixDoc;
class CResultsProcessor;
class CSearchThreadPoolEvents;
class IThreadPool;

// What the program around the document gives it: the application pool, the results
// thread, the maintenance object, the home page, the plug-ins and the frame. The
// application implements it; tests give a double. Every default does nothing (or
// answers none), so a document without a host runs a search headless. The thread of
// each call is named at it.
class CKestrixDocHost {
public:
    virtual ~CKestrixDocHost() = default;

    // The application pool, on which the document queues its work items (any
    // thread); null: CThreadPoolHolder's application pool.
    virtual IThreadPool* GetApplicationPool() { return nullptr; }

    // The results thread as a listener of the search pool; null when there is none.
    virtual CSearchThreadPoolEvents* GetResultsPoolListener() { return nullptr; }
    // The results thread's listener list, which the document joins and leaves.
    virtual CNotifier<CResultsProcessorEvents>* GetResultsEvents() { return nullptr; }
    // Whether the results thread has no search in progress. Any thread.
    virtual bool IsResultsIdle() { return true; }

    // The maintenance object's listener list (UI thread).
    virtual void JoinMaintenance(CKestrixDoc* /*doc*/) {}
    virtual void LeaveMaintenance(CKestrixDoc* /*doc*/) {}
    // Queues the new-version check (after the home page, on the work item's thread).
    virtual void QueueVersionCheck() {}

    // Writes the home page (work item code 3: an application-pool thread on the NT
    // family, the UI thread otherwise). By default the document's own builder.
    virtual void BuildHomePage(CKestrixDoc* doc);

    // The frame's status icon: a tool tip and an icon resource id (UI thread).
    virtual void SetStatusIcon(const std::string& /*tip*/, int /*icon*/) {}
    // The application's closing fan-out, before the frame closes (UI thread).
    virtual void FireAppClosing() {}
    // The document closes: the plug-ins are released (NT family) or only told to end
    // (9x) (UI thread).
    virtual void ClosePlugIns(bool /*ntFamily*/) {}

    // --- The document commands ---

    // What the file dialog of Open and Save As shows. The filter is written as
    // "caption|pattern||".
    struct FileDialog {
        bool save = false;
        std::string defaultExtension;
        std::string initialName;
        std::string filter;
        std::string initialFolder;
        bool overwritePrompt = false;
        bool hideReadOnly = false;
    };
    // Shows the file dialog, owned by the main window (UI thread): true with the chosen
    // path, false when the user cancelled.
    virtual bool AskFileName(const FileDialog& /*dialog*/, std::string& /*path*/) { return false; }
    // Tells the user why a document command failed (UI thread, or the home page's thread
    // for a document opened from the command line: the application posts it on).
    virtual void ShowDocumentError(const std::string& /*text*/) {}
    // A document opened or saved joins the recent-file list (UI thread, or the home
    // page's thread for a document opened from the command line: the application posts
    // it on).
    virtual void AddToRecentFileList(const std::string& /*path*/) {}
    // The wait cursor around a command that takes a while (UI thread).
    virtual void SetWaitCursor(bool /*on*/) {}
    // Deploys the web folder once per run, when this version's is not in place yet
    // (the home page's thread); true when it was unpacked now.
    virtual bool DeployWebFolder() { return false; }
    // The results thread, which saves and shows a loaded document; null: the results
    // files are written in the calling thread and no page is announced.
    virtual CResultsProcessor* GetResultsProcessor() { return nullptr; }
};

} // namespace kestrix
