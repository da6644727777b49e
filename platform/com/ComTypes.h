#pragma once

#include <cstdint>

namespace kestrix {

// Fixed-width forms of the integer types the COM-style interfaces are declared
// with, so that slot signatures read the same on every platform.
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using HRESULT = std::int32_t;

} // namespace kestrix
