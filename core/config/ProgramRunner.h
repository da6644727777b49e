#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrix {

// Runs a program with an argument vector (never through a shell): argv[0] is looked up
// in the absolute folders of PATH when it holds no '/'. Its standard input and error
// are /dev/null; `output` gets what it writes to standard output, at most `maxOutput`
// bytes. True only when it ran and exited with status 0 within `timeoutMs`; a program
// still running then is killed and reaped.
bool RunProgram(const std::vector<std::string>& argv, std::string& output, int timeoutMs = 5000,
                std::size_t maxOutput = 64 * 1024);

} // namespace kestrix
