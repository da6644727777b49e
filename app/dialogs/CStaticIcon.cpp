#include "app/dialogs/CStaticIcon.h"

#include <wx/dcclient.h>
#include <wx/image.h>

namespace kestrix {

CStaticIcon::CStaticIcon(wxWindow* parent, wxWindowID id, const wxPoint& position,
                         const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
    // The paint handler covers the whole client area: no erasing first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CStaticIcon::OnPaint, this);
}

void CStaticIcon::SetIcon(const wxIcon& icon, bool fitSize) {
    if (icon.IsOk() && m_icon.IsOk() && icon.IsSameAs(m_icon)) {
        return;
    }
    if (!icon.IsOk() && !m_icon.IsOk()) {
        return;
    }
    m_icon = icon.IsOk() ? icon : wxNullIcon;
    if (m_icon.IsOk() && fitSize && GetClientSize() != wxSize(kFitSize, kFitSize)) {
        SetClientSize(kFitSize, kFitSize);
    }
    ++m_refreshes;
    Refresh(true);
}

void CStaticIcon::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (!m_icon.IsOk()) {
        return;
    }
    const wxSize client = GetClientSize();
    wxBitmap bitmap(m_icon);
    if (bitmap.GetSize() != client && client.x > 0 && client.y > 0) {
        wxImage image = bitmap.ConvertToImage();
        image.Rescale(client.x, client.y, wxIMAGE_QUALITY_HIGH);
        bitmap = wxBitmap(image);
    }
    dc.DrawBitmap(bitmap, 0, 0, true);
}

} // namespace kestrix
