#pragma once

#include <string>

namespace kestrix {

// Deleting a folder tree.
class CFolderUtils {
public:
    // Deletes every file of the folder and every sub-folder the same way, then
    // the folder itself; true when the folder is gone. A file that cannot be
    // deleted is left (and the folders holding it remain) while the rest goes.
    // Symbolic links are never followed: a link, even one given as the folder
    // itself, is removed and what it points to is left alone.
    static bool DeleteFolder(const std::string& folder);
};

} // namespace kestrix
