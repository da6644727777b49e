#pragma once

#include <dirent.h>
#include <string>
#include <vector>

namespace kestrix {

// The names in one open folder ("." and ".." left out), read at once and sorted
// without regard to case (then by byte), so every walk sees a stable order
// whatever order the file system keeps.
class FolderEntries {
public:
    // Takes over `folderFd`; an invalid one gives no names.
    explicit FolderEntries(int folderFd);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // The folder's descriptor, for calls relative to it; -1 when it could not be read.
    int Fd() const;
    const std::vector<std::string>& Names() const { return m_names; }

private:
    DIR* m_dir = nullptr;
    std::vector<std::string> m_names;
};

} // namespace kestrix
