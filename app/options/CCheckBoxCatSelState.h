#pragma once

#include "platform/gui/CGuiCheckBox.h"

#include <string>

namespace kestrix {

// The box of one site in an expanded category of the categories panel. It shows the
// site's name and tick; the panel's selection keeps the states and writes them to the
// categories file, so the box itself writes nothing, also when it is destroyed.
class CCheckBoxCatSelState : public gui::CGuiCheckBox {
public:
    CCheckBoxCatSelState(wxWindow* parent, std::string categoryName, int custom,
                         const std::string& siteName);

    // Shows `state` as read from the file.
    void SetState(bool state);

    const std::string& GetCategoryName() const { return m_categoryName; }
    int GetCustom() const { return m_custom; }

private:
    std::string m_categoryName;
    int m_custom;
};

} // namespace kestrix
