#include "platform/gui/CGuiCheckBox.h"

namespace kestrix::gui {

CGuiCheckBox::CGuiCheckBox(wxWindow* parent, wxWindowID id, const wxString& caption)
    : wxCheckBox(parent, id, wxString()) {
    SetLabelText(caption);
}

void CGuiCheckBox::SetBackColour(unsigned long colorref) {
    SetBackgroundColour(wxColour(colorref));
}

bool CGuiCheckBox::SetBackgroundColour(const wxColour& /*colour*/) {
    return false;
}

} // namespace kestrix::gui
