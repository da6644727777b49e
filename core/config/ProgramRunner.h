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

// How a started program fared within the wait.
enum class StartResult {
    NotStarted,      // not found, not executable, or the start failed
    ExitedOk,        // ended with status 0
    ExitedWithError, // ended with another status or by a signal
    Running,         // still running; it is reaped when it ends
};

// Starts a program with an argument vector (never through a shell; argv[0] found as
// RunProgram finds it), standard input, output and error on /dev/null, and waits up to
// `waitMs` for it to end. A program still running then is left to run.
StartResult StartProgram(const std::vector<std::string>& argv, int waitMs);

} // namespace kestrix
