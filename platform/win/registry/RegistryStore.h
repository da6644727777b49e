#pragma once

#include "platform/fs/FileLock.h"
#include "platform/win/registry/RegTypes.h"
#include "platform/win/registry/RegistryFile.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace kestrix {

// Forgets the trees held in memory and where the store lives: the next use
// resolves $XDG_CONFIG_HOME again and reads the file anew. Open keys stay usable.
KX_REGISTRY_API void ReloadRegistryStore();

namespace registry {

// The process's one store: the trees of HKEY_CURRENT_USER and HKEY_CLASSES_ROOT,
// read from $XDG_CONFIG_HOME/kestrix/registry.xml at first use, kept in memory and
// written back whole after every change. One mutex guards everything, so any
// thread may call any operation. The operations follow the platform's registry
// calls, results included.
//
// Other processes (plug-ins' hosts, a second instance, outside tools) write the file
// too: a change is made under a lock between processes (fs::FileLock) on the file as
// it was last saved, read anew; a read first reads the file anew when it has been
// replaced since.
class RegistryStore {
public:
    static RegistryStore& Instance();

    void Reload();

    LONG CreateKey(HKEY parent, const char* subKey, REGSAM access, HKEY* result,
                   DWORD* disposition);
    LONG OpenKey(HKEY parent, const char* subKey, REGSAM access, HKEY* result);
    LONG CloseKey(HKEY key);
    LONG QueryValue(HKEY key, const char* name, DWORD* type, void* data, DWORD* size);
    LONG SetValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size);
    LONG DeleteValue(HKEY key, const char* name);
    // Without `recurse` a key that has subkeys is refused, as the platform does.
    LONG DeleteKey(HKEY key, const char* subKey, bool recurse);
    // `name` holds `*nameLength` characters with the terminating zero; on success
    // it receives the subkey name and `*nameLength` its length without the zero.
    LONG EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength);

private:
    RegistryStore() = default;

    // Reads the file when nothing is held yet, when another process has replaced it,
    // or after BeginChange.
    LONG EnsureLoaded();
    // Takes the lock between processes for one change (none without a store path) and
    // has the file read anew under it.
    std::optional<fs::FileLock> BeginChange();
    const std::string& StorePath();
    RegistryKeyNode* Resolve(HKEY key, LONG& error);
    // As Resolve, and refuses a handle opened without the `needed` right.
    RegistryKeyNode* Resolve(HKEY key, REGSAM needed, LONG& error);
    LONG Save();
    // Saves; when that fails, puts `before` back, so the trees in memory never
    // hold a change the file lacks.
    LONG SaveOrRestore(RegistryHives& before);

    // The file as last read or saved: any other file at the path is newer.
    struct FileIdentity {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        static FileIdentity Of(const std::string& path);
        bool operator==(const FileIdentity& other) const = default;
    };

    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_reread = false;
    bool m_unreadable = false; // the file was read before, but not at the last try
    bool m_pathResolved = false;
    std::string m_path;
    FileIdentity m_seen;
    RegistryHives m_hives;
};

} // namespace registry
} // namespace kestrix
