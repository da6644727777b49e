#pragma once

#include <wx/checkbox.h>

namespace kestrix::gui {

// The kit's check box: captioned as plain text, so that names from data keep their "&",
// on a background colour of its owner's choosing (a COLORREF).
//
// A GTK check box paints no background of its own, so its owner's colour shows
// through; a colour set on the widget itself would also blank the fill of its
// indicator and hide the tick. The colour is therefore never given to GTK.
class CGuiCheckBox : public wxCheckBox {
public:
    CGuiCheckBox(wxWindow* parent, wxWindowID id, const wxString& caption);

    // Meant to be the owner's colour, which already shows behind the box.
    void SetBackColour(unsigned long colorref);
    bool SetBackgroundColour(const wxColour& colour) override;
};

} // namespace kestrix::gui
