#include "core/files/CFolderUtils.h"

#include "core/files/FolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

namespace {

// Deletes what the open folder holds; its descriptor is consumed.
void EmptyFolder(int folderFd) {
    FolderEntries entries(folderFd);
    for (const std::string& name : entries.Names()) {
        struct stat facts {};
        if (::fstatat(entries.Fd(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(facts.st_mode)) {
            int sub = ::openat(entries.Fd(), name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                EmptyFolder(sub);
            }
            // Fails while something inside could not be deleted: the folder stays.
            ::unlinkat(entries.Fd(), name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(entries.Fd(), name.c_str(), 0);
        }
    }
}

} // namespace

bool CFolderUtils::DeleteFolder(const std::string& folder) {
    std::string path = folder;
    // "link/" would name the folder the link points to.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path.empty()) {
        return false;
    }
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0) {
        return false;
    }
    if (S_ISLNK(facts.st_mode)) {
        return ::unlink(path.c_str()) == 0;
    }
    if (!S_ISDIR(facts.st_mode)) {
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    EmptyFolder(fd);
    return ::rmdir(path.c_str()) == 0;
}

} // namespace kestrix
