#include "core/files/CRegEnumKey.h"

namespace kestrix {

CRegEnumKey::CRegEnumKey(CRegKey& key) {
    if (key.m_hKey == nullptr) {
        return;
    }
    for (DWORD index = 0;; ++index) {
        char name[kMaxRegistryKeyName + 1];
        DWORD chars = sizeof(name);
        if (key.EnumKey(index, name, &chars) != ERROR_SUCCESS) {
            break;
        }
        m_names.emplace_back(name, chars);
    }
}

} // namespace kestrix
