#pragma once

#include <wx/icon.h>
#include <wx/window.h>

namespace kestrix {

// A static that paints one icon at its top-left corner, stretched to its
// client size. It keeps the icon it is given until another replaces it.
class CStaticIcon : public wxWindow {
public:
    CStaticIcon(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // Replaces the icon; the same icon again changes nothing, a null icon
    // leaves the control empty. With `fitSize` the control becomes 17 by 17
    // pixels unless its client area measures that already.
    void SetIcon(const wxIcon& icon, bool fitSize);
    const wxIcon& GetIcon() const { return m_icon; }
    // How often the control asked to be redrawn (for its tests).
    int GetRefreshCount() const { return m_refreshes; }

    static constexpr int kFitSize = 17;

private:
    void OnPaint(wxPaintEvent& event);

    wxIcon m_icon;
    int m_refreshes = 0;
};

} // namespace kestrix
