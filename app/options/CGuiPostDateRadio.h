#pragma once

#include "app/dialogs/CGuiRadioButtonAutodel.h"

#include <string>

namespace kestrix {

// A posting-period option of the States tab, with the period code it stands for. The
// option's name marks its mnemonic with "&", as the configuration file's format says.
class CGuiPostDateRadio : public CGuiRadioButtonAutodel {
public:
    CGuiPostDateRadio(wxWindow* parent, const std::string& name, int value, long style)
        : CGuiRadioButtonAutodel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 style)
        , m_name(name)
        , m_value(value) {
        SetLabel(wxString::FromUTF8(name));
    }

    const std::string& GetOptionName() const { return m_name; }
    int GetPostDateValue() const { return m_value; }

private:
    std::string m_name;
    int m_value;
};

} // namespace kestrix
