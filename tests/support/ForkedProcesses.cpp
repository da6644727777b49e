#include "tests/support/ForkedProcesses.h"

#include <exception>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrix::test {

bool RunInProcesses(int count, const std::function<bool(int index)>& work) {
    std::vector<pid_t> children;
    bool ok = true;
    for (int index = 0; index < count; ++index) {
        const pid_t child = ::fork();
        if (child == 0) {
            bool done = false;
            try {
                done = work(index);
            } catch (...) {
                done = false;
            }
            ::_exit(done ? 0 : 1);
        }
        if (child < 0) {
            ok = false;
            break;
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            ok = false;
        }
    }
    return ok;
}

} // namespace kestrix::test
