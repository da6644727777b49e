#pragma once

#include <cstdint>

// Scalar types and constants of the message layer, named as the rest of the
// program names them.
namespace kestrix::win {

using DWORD = std::uint32_t;
using UINT = unsigned int;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window (message target). 0 is no window; handles are never reused, so a
// post to a destroyed window is refused instead of reaching a newer one.
using HWND = std::uint64_t;
// A thread as the layer numbers it; 0 is no thread.
using ThreadId = DWORD;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

} // namespace kestrix::win
