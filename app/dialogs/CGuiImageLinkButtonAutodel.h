#pragma once

#include "platform/gui/CGuiImageLinkButton.h"

#include <cstdint>

namespace kestrix {

// An image link that its owner makes and forgets: like every child window
// it goes with its parent window. Two values are its owner's to use.
class CGuiImageLinkButtonAutodel : public gui::CGuiImageLinkButton {
public:
    using gui::CGuiImageLinkButton::CGuiImageLinkButton;

    std::int32_t m_value1 = 0;
    std::int32_t m_value2 = 0;
};

} // namespace kestrix
