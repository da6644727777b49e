#pragma once

#include "platform/win/registry/RegTypes.h"

namespace kestrix {

// One open key of the registry store, closed when the object goes. Operations
// answer the platform's results (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA ...). A null value name means the key's default value.
class KX_REGISTRY_API CRegKey {
public:
    CRegKey() noexcept = default;
    explicit CRegKey(HKEY key) noexcept
        : m_hKey(key) {}
    CRegKey(CRegKey&& other) noexcept;
    CRegKey& operator=(CRegKey&& other) noexcept;
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    ~CRegKey();

    operator HKEY() const noexcept { return m_hKey; }

    // Opens the key below `parent`, making it and any missing keys on its path.
    LONG Create(HKEY parent, const char* keyName, const char* keyClass = nullptr,
                DWORD options = REG_OPTION_NON_VOLATILE, REGSAM access = KEY_READ | KEY_WRITE,
                void* securityAttributes = nullptr, DWORD* disposition = nullptr);
    LONG Open(HKEY parent, const char* keyName, REGSAM access = KEY_READ | KEY_WRITE);
    LONG Close() noexcept;
    void Attach(HKEY key) noexcept;
    HKEY Detach() noexcept;

    LONG SetStringValue(const char* valueName, const char* value, DWORD type = REG_SZ);
    // `*chars` is the buffer's size in characters, terminating zero included; it
    // receives the size of the data read (or needed, with ERROR_MORE_DATA).
    LONG QueryStringValue(const char* valueName, char* value, ULONG* chars);
    LONG SetDWORDValue(const char* valueName, DWORD value);
    LONG QueryDWORDValue(const char* valueName, DWORD& value);

    // Raw access: the data as stored, whatever its type.
    LONG SetValue(const char* valueName, DWORD type, const void* data, ULONG bytes);
    LONG QueryValue(const char* valueName, DWORD* type, void* data, ULONG* bytes);

    // The older forms of the same calls.
    LONG SetValue(DWORD value, const char* valueName);
    LONG SetValue(const char* value, const char* valueName = nullptr);
    LONG QueryValue(DWORD& value, const char* valueName);
    LONG QueryValue(char* value, const char* valueName, DWORD* chars);

    LONG DeleteValue(const char* valueName);
    // Deletes a subkey that has no subkeys of its own.
    LONG DeleteSubKey(const char* keyName);
    // Deletes a subkey with everything below it.
    LONG RecurseDeleteKey(const char* keyName);
    // Subkey names in sorted order (case ignored), index 0 upward, until
    // ERROR_NO_MORE_ITEMS. `*chars` as for QueryStringValue.
    LONG EnumKey(DWORD index, char* name, DWORD* chars);

    HKEY m_hKey = nullptr;
};

} // namespace kestrix
