#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace kestrix {

// What the options panel and its tabs need from the program around them: the files,
// the main window's selection counts, the document's state and commands, the
// application pool, and the pages that other parts of the program make. The program
// gives one over the application object and the main frame; tests give their own.
// Called on the UI thread unless told.
class COptionsPanelHost {
public:
    virtual ~COptionsPanelHost() = default;

    virtual std::string GetCategoriesFile() = 0;
    virtual std::string GetConfigFile() = 0;

    // The number of ticked sites (message 0x4D8) and of ticked states, 1000 for "All
    // States" (0x4D9), for the main window's status bar.
    virtual void PostSitesCount(int count) = 0;
    virtual void PostStatesCount(int count) = 0;

    virtual bool IsAppStarted() = 0;
    virtual bool IsSearching() = 0;
    // The selected-sites count of criteria filled by every listener; none while a
    // search runs.
    virtual std::optional<int> GetCriteriaSitesCount() = 0;
    // Every selection of the categories file cleared and saved.
    virtual bool ClearSelection(std::string* error) = 0;
    virtual void ScheduleSelectionRefresh() = 0;
    // Tells the user that something could not be done (a file not saved).
    virtual void ReportError(const std::string& text) = 0;

    // Runs `work` on the application pool. The work touches no window; it hands its
    // result to the UI thread itself.
    virtual void RunInBackground(std::function<void()> work) = 0;

    // Pages that other parts of the program make; null gives an empty page in their
    // place.
    virtual wxWindow* CreateMiscellaneousPage(wxWindow* /*parent*/) { return nullptr; }
    virtual wxWindow* CreatePlugInsPage(wxWindow* /*parent*/) { return nullptr; }
};

} // namespace kestrix
