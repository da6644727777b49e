#include "core/files/FolderEntries.h"

#include "core/files/FileMask.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace kestrix {

FolderEntries::FolderEntries(int folderFd) {
    if (folderFd < 0) {
        return;
    }
    m_dir = ::fdopendir(folderFd);
    if (m_dir == nullptr) {
        ::close(folderFd);
        return;
    }
    while (dirent* entry = ::readdir(m_dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            m_names.emplace_back(entry->d_name);
        }
    }
    std::sort(m_names.begin(), m_names.end(),
              [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
}

FolderEntries::~FolderEntries() {
    if (m_dir != nullptr) {
        ::closedir(m_dir);
    }
}

int FolderEntries::Fd() const {
    return m_dir == nullptr ? -1 : ::dirfd(m_dir);
}

} // namespace kestrix
