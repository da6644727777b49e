#include "platform/gui/CGuiImageLinkButton.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace kestrix::gui {

CGuiImageLinkButton::CGuiImageLinkButton(wxWindow* parent, wxWindowID id, const wxString& text,
                                         const wxBitmap& image, const wxPoint& position,
                                         const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
    , m_text(text)
    , m_image(image)
    , m_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &CGuiImageLinkButton::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &CGuiImageLinkButton::OnLeftUp, this);
    SetInitialSize(size);
}

void CGuiImageLinkButton::SetText(const wxString& text) {
    m_text = text;
    InvalidateBestSize();
    Refresh();
}

void CGuiImageLinkButton::SetImage(const wxBitmap& image) {
    m_image = image;
    InvalidateBestSize();
    Refresh();
}

void CGuiImageLinkButton::SetTextColor(unsigned long colorref) {
    m_colour = wxColour(colorref);
    Refresh();
}

void CGuiImageLinkButton::SetUnderlined(bool underlined) {
    m_underlined = underlined;
    Refresh();
}

wxSize CGuiImageLinkButton::DoGetBestClientSize() const {
    wxClientDC dc(const_cast<CGuiImageLinkButton*>(this));
    dc.SetFont(GetFont());
    wxSize size = dc.GetTextExtent(m_text);
    if (m_image.IsOk()) {
        size.x += m_image.GetWidth() + kGap;
        size.y = std::max(size.y, m_image.GetHeight());
    }
    return size;
}

void CGuiImageLinkButton::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize client = GetClientSize();
    int x = 0;
    if (m_image.IsOk()) {
        dc.DrawBitmap(m_image, 0, (client.y - m_image.GetHeight()) / 2, true);
        x = m_image.GetWidth() + kGap;
    }
    wxFont font = GetFont();
    if (IsEnabled() && m_underlined) {
        font.SetUnderlined(true);
    }
    dc.SetFont(font);
    dc.SetTextForeground(IsEnabled() ? m_colour
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const wxSize text = dc.GetTextExtent(m_text);
    dc.DrawText(m_text, x, (client.y - text.y) / 2);
}

void CGuiImageLinkButton::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (!IsEnabled() || !GetClientRect().Contains(event.GetPosition())) {
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

} // namespace kestrix::gui
