#pragma once

#include "platform/win/registry/RegTypes.h"
#include "platform/win/registry/RegistryFile.h"

#include <mutex>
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

    LONG EnsureLoaded();
    RegistryKeyNode* Resolve(HKEY key, LONG& error);
    // As Resolve, and refuses a handle opened without the `needed` right.
    RegistryKeyNode* Resolve(HKEY key, REGSAM needed, LONG& error);
    LONG Save();
    // Saves; when that fails, puts `before` back, so the trees in memory never
    // hold a change the file lacks.
    LONG SaveOrRestore(RegistryHives& before);

    std::mutex m_mutex;
    bool m_loaded = false;
    std::string m_path;
    RegistryHives m_hives;
};

} // namespace registry
} // namespace kestrix
