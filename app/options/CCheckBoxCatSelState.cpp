#include "app/options/CCheckBoxCatSelState.h"

#include <utility>

namespace kestrix {

CCheckBoxCatSelState::CCheckBoxCatSelState(wxWindow* parent, std::string categoryName, int custom,
                                           const std::string& siteName)
    : gui::CGuiCheckBox(parent, wxID_ANY, wxString::FromUTF8(siteName))
    , m_categoryName(std::move(categoryName))
    , m_custom(custom) {}

void CCheckBoxCatSelState::SetState(bool state) {
    if (GetValue() != state) {
        SetValue(state);
        Refresh();
    }
}

} // namespace kestrix
