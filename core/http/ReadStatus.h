#pragma once

namespace kestrix {

// The outcome of fetching one address, as the reader answers it and a site
// request stores it. 3 is also the value before anything was fetched.
inline constexpr int kReadComplete = 0;
inline constexpr int kReadAborted = 1;
inline constexpr int kReadTimedOut = 2;
inline constexpr int kReadFailed = 3;
inline constexpr int kReadNotAvailable = 4;

} // namespace kestrix
