#include "app/dialogs/CDialogEx.h"

#include "app/dialogs/StringTable.h"

#include <wx/control.h>
#include <wx/window.h>

namespace kestrix {

void CDialogLook::AddToolTips(wxWindow& dialog) {
    for (wxWindow* child : dialog.GetChildren()) {
        const int id = child->GetId();
        if (id < 0 || child->IsTopLevel()) {
            continue;
        }
        if (const auto text = FindString(id)) {
            child->SetToolTip(wxString::FromUTF8(text->data(), text->size()));
        }
    }
}

void CDialogLook::SetPlainText(wxWindow& child, const std::string& text) {
    const wxString value = wxString::FromUTF8(text);
    if (auto* control = dynamic_cast<wxControl*>(&child)) {
        control->SetLabelText(value);
    } else {
        child.SetLabel(value);
    }
}

wxFont CDialogLook::NormalFont(const wxFont& font) {
    wxFont normal = font.IsOk() ? font : *wxNORMAL_FONT;
    normal.SetNumericWeight(400);
    return normal;
}

wxFont CDialogLook::BoldFont(const wxFont& font) {
    wxFont bold = font.IsOk() ? font : *wxNORMAL_FONT;
    bold.SetNumericWeight(700);
    return bold;
}

} // namespace kestrix
