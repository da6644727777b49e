#include "core/files/CRegKeyEx.h"

#include <cstring>

namespace kestrix {

CRegKeyEx::~CRegKeyEx() {
    Close();
}

std::string CRegKeyEx::QueryStringValue(const char* valueName) {
    char buffer[kMaxTextValue];
    ULONG size = sizeof(buffer);
    DWORD type = REG_NONE;
    if (QueryValue(valueName, &type, buffer, &size) != ERROR_SUCCESS) {
        return {};
    }
    return std::string(buffer, ::strnlen(buffer, size));
}

LONG CRegKeyEx::SetStringValue(const char* valueName, const std::string& text) {
    return CRegKey::SetStringValue(valueName, text.c_str());
}

bool CRegKeyEx::ValueExists(const char* valueName) {
    ULONG size = 0;
    if (QueryValue(valueName, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return false;
    }
    return size > 0;
}

} // namespace kestrix
