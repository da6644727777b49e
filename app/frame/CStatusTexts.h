#pragma once

#include <string>

namespace kestrix {

// What the main frame's status bar shows, apart from the window: the texts and
// icons of its panes for a given state.
class CStatusTexts {
public:
    // Icon resource ids of the status bar.
    static constexpr int kIconNone = 0;
    static constexpr int kIconAttention = 138;
    static constexpr int kIconSearching = 181;
    static constexpr int kIconStopped = 194;

    struct Pane {
        std::string text;
        int icon = kIconNone;
        bool operator==(const Pane&) const = default;
    };

    // Pane 61447 for a count of selected sites, pane 61448 for states.
    static Pane SitesPane(int count);
    static Pane StatesPane(int count);
    // Pane 61450: "<finished> of <total>".
    static std::string ProgressText(long finished, long total);

    // The idle message: "Searching ..." while a search runs, else a
    // listener's text when it gave one, else "Stopped" after a stop, else
    // "Done" once a site has finished, else "Ready".
    static std::string IdleText(bool searching, const std::string& listenerText, bool stopped,
                                bool anySiteFinished);

    // The automatic status icon (asked with icon 0) and its tool tip.
    static Pane AutomaticIcon(bool searching, bool stopped, const std::string& tip);

    // Pane 59137: "CAP" while Caps Lock is on, empty otherwise.
    static std::string CapsLockText(bool capsLockOn);
};

} // namespace kestrix
