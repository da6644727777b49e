#include "platform/fs/JoinPath.h"

namespace kestrix::fs {

std::string JoinPath(std::string_view folder, std::string_view name) {
    while (!name.empty() && name.front() == '/') {
        name.remove_prefix(1);
    }
    if (folder.empty()) {
        return std::string(name);
    }
    while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/') {
        folder.remove_suffix(1);
    }
    std::string path(folder);
    if (path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

} // namespace kestrix::fs
