#pragma once

#include <wx/checkbox.h>

namespace kestrix::gui {

// The kit's check box: captioned as plain text, so that names from data keep their "&",
// on a background colour of its owner's choosing (a COLORREF).
class CGuiCheckBox : public wxCheckBox {
public:
    CGuiCheckBox(wxWindow* parent, wxWindowID id, const wxString& caption);

    void SetBackColour(unsigned long colorref);
};

} // namespace kestrix::gui
