#include "platform/win/registry/CRegKey.h"

#include "platform/win/registry/RegistryStore.h"

#include <cstring>
#include <utility>

namespace kestrix {

namespace {
registry::RegistryStore& Store() {
    return registry::RegistryStore::Instance();
}
} // namespace

CRegKey::CRegKey(CRegKey&& other) noexcept
    : m_hKey(other.Detach()) {}

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept {
    if (this != &other) {
        Attach(other.Detach());
    }
    return *this;
}

CRegKey::~CRegKey() {
    Close();
}

LONG CRegKey::Create(HKEY parent, const char* keyName, const char* /*keyClass*/, DWORD /*options*/,
                     REGSAM access, void* /*securityAttributes*/, DWORD* disposition) {
    HKEY key = nullptr;
    LONG result = Store().CreateKey(parent, keyName, access, &key, disposition);
    if (result == ERROR_SUCCESS) {
        Attach(key);
    }
    return result;
}

LONG CRegKey::Open(HKEY parent, const char* keyName, REGSAM access) {
    HKEY key = nullptr;
    LONG result = Store().OpenKey(parent, keyName, access, &key);
    if (result == ERROR_SUCCESS) {
        Attach(key);
    }
    return result;
}

LONG CRegKey::Close() noexcept {
    if (m_hKey == nullptr) {
        return ERROR_SUCCESS;
    }
    HKEY key = std::exchange(m_hKey, nullptr);
    return Store().CloseKey(key);
}

void CRegKey::Attach(HKEY key) noexcept {
    if (key != m_hKey) {
        Close();
        m_hKey = key;
    }
}

HKEY CRegKey::Detach() noexcept {
    return std::exchange(m_hKey, nullptr);
}

LONG CRegKey::SetStringValue(const char* valueName, const char* value, DWORD type) {
    if (value == nullptr || type != REG_SZ) {
        return ERROR_INVALID_PARAMETER;
    }
    return Store().SetValue(m_hKey, valueName, REG_SZ, value,
                            static_cast<DWORD>(std::strlen(value) + 1));
}

LONG CRegKey::QueryStringValue(const char* valueName, char* value, ULONG* chars) {
    if (chars == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD type = REG_NONE;
    DWORD size = value == nullptr ? 0 : *chars;
    LONG result = Store().QueryValue(m_hKey, valueName, &type, value, &size);
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) {
        return result;
    }
    if (type != REG_SZ) {
        return ERROR_INVALID_DATA;
    }
    if (size == 0) {
        // Data written without any bytes still reads back as terminated text.
        if (value != nullptr && *chars == 0) {
            *chars = 1;
            return ERROR_MORE_DATA;
        }
        if (value != nullptr) {
            value[0] = '\0';
        }
        size = 1;
    }
    *chars = size;
    return result;
}

LONG CRegKey::SetDWORDValue(const char* valueName, DWORD value) {
    return Store().SetValue(m_hKey, valueName, REG_DWORD, &value, sizeof(value));
}

LONG CRegKey::QueryDWORDValue(const char* valueName, DWORD& value) {
    DWORD type = REG_NONE;
    DWORD data = 0;
    DWORD size = sizeof(data);
    LONG result = Store().QueryValue(m_hKey, valueName, &type, &data, &size);
    if (result == ERROR_MORE_DATA) {
        return ERROR_INVALID_DATA;
    }
    if (result != ERROR_SUCCESS) {
        return result;
    }
    if (type != REG_DWORD || size != sizeof(data)) {
        return ERROR_INVALID_DATA;
    }
    value = data;
    return ERROR_SUCCESS;
}

LONG CRegKey::SetValue(const char* valueName, DWORD type, const void* data, ULONG bytes) {
    return Store().SetValue(m_hKey, valueName, type, data, bytes);
}

LONG CRegKey::QueryValue(const char* valueName, DWORD* type, void* data, ULONG* bytes) {
    return Store().QueryValue(m_hKey, valueName, type, data, bytes);
}

LONG CRegKey::SetValue(DWORD value, const char* valueName) {
    return SetDWORDValue(valueName, value);
}

LONG CRegKey::SetValue(const char* value, const char* valueName) {
    return SetStringValue(valueName, value);
}

LONG CRegKey::QueryValue(DWORD& value, const char* valueName) {
    return QueryDWORDValue(valueName, value);
}

LONG CRegKey::QueryValue(char* value, const char* valueName, DWORD* chars) {
    return QueryStringValue(valueName, value, chars);
}

LONG CRegKey::DeleteValue(const char* valueName) {
    return Store().DeleteValue(m_hKey, valueName);
}

LONG CRegKey::DeleteSubKey(const char* keyName) {
    return Store().DeleteKey(m_hKey, keyName, false);
}

LONG CRegKey::RecurseDeleteKey(const char* keyName) {
    return Store().DeleteKey(m_hKey, keyName, true);
}

LONG CRegKey::EnumKey(DWORD index, char* name, DWORD* chars) {
    return Store().EnumKey(m_hKey, index, name, chars);
}

} // namespace kestrix
