#pragma once

#include "platform/win/registry/RegistryKeyNode.h"

#include <functional>
#include <string>

namespace kestrix::registry {

// The two trees the store keeps.
struct RegistryHives {
    RegistryKeyNode currentUser{"HKEY_CURRENT_USER"};
    RegistryKeyNode classesRoot{"HKEY_CLASSES_ROOT"};
};

// Reading and writing the store's one XML file.
class RegistryFile {
public:
    enum class LoadResult {
        Loaded,    // the file was read into the trees
        Missing,   // there is no file yet: the trees stay empty
        Corrupt,   // the file is not a store file; the trees stay empty
        Unreadable // the file exists but could not be read
    };

    static LoadResult Load(const std::string& path, RegistryHives& hives);

    // Makes the folder of `path` when missing, private to the user (the store holds
    // the user's settings). True when it exists.
    static bool MakeFolder(const std::string& path);

    // Writes the trees to a temporary file beside `path`, syncs it and renames it
    // over `path`, so a crash leaves either the old or the new file whole.
    // `beforeRename` runs once the temporary file is complete (tests crash there).
    static bool Save(const std::string& path, const RegistryHives& hives,
                     const std::function<void()>& beforeRename = {});
};

} // namespace kestrix::registry
