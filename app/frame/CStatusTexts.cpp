#include "app/frame/CStatusTexts.h"

namespace kestrix {

CStatusTexts::Pane CStatusTexts::SitesPane(int count) {
    if (count == 0) {
        return {"No Sites", kIconAttention};
    }
    return {"Sites: " + std::to_string(count), kIconNone};
}

CStatusTexts::Pane CStatusTexts::StatesPane(int count) {
    if (count == 0) {
        return {"No States", kIconAttention};
    }
    return {"States: " + std::to_string(count), kIconNone};
}

std::string CStatusTexts::ProgressText(long finished, long total) {
    return std::to_string(finished) + " of " + std::to_string(total);
}

std::string CStatusTexts::IdleText(bool searching, const std::string& listenerText, bool stopped,
                                   bool anySiteFinished) {
    if (searching) {
        return "Searching ...";
    }
    if (!listenerText.empty()) {
        return listenerText;
    }
    if (stopped) {
        return "Stopped";
    }
    if (anySiteFinished) {
        return "Done";
    }
    return "Ready";
}

CStatusTexts::Pane CStatusTexts::AutomaticIcon(bool searching, bool stopped,
                                               const std::string& tip) {
    if (searching) {
        return {"Searching ...", kIconSearching};
    }
    if (stopped) {
        return {"Search stopped", kIconStopped};
    }
    return {tip, kIconNone};
}

std::string CStatusTexts::CapsLockText(bool capsLockOn) {
    return capsLockOn ? "CAP" : "";
}

} // namespace kestrix
