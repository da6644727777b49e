#pragma once

#include <cstdint>

namespace kestrix {

// Waits `milliseconds` while delivering the messages and timers that reach
// the calling thread's queue meanwhile, so that its windows stay responsive
// (the external-browser launcher waits so for a hung browser to go). A
// thread without a queue just waits.
void WaitWithMessages(std::uint32_t milliseconds);

} // namespace kestrix
