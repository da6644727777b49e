#include "platform/gui/CBalloonHelp.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/region.h>
#include <wx/settings.h>

namespace kestrix::gui {

namespace {

wxString ToBody(const std::string& text) {
    wxString body = wxString::FromUTF8(text);
    body.Replace("\r\n", "\n");
    return body;
}

} // namespace

CBalloonHelp* CBalloonHelp::Launch(wxWindow* owner, const Options& options, const wxPoint& anchor) {
    auto* balloon = new CBalloonHelp(owner, options);
    balloon->Place(anchor);
    balloon->Show();
    return balloon;
}

CBalloonHelp::CBalloonHelp(wxWindow* owner, const Options& options)
    : wxPopupWindow(owner, wxBORDER_NONE | wxFRAME_SHAPED)
    , m_options(options)
    , m_body(ToBody(options.text))
    , m_timer(this) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_titleFont = GetFont().Bold();

    wxClientDC dc(this);
    dc.SetFont(m_titleFont);
    const wxSize title = dc.GetMultiLineTextExtent(wxString::FromUTF8(m_options.title));
    dc.SetFont(GetFont());
    const wxSize body = dc.GetMultiLineTextExtent(m_body);
    const wxSize icon = m_options.icon.IsOk() ? m_options.icon.GetSize() : wxSize(0, 0);
    const int head = std::max(title.y, icon.y);
    const int iconWidth = icon.x > 0 ? icon.x + kGap : 0;
    m_boxSize = wxSize(kMargin * 2 + std::max(iconWidth + title.x, body.x),
                       kMargin * 2 + head + kGap + body.y);

    Bind(wxEVT_PAINT, &CBalloonHelp::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Close(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
    if (m_options.closeOnKey && owner != nullptr) {
        // The popup has no focus: keys reach the owner's top-level window.
        m_keyWindow = wxGetTopLevelParent(owner);
        if (m_keyWindow) {
            m_keyWindow->Bind(wxEVT_CHAR_HOOK, &CBalloonHelp::OnKey, this);
        }
    }
    if (m_options.timeoutMs > 0) {
        m_timer.StartOnce(m_options.timeoutMs);
    }
}

CBalloonHelp::~CBalloonHelp() {
    m_timer.Stop();
    if (m_keyWindow) {
        m_keyWindow->Unbind(wxEVT_CHAR_HOOK, &CBalloonHelp::OnKey, this);
    }
}

void CBalloonHelp::Place(const wxPoint& anchor) {
    const int height = m_boxSize.y + kTail;
    int display = wxDisplay::GetFromPoint(anchor);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    m_tailBelow = anchor.y - height >= area.GetTop();
    // The box reaches into its owner's window: leftwards from an anchor in the window's right
    // half, rightwards otherwise.
    const wxWindow* window = GetParent() != nullptr ? wxGetTopLevelParent(GetParent()) : nullptr;
    m_tailRight = window != nullptr && anchor.x > window->GetScreenRect().GetLeft() +
                                                      window->GetScreenRect().GetWidth() / 2;
    int left = m_tailRight ? anchor.x - m_boxSize.x + kMargin * 3 : anchor.x - kMargin * 3;
    left =
        std::clamp(left, area.GetLeft(), std::max(area.GetLeft(), area.GetRight() - m_boxSize.x));
    m_tailX = std::clamp(anchor.x - left, kMargin, m_boxSize.x - kMargin);
    // The tail's tip is the anchor's pixel.
    const int top = m_tailBelow ? anchor.y - height + 1 : anchor.y;
    SetSize(left, top, m_boxSize.x, height);
    // Only the box and its tail take clicks and are drawn: not the corners beside the tail.
    const int boxTop = m_tailBelow ? 0 : kTail;
    const int edge = m_tailBelow ? boxTop + m_boxSize.y : boxTop;
    const int tip = m_tailBelow ? height : 0;
    const int base = m_tailRight ? m_tailX - kTail : m_tailX + kTail;
    const wxPoint tail[] = {{m_tailX, edge}, {base, edge}, {m_tailX, tip}};
    wxRegion shape(0, boxTop, m_boxSize.x, m_boxSize.y);
    shape.Union(wxRegion(3, tail));
    SetShape(shape);
}

void CBalloonHelp::Close() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_timer.Stop();
    Hide();
    Destroy();
}

void CBalloonHelp::OnKey(wxKeyEvent& event) {
    event.Skip(); // the key still does its work
    Close();
}

void CBalloonHelp::OnPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    // The parent's background shows around the rounded box and the tail.
    dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour()
                                                    : GetBackgroundColour()));
    dc.Clear();
    const int boxTop = m_tailBelow ? 0 : kTail;
    const wxColour frame = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
    dc.SetPen(wxPen(frame));
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRoundedRectangle(0, boxTop, client.x, m_boxSize.y, 6);
    const int edge = m_tailBelow ? boxTop + m_boxSize.y - 1 : boxTop;
    const int tip = m_tailBelow ? client.y - 1 : 0;
    const int base = m_tailRight ? m_tailX - kTail : m_tailX + kTail;
    const wxPoint tail[] = {{m_tailX, edge}, {base, edge}, {m_tailX, tip}};
    dc.DrawPolygon(3, tail);
    // Hide the box's border where the tail joins it.
    dc.SetPen(wxPen(GetBackgroundColour()));
    dc.DrawLine(std::min(m_tailX, base) + 1, edge, std::max(m_tailX, base), edge);

    int x = kMargin;
    const int y = boxTop + kMargin;
    int head = 0;
    if (m_options.icon.IsOk()) {
        dc.DrawBitmap(m_options.icon, x, y, true);
        x += m_options.icon.GetWidth() + kGap;
        head = m_options.icon.GetHeight();
    }
    dc.SetTextForeground(GetForegroundColour());
    dc.SetFont(m_titleFont);
    const wxString title = wxString::FromUTF8(m_options.title);
    dc.DrawText(title, x, y);
    head = std::max(head, dc.GetMultiLineTextExtent(title).y);
    dc.SetFont(GetFont());
    dc.DrawText(m_body, kMargin, y + head + kGap);
}

} // namespace kestrix::gui
