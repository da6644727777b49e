#pragma once

#include <chrono>
#include <string>

namespace kestrix::fs {

// An exclusive advisory lock on one file between processes, held from construction to
// destruction: an flock on a lock file beside it, ".NAME.lock". The lock file is made
// when missing and never removed: a process that removed it could let two others lock
// two different files.
//
// Each object opens the lock file anew, so two objects exclude each other even within
// one process: a thread that already holds a file's lock must not make a second one.
// Writers that replace the file keep doing so atomically; the lock only orders their
// read-change-write steps.
class FileLock {
public:
    // A holder that does not let go within this time is given up on: the lock is then
    // not held, and the caller goes on as it would without it.
    static constexpr std::chrono::seconds kMaxWait{10};

    // Waits for the lock. Not held when the folder is missing or the lock file cannot be
    // opened (a read-only folder): nobody can write the file there either.
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // A moved-from lock holds nothing.
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    bool held() const { return m_fd >= 0; }

    // The lock file of `path`.
    static std::string LockFileOf(const std::string& path);

private:
    int m_fd = -1;
};

} // namespace kestrix::fs
