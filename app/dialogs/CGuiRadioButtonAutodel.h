#pragma once

#include "platform/gui/CGuiRadioButton.h"

namespace kestrix {

// A radio button that its owner makes and forgets: it goes with its parent.
class CGuiRadioButtonAutodel : public gui::CGuiRadioButton {
public:
    using gui::CGuiRadioButton::CGuiRadioButton;
};

} // namespace kestrix
