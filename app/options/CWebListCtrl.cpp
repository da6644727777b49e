#include "app/options/CWebListCtrl.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace kestrix {

namespace {

constexpr int kIndent = 5;
constexpr int kBoxGap = 4;

} // namespace

CWebListCtrl::CWebListCtrl(wxWindow* parent, wxWindowID id, const CAllSitesList& rows)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE | wxBORDER_THEME)
    , m_rows(rows) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    m_bold = GetFont().Bold();
    const wxSize box = wxRendererNative::Get().GetCheckBoxSize(this);
    m_rowHeight = std::max(box.y, GetCharHeight()) + 4;
    Bind(wxEVT_LEFT_DOWN, &CWebListCtrl::OnLeftDown, this);
    Bind(wxEVT_CHAR, &CWebListCtrl::OnKey, this);
}

void CWebListCtrl::Reload() {
    const std::vector<CAllSitesList::Row>& rows = m_rows.GetRows();
    SetItemCount(rows.size());
    DeselectAll();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].highlighted) {
            Select(i, true);
        }
    }
    Refresh();
}

std::vector<std::size_t> CWebListCtrl::GetHighlighted() const {
    std::vector<std::size_t> rows;
    unsigned long cookie = 0;
    for (int item = GetFirstSelected(cookie); item != wxNOT_FOUND; item = GetNextSelected(cookie)) {
        rows.push_back(static_cast<std::size_t>(item));
    }
    return rows;
}

wxCoord CWebListCtrl::OnMeasureItem(size_t /*n*/) const {
    return m_rowHeight;
}

wxRect CWebListCtrl::BoxRect(const wxRect& row) const {
    const wxSize box = wxRendererNative::Get().GetCheckBoxSize(const_cast<CWebListCtrl*>(this));
    return {row.x + kIndent, row.y + (row.height - box.y) / 2, box.x, box.y};
}

void CWebListCtrl::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
    if (n < m_rows.GetRows().size() && m_rows.GetRows()[n].kind == CAllSitesList::Kind::header) {
        return; // the header draws all of itself
    }
    wxVListBox::OnDrawBackground(dc, rect, n);
}

void CWebListCtrl::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (n >= m_rows.GetRows().size()) {
        return;
    }
    const CAllSitesList::Row& row = m_rows.GetRows()[n];
    const wxString text = wxString::FromUTF8(row.text);
    if (row.kind == CAllSitesList::Kind::header) {
        wxRect fill = rect;
        fill.x += kIndent;
        fill.width -= kIndent;
        dc.SetBrush(wxBrush(wxColour(kHeaderColour)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(fill);
        dc.SetFont(m_bold);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(text, fill.x, fill.y);
        dc.SetPen(wxPen(wxColour(kRuleColour)));
        const int y = rect.GetBottom() - 1;
        dc.DrawLine(fill.x, y, rect.x + (rect.GetRight() + 1) * 3 / 4, y);
        return;
    }
    const wxRect box = BoxRect(rect);
    int flags = row.ticked ? static_cast<int>(wxCONTROL_CHECKED) : 0;
    if (!IsEnabled()) {
        flags |= wxCONTROL_DISABLED;
    }
    wxRendererNative::Get().DrawCheckBox(const_cast<CWebListCtrl*>(this), dc, box, flags);
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                       : wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
    const int x = box.GetRight() + 1 + kBoxGap;
    dc.DrawText(text, x, rect.y + (rect.height - dc.GetCharHeight()) / 2);
}

void CWebListCtrl::AskTick(std::size_t row) {
    if (row < m_rows.GetRows().size() && m_rows.GetRows()[row].kind == CAllSitesList::Kind::site &&
        m_onTick) {
        m_onTick(row, !m_rows.GetRows()[row].ticked);
    }
}

void CWebListCtrl::OnLeftDown(wxMouseEvent& event) {
    const int item = VirtualHitTest(event.GetPosition().y);
    if (item != wxNOT_FOUND && IsEnabled()) {
        const wxRect row = GetItemRect(static_cast<size_t>(item));
        if (BoxRect(row).Contains(event.GetPosition())) {
            AskTick(static_cast<std::size_t>(item));
            return; // a click on the box leaves the highlights as they are
        }
    }
    event.Skip();
}

void CWebListCtrl::OnKey(wxKeyEvent& event) {
    // The space bar ticks the highlighted rows (one asks, the rule takes the others).
    const std::vector<std::size_t> highlighted = GetHighlighted();
    if (event.GetKeyCode() == WXK_SPACE && !highlighted.empty()) {
        AskTick(highlighted.front());
        return;
    }
    event.Skip();
}

} // namespace kestrix
