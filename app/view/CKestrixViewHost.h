#pragma once

#include "core/base/CNotifier.h"
#include "core/results/CResultsProcessorEvents.h"

#include <string>

namespace kestrix {

// What the results view and the launcher ask of the main window and the
// application; the frame supplies it. Called on the UI thread.
class CKestrixViewHost {
public:
    virtual ~CKestrixViewHost() = default;

    // The main window's status icon and its tip; 0 restores the automatic
    // icon of the search state.
    virtual void SetStatusIcon(int iconId, const std::string& tip) = 0;
    // A command for the main window, run once the current event is done
    // (show the categories page 32793, the states page 32772, help 57670).
    virtual void PostCommand(int commandId) = 0;
    // The status bar's navigation pane.
    virtual void SetNavigationText(const std::string& text) = 0;
    // Hands a new window's address to the external-browser launcher.
    virtual void OpenInDefaultBrowser(const std::string& url, const std::string& targetFrame) = 0;
    // The results thread's listener list, which the view joins once the
    // application has started and leaves when it goes (so the list must
    // outlive the view); none while there is no results thread.
    virtual CNotifier<CResultsProcessorEvents>* GetResultsEvents() { return nullptr; }
    // Whether the new-version check found a newer version (the view then
    // posts kNewVersionNotice to itself after each page).
    virtual bool IsNewerVersionAvailable() { return false; }
};

} // namespace kestrix
