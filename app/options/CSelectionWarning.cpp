#include "app/options/CSelectionWarning.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/stattext.h>

namespace kestrix {

bool CSelectionWarning::Update(int count) {
    const bool warning = count > kLimit;
    if (warning == m_warning) {
        return false;
    }
    m_warning = warning;
    return true;
}

int CSelectionWarning::TipHeight(int textWidth, int textHeight, int width) {
    const int lines = width > 0 ? static_cast<int>(textWidth * 0.75 / width) + 1 : 1;
    return lines * textHeight;
}

void CSelectionWarning::PlaceTip(wxStaticText& tip, const wxString& text, int x, int y, int width) {
    wxClientDC dc(tip.GetParent());
    dc.SetFont(tip.GetFont());
    const wxSize extent = dc.GetTextExtent(text);
    tip.SetSize(x, y, std::max(0, width), TipHeight(extent.x, extent.y, width));
    tip.SetLabelText(text);
    if (width > 0) {
        tip.Wrap(width);
        // The estimate can fall short of the lines the text wraps into.
        const int wrapped = dc.GetMultiLineTextExtent(tip.GetLabel()).y;
        tip.SetSize(wxSize(tip.GetSize().x, std::max(tip.GetSize().y, wrapped)));
    }
}

} // namespace kestrix
