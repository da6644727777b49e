#include "core/results/CResultsPacing.h"

namespace kestrix {

std::int32_t CResultsPacing::PauseFor(std::int32_t insertionMs) const {
    if (insertionMs <= 0) {
        return 0;
    }
    const double pause = static_cast<double>(insertionMs) * m_factor;
    // Compared before the cut, so that a huge insertion time cannot overflow.
    if (pause >= static_cast<double>(m_cap)) {
        return m_cap;
    }
    return static_cast<std::int32_t>(pause);
}

} // namespace kestrix
