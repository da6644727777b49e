#include "platform/fs/WriteFileAtomically.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrix::fs {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and tells whether the close succeeded: it can report a late write error.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

bool fail(AtomicWriteError* error, AtomicWriteError::Step step, int code) {
    if (error != nullptr) {
        error->step = step;
        error->code = code;
    }
    return false;
}

bool writeAll(int fd, std::string_view bytes, int& code) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            code = written < 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr std::string_view kTemporaryMark = ".tmp";

// A temporary file's name: ".NAME.tmpPID-COUNTER-RANDOM", NAME being the target's.
std::string temporaryName(const std::filesystem::path& target, unsigned counter, unsigned random) {
    return "." + target.filename().string() + std::string(kTemporaryMark) +
           std::to_string(::getpid()) + "-" + std::to_string(counter) + "-" +
           std::to_string(random);
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process that made a temporary file of ours by that name; 0 for any other name.
pid_t writerOf(std::string_view name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) {
        return 0;
    }
    const std::string_view tail = name.substr(mark + kTemporaryMark.size());
    const std::size_t first = tail.find('-');
    const std::size_t second = first == std::string_view::npos ? first : tail.find('-', first + 1);
    if (second == std::string_view::npos || !allDigits(tail.substr(0, first)) ||
        !allDigits(tail.substr(first + 1, second - first - 1)) ||
        !allDigits(tail.substr(second + 1))) {
        return 0;
    }
    const std::string_view digits = tail.substr(0, first);
    if (digits.size() > 9) {
        return 0; // more than any process id
    }
    return static_cast<pid_t>(std::stol(std::string(digits)));
}

// Removes the temporary files that writers which ended before their rename (a crash, a
// kill) left in `folder`. A process that still runs may still be writing; one of another
// user answers EPERM and counts as running. Best effort: a write goes on whatever fails.
void removeStaleTemporaries(int base, const std::filesystem::path& relative) {
    // A relative folder is taken in `base`, as the write itself takes it.
    std::filesystem::path folder = relative.empty() ? "." : relative;
    if (base != AT_FDCWD && folder.is_relative()) {
        folder = std::filesystem::path("/proc/self/fd") / std::to_string(base) / folder;
    }
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        const std::filesystem::directory_entry& entry = *entries;
        const pid_t writer = writerOf(entry.path().filename().native());
        if (writer <= 0 || writer == ::getpid()) {
            continue;
        }
        std::error_code kind;
        if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) {
            continue;
        }
        if (::kill(writer, 0) != 0 && errno == ESRCH) {
            (void)::unlink(entry.path().c_str());
        }
    }
}

// A new file beside `target` that no other writer can be using: the process id and a
// counter keep writers of this machine apart, O_EXCL settles a clash with a leftover.
int createTemporary(int folder, const std::filesystem::path& target, unsigned int mode,
                    std::string& tempPath, int& code) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            target.parent_path() / temporaryName(target, counter++, random());
        const int fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                static_cast<mode_t>(mode));
        if (fd >= 0) {
            tempPath = candidate.string();
            return fd;
        }
        if (errno != EEXIST) {
            code = errno;
            return -1;
        }
    }
    code = EEXIST;
    return -1;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const AtomicWriteOptions& options, AtomicWriteError* error) {
    return WriteFileAtomically(
        path, [bytes](const AtomicWriteSink& write) { return write(bytes); }, options, error);
}

bool WriteFileAtomically(const std::string& path,
                         const std::function<bool(const AtomicWriteSink& write)>& produce,
                         const AtomicWriteOptions& options, AtomicWriteError* error) {
    using Permissions = AtomicWriteOptions::Permissions;
    using Step = AtomicWriteError::Step;
    const std::filesystem::path target(path);
    if (target.filename().empty()) {
        return fail(error, Step::kCreate, EISDIR);
    }
    struct stat existing {};
    if (options.link == AtomicWriteOptions::LinkAtTarget::kRefuse &&
        ::fstatat(options.folder, path.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(existing.st_mode)) {
        return fail(error, Step::kCreate, ELOOP);
    }

    // An exact mode is set once the file exists; until then only its owner may open it.
    const unsigned int createMode =
        options.permissions == Permissions::kExact ? 0600 : options.mode;
    removeStaleTemporaries(options.folder, target.parent_path());
    std::string tempPath;
    int code = 0;
    Descriptor fd(createTemporary(options.folder, target, createMode, tempPath, code));
    if (fd.get() < 0) {
        return fail(error, Step::kCreate, code);
    }
    bool ok = produce([&](std::string_view piece) { return writeAll(fd.get(), piece, code); });
    if (!ok && code == 0) {
        code = ECANCELED;
    }
    if (ok && options.permissions == Permissions::kKeep &&
        ::fstatat(options.folder, path.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
        // Best effort: the content matters more than the mode.
        (void)::fchmod(fd.get(), existing.st_mode & 07777);
    }
    if (ok && options.permissions == Permissions::kExact &&
        ::fchmod(fd.get(), static_cast<mode_t>(options.mode)) != 0) {
        ok = false;
        code = errno;
    }
    if (ok && options.modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, *options.modified};
        (void)::futimens(fd.get(), times);
    }
    if (ok && ::fsync(fd.get()) != 0) {
        ok = false;
        code = errno;
    }
    if (!fd.close() && ok) {
        ok = false;
        code = errno;
    }
    if (ok && options.beforeRename) {
        options.beforeRename();
    }
    if (ok && options.replace &&
        ::renameat(options.folder, tempPath.c_str(), options.folder, path.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    // A link fails where anything stands; the temporary name goes either way.
    if (ok && !options.replace &&
        ::linkat(options.folder, tempPath.c_str(), options.folder, path.c_str(), 0) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok || !options.replace) {
        (void)::unlinkat(options.folder, tempPath.c_str(), 0);
    }
    if (!ok) {
        return fail(error, Step::kWrite, code);
    }
    // Make the rename itself durable; the new file is in place either way.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    Descriptor dir(::openat(options.folder, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        (void)::fsync(dir.get());
    }
    if (error != nullptr) {
        *error = {};
    }
    return true;
}

} // namespace kestrix::fs
