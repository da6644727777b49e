#pragma once

#include "platform/gui/CGuiPageHooks.h"

#include <wx/notebook.h>

namespace kestrix::gui {

// A tab window: captions on top, sized to their text, one page shown. The page that leaves view
// gets its hidden hook and the one that comes into view its shown hook, whether the user clicked a
// tab or the program selected one; while the tab window itself is out of view (its page of an
// office bar is not shown) nothing is told until it comes back.
class CGuiTabPowerPoint : public wxNotebook, public CGuiPageHooks {
public:
    CGuiTabPowerPoint(wxWindow* parent, wxWindowID id);

    // Appends a page under its caption (shown as it is, blanks included).
    void AddTab(wxWindow* page, const wxString& caption);
    // Shows tab `index`; false when there is none.
    bool SelectTab(int index);
    int GetCurrentTab() const { return m_current; }
    wxWindow* GetCurrentPage() const;

    // Tab colours (COLORREF). GTK's notebook draws its tabs in the theme's colours, so
    // they are kept for the owner to read; each page paints its own background.
    void SetTabColours(unsigned long inactive, unsigned long active);
    unsigned long GetInactiveColour() const { return m_inactiveColour; }
    unsigned long GetActiveColour() const { return m_activeColour; }

    // The tab window itself comes into or leaves view: its current page is told.
    void OnPageShown() override;
    void OnPageHidden() override;
    bool IsInView() const { return m_inView; }

private:
    void OnPageChanged(wxBookCtrlEvent& event);
    void MoveTo(int index);

    int m_current = -1;
    bool m_inView = false; // until its office-bar page is shown
    unsigned long m_inactiveColour = 0xFFFFFF;
    unsigned long m_activeColour = 0xFFFFFF;
};

} // namespace kestrix::gui
