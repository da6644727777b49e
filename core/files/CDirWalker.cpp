#include "core/files/CDirWalker.h"

#include "core/files/FileMask.h"
#include "core/files/FolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrix {

void CDirWalker::Walk(const std::string& folder, const std::string& mask) {
    if (folder.empty()) {
        return;
    }
    // The folder asked for may itself be a link; nothing below it is followed.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    WalkFolder(fd, folder.back() == '/' ? folder : folder + "/", mask);
}

void CDirWalker::WalkFolder(int folderFd, const std::string& prefix, const std::string& mask) {
    FolderEntries entries(folderFd);
    for (const std::string& name : entries.Names()) {
        if (m_stop) {
            return;
        }
        // Looked at only now: an earlier listener may have removed the entry.
        struct stat facts {};
        if (::fstatat(entries.Fd(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        std::string path = prefix + name;
        if (S_ISDIR(facts.st_mode)) {
            bool recurse = true;
            FireDirectory(path, name, recurse);
            if (recurse && !m_stop) {
                int sub = ::openat(entries.Fd(), name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    WalkFolder(sub, path + "/", mask);
                }
            }
        } else if (MatchesFileMask(name, mask)) {
            FireFile(path, name);
        }
    }
}

void CDirWalker::FireDirectory(const std::string& path, const std::string& name, bool& recurse) {
    Fire([&](CDirWalkerEvents* listener) { listener->OnDirectory(this, path, name, recurse); });
}

void CDirWalker::FireFile(const std::string& path, const std::string& name) {
    Fire([&](CDirWalkerEvents* listener) { listener->OnFile(this, path, name); });
}

} // namespace kestrix
