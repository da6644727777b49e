#include "platform/fs/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kestrix::fs {

namespace {

// Opens the lock file, making it when missing; never through a link planted there.
int openLockFile(const std::string& lockPath) {
    int fd = -1;
    do {
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        // Another user's lock file: a lock through a descriptor for reading is as good.
        fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    return fd;
}

} // namespace

std::string FileLock::LockFileOf(const std::string& path) {
    const std::filesystem::path target(path);
    return (target.parent_path() / ("." + target.filename().string() + ".lock")).string();
}

FileLock::FileLock(const std::string& path) {
    const int fd = openLockFile(LockFileOf(path));
    if (fd < 0) {
        return;
    }
    // Polled rather than blocking, so that the wait stays bounded.
    const auto deadline = std::chrono::steady_clock::now() + kMaxWait;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0) {
        // Closing the last descriptor of the open file releases its lock.
        ::close(m_fd);
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

} // namespace kestrix::fs
