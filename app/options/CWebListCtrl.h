#pragma once

#include "core/config/CAllSitesList.h"

#include <functional>
#include <wx/font.h>
#include <wx/vlbox.h>

namespace kestrix {

// The list of the All Sites tab: a row per entry of a CAllSitesList, drawn from it on
// demand. Header rows are painted in bold on the panel colour with a blue rule under
// them; site rows carry a check box. Several rows may be highlighted at once. A click on
// a site row's box, or the space bar on the highlighted rows, tells the owner which row and
// the state it asks for.
class CWebListCtrl : public wxVListBox {
public:
    static constexpr const char* kColumnCaption = "Site Name";
    static constexpr unsigned long kHeaderColour = 0xF7F8F9;
    static constexpr unsigned long kRuleColour = 0xFF0000;

    using TickHandler = std::function<void(std::size_t row, bool ticked)>;

    CWebListCtrl(wxWindow* parent, wxWindowID id, const CAllSitesList& rows);

    void SetTickHandler(TickHandler handler) { m_onTick = std::move(handler); }
    // The rows changed: their number, and the highlights taken from the list.
    void Reload();
    std::vector<std::size_t> GetHighlighted() const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    wxRect BoxRect(const wxRect& row) const;
    void AskTick(std::size_t row);

    const CAllSitesList& m_rows;
    TickHandler m_onTick;
    wxFont m_bold;
    int m_rowHeight = 20;
};

} // namespace kestrix
