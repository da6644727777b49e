#pragma once

#include <string>
#include <wx/bitmap.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/weakref.h>

namespace kestrix::gui {

// A balloon tip: a title, a text and an icon in a small popup whose tail points at an
// anchor. It closes on a click on it, after its time-out, on a key pressed in its owner's
// window, or on demand (Close); once closed it destroys itself, so an owner keeps it as a
// wxWeakRef. Taking no focus and no mouse capture, it never gets in the way of the
// window it explains. UI thread.
class CBalloonHelp final : public wxPopupWindow {
public:
    struct Options {
        std::string title;
        std::string text; // line breaks as "\n" or "\r\n"
        wxBitmap icon;
        int timeoutMs = 0; // 0: until closed
        bool closeOnKey = true;
    };

    // Shows a balloon owned by `owner`, its tail at `anchor` (in screen coordinates).
    static CBalloonHelp* Launch(wxWindow* owner, const Options& options, const wxPoint& anchor);

    // Closes the balloon now; it is destroyed once the events in hand are done.
    void Close();
    bool IsClosing() const { return m_closing; }

    const std::string& GetTitle() const { return m_options.title; }
    const std::string& GetText() const { return m_options.text; }

private:
    CBalloonHelp(wxWindow* owner, const Options& options);
    ~CBalloonHelp() override;

    void Place(const wxPoint& anchor);
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);

    static constexpr int kMargin = 8;
    static constexpr int kTail = 12;
    static constexpr int kGap = 6;

    Options m_options;
    wxString m_body;
    wxFont m_titleFont;
    wxSize m_boxSize;
    bool m_tailBelow = true;  // the box above its anchor, the tail under it
    bool m_tailRight = false; // the tail at the box's right end
    int m_tailX = 0;
    wxTimer m_timer;
    wxWeakRef<wxWindow> m_keyWindow;
    bool m_closing = false;
};

} // namespace kestrix::gui
