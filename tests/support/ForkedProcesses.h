#pragma once

#include <functional>

namespace kestrix::test {

// Runs `work` in `count` child processes at once (each gets its index, 0 upward) and
// waits for all of them. True when every child answered true. A child leaves with
// _exit as soon as its work is done, so nothing of the test's own state is torn down
// twice; fork from a test before it starts threads of its own.
bool RunInProcesses(int count, const std::function<bool(int index)>& work);

} // namespace kestrix::test
