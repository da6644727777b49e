#pragma once

#include <wx/radiobut.h>

namespace kestrix::gui {

// The kit's radio button: the system's radio button, captioned as plain text
// so that names from data keep their "&". Like the kit's check box it takes no
// background colour: its owner's shows through, and one set on the GTK widget
// would blank the indicator and hide the dot.
class CGuiRadioButton : public wxRadioButton {
public:
    CGuiRadioButton(wxWindow* parent, wxWindowID id, const wxString& caption,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0)
        : wxRadioButton(parent, id, wxString(), position, size, style) {
        SetLabelText(caption);
    }

    bool SetBackgroundColour(const wxColour& /*colour*/) override { return false; }
};

} // namespace kestrix::gui
