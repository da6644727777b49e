#pragma once

#include "platform/com/ComTypes.h"

namespace kestrix {

using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

} // namespace kestrix
