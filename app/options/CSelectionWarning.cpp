#include "app/options/CSelectionWarning.h"

namespace kestrix {

bool CSelectionWarning::Update(int count) {
    const bool warning = count > kLimit;
    if (warning == m_warning) {
        return false;
    }
    m_warning = warning;
    return true;
}

int CSelectionWarning::TipHeight(int textWidth, int textHeight, int width) {
    const int lines = width > 0 ? static_cast<int>(textWidth * 0.75 / width) + 1 : 1;
    return lines * textHeight;
}

} // namespace kestrix
