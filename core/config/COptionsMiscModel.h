#pragma once

#include "core/config/CSearchStringsList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix {

class CConfigData;

// What the Miscellaneous tab shows and applies, apart from its windows: the browser
// choice, the search time-out, automatic start and the stored search strings, with the
// change tracking of its Apply button. The tab mirrors the members in its controls and
// hands every user change to the matching operation; an operation answers true when it
// enabled Apply, which is when the tab starts its balloon timer.
class COptionsMiscModel {
public:
    // Reads the time-out, automatic start and the browser choice from `config`.
    explicit COptionsMiscModel(CConfigData& config);

    // The two browser boxes: the default-browser box enabled, the own-browser box shown,
    // as the system's default browser is or is not the program's own (detected afresh).
    struct BrowserBoxes {
        bool defaultEnabled = true;
        bool ownShown = true;
    };
    BrowserBoxes DetectBrowserBoxes();

    bool GetUseDefaultBrowser() const { return m_useDefaultBrowser; }
    bool GetAutoStart() const { return m_autoStart; }
    // The time-out in force, in minutes, and the text of its box.
    int GetTimeout() const { return m_timeout; }
    const std::string& GetTimeoutText() const { return m_timeoutText; }

    // --- The user's changes ---
    // The default-browser box clicked to `checked`.
    bool ClickDefaultBrowser(bool checked);
    // The own-browser box clicked to `checked`.
    bool ClickOwnBrowser(bool checked);
    bool ClickAutoStart(bool checked);
    // The time-out box's text as now typed.
    bool EditTimeout(std::string_view text);
    // A box of the stored strings clicked.
    bool CheckString(std::size_t index, bool checked);
    // Select All and Deselect All: a change only when a box changed.
    bool SetAllStrings(bool checked);

    bool IsApplyEnabled() const { return m_applyEnabled; }
    CSearchStringsList& GetStrings() { return m_strings; }

    // Apply: stores the browser choice, automatic start and the time-out (only a whole
    // number of 10 to 120 minutes is taken; anything else keeps the value in force, which
    // the box shows again), removes the unchecked strings, and disables Apply. The tab
    // then has the document tell OnConfigChanged.
    struct ApplyResult {
        bool timeoutRefused = false;
        bool stringsSaved = true;
        std::string error; // why the strings were not saved
    };
    ApplyResult Apply();

    // The minutes a time-out text stands for: decimal digits only; none otherwise.
    static std::optional<int> ParseMinutes(std::string_view text);

private:
    bool Changed();

    CConfigData& m_config;
    bool m_useDefaultBrowser;
    bool m_autoStart;
    int m_timeout;
    std::string m_timeoutText;
    CSearchStringsList m_strings;
    bool m_applyEnabled = false;
};

} // namespace kestrix
