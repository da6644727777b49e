#include "core/config/ProgramRunner.h"

#include "core/config/DefaultBrowser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestrix {

namespace {

using Clock = std::chrono::steady_clock;

struct FileActions {
    posix_spawn_file_actions_t actions;
    bool ready = false;
    FileActions() { ready = posix_spawn_file_actions_init(&actions) == 0; }
    ~FileActions() {
        if (ready) {
            posix_spawn_file_actions_destroy(&actions);
        }
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    bool ready = false;
    SpawnAttributes() { ready = posix_spawnattr_init(&attributes) == 0; }
    ~SpawnAttributes() {
        if (ready) {
            posix_spawnattr_destroy(&attributes);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the child until the deadline; kills it when it is still running then.
bool Reap(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return true;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Starts `argv` with standard input and error on /dev/null and standard output on
// `outputFd` (/dev/null when -1); 0 when it could not start.
pid_t Spawn(const std::vector<std::string>& argv, int outputFd) {
    if (argv.empty() || argv[0].empty()) {
        return 0;
    }
    // Looked up here on the absolute PATH folders only: a relative entry would let the
    // current folder decide which program runs.
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        const char* searchPath = std::getenv("PATH");
        program = ResolveProgram(program, searchPath != nullptr ? searchPath : "");
    }
    if (program.empty()) {
        return 0;
    }

    FileActions actions;
    if (!actions.ready ||
        posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        (outputFd >= 0 ? posix_spawn_file_actions_adddup2(&actions.actions, outputFd, 1)
                       : posix_spawn_file_actions_addopen(&actions.actions, 1, "/dev/null",
                                                          O_WRONLY, 0)) != 0 ||
        posix_spawn_file_actions_addopen(&actions.actions, 2, "/dev/null", O_WRONLY, 0) != 0) {
        return 0;
    }

    // The child starts with no signal blocked and the default handling of every signal
    // this process may ignore or catch, whatever this thread has set.
    SpawnAttributes attributes;
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL); // no handling of these can be set
    sigdelset(&allSignals, SIGSTOP);
    if (!attributes.ready ||
        posix_spawnattr_setflags(&attributes.attributes,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0 ||
        posix_spawnattr_setsigmask(&attributes.attributes, &noSignals) != 0 ||
        posix_spawnattr_setsigdefault(&attributes.attributes, &allSignals) != 0) {
        return 0;
    }

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions.actions, &attributes.attributes, args.data(),
                    environ) != 0) {
        return 0;
    }
    return pid;
}

} // namespace

bool RunProgram(const std::vector<std::string>& argv, std::string& output, int timeoutMs,
                std::size_t maxOutput) {
    output.clear();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    Fd readEnd{pipeFds[0]};
    Fd writeEnd{pipeFds[1]};

    const pid_t pid = Spawn(argv, writeEnd.fd);
    if (pid == 0) {
        return false;
    }
    writeEnd.reset();

    bool overflow = false;
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const int wait = RemainingMs(deadline);
        if (wait == 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{readEnd.fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, wait);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (ready == 0) {
            continue; // the loop head sees the deadline
        }
        const ssize_t got = ::read(readEnd.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            break;
        }
        if (got == 0) {
            break; // end of output
        }
        const std::size_t room = maxOutput - output.size();
        output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
        if (static_cast<std::size_t>(got) > room) {
            overflow = true;
            break;
        }
    }
    readEnd.reset();

    int status = 0;
    const bool reaped = Reap(pid, timedOut || overflow ? Clock::now() : deadline, status);
    return reaped && !timedOut && !overflow && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kestrix

namespace kestrix {

StartResult StartProgram(const std::vector<std::string>& argv, int waitMs) {
    const pid_t pid = Spawn(argv, -1);
    if (pid == 0) {
        return StartResult::NotStarted;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? StartResult::ExitedOk
                                                                 : StartResult::ExitedWithError;
        }
        if (done < 0 && errno != EINTR) {
            return StartResult::Running; // not ours to wait for any more
        }
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running (a browser that stays open): reaped whenever it ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return StartResult::Running;
}

} // namespace kestrix
