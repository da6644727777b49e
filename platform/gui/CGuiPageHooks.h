#pragma once

class wxWindow;

namespace kestrix::gui {

// What a page learns when it comes into view and when it leaves it. GTK's notebook sends
// no show or hide event on a page switch, so the kit's tab windows and office bar call
// these hooks themselves; pages hang their loading and saving on them.
class CGuiPageHooks {
public:
    virtual ~CGuiPageHooks() = default;
    virtual void OnPageShown() {}
    virtual void OnPageHidden() {}

    // Calls the hook of `page` when it has hooks; nothing otherwise.
    static void Notify(wxWindow* page, bool shown);
};

} // namespace kestrix::gui
