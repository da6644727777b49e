#include "core/config/CProfile.h"

#include "platform/win/registry/CRegKey.h"

#include <vector>

namespace kestrix {

std::string CProfile::SectionKey(const char* section) {
    return std::string(kRootKey) + "\\" + (section != nullptr ? section : "");
}

int CProfile::GetProfileInt(const char* section, const char* entry, int defaultValue) {
    if (section == nullptr || *section == '\0' || entry == nullptr) {
        return defaultValue;
    }
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, SectionKey(section).c_str(), KEY_READ) != ERROR_SUCCESS) {
        return defaultValue;
    }
    DWORD value = 0;
    if (key.QueryDWORDValue(entry, value) != ERROR_SUCCESS) {
        return defaultValue;
    }
    return static_cast<int>(value);
}

bool CProfile::WriteProfileInt(const char* section, const char* entry, int value) {
    if (section == nullptr || *section == '\0' || entry == nullptr) {
        return false;
    }
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, SectionKey(section).c_str()) != ERROR_SUCCESS) {
        return false;
    }
    return key.SetDWORDValue(entry, static_cast<DWORD>(value)) == ERROR_SUCCESS;
}

std::string CProfile::GetProfileString(const char* section, const char* entry,
                                       const std::string& defaultValue) {
    if (section == nullptr || *section == '\0' || entry == nullptr) {
        return defaultValue;
    }
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, SectionKey(section).c_str(), KEY_READ) != ERROR_SUCCESS) {
        return defaultValue;
    }
    std::vector<char> buffer(256);
    for (int attempt = 0; attempt < 4; ++attempt) {
        ULONG chars = static_cast<ULONG>(buffer.size());
        const LONG result = key.QueryStringValue(entry, buffer.data(), &chars);
        if (result == ERROR_SUCCESS) {
            // `chars` counts the terminating zero when there is one.
            std::string text(buffer.data(), chars);
            const std::size_t zero = text.find('\0');
            if (zero != std::string::npos) {
                text.resize(zero);
            }
            return text;
        }
        if (result != ERROR_MORE_DATA || chars <= buffer.size()) {
            return defaultValue;
        }
        // Another thread may grow the value between the calls: ask again.
        buffer.resize(chars);
    }
    return defaultValue;
}

bool CProfile::WriteProfileString(const char* section, const char* entry,
                                  const std::string& value) {
    if (section == nullptr || *section == '\0' || entry == nullptr) {
        return false;
    }
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, SectionKey(section).c_str()) != ERROR_SUCCESS) {
        return false;
    }
    return key.SetStringValue(entry, value.c_str()) == ERROR_SUCCESS;
}

} // namespace kestrix
