#pragma once

#include <wx/radiobut.h>

namespace kestrix::gui {

// The kit's radio button: the system's radio button, captioned as plain text
// so that names from data keep their "&".
class CGuiRadioButton : public wxRadioButton {
public:
    CGuiRadioButton(wxWindow* parent, wxWindowID id, const wxString& caption,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0)
        : wxRadioButton(parent, id, wxString(), position, size, style) {
        SetLabelText(caption);
    }
};

} // namespace kestrix::gui
