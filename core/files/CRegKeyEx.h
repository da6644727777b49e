#pragma once

#include "platform/win/registry/CRegKey.h"

#include <string>

namespace kestrix {

// A registry key with the text-value helpers the program uses.
class CRegKeyEx : public CRegKey {
public:
    CRegKeyEx() = default;
    virtual ~CRegKeyEx();
    CRegKeyEx(const CRegKeyEx&) = delete;
    CRegKeyEx& operator=(const CRegKeyEx&) = delete;

    using CRegKey::QueryStringValue;
    using CRegKey::SetStringValue;

    // The value's data as text, up to its first zero byte; empty when it cannot
    // be read or needs more than kMaxTextValue bytes. The stored type is not checked.
    std::string QueryStringValue(const char* valueName);
    LONG SetStringValue(const char* valueName, const std::string& text);
    // true when the value exists and holds at least one byte.
    bool ValueExists(const char* valueName);

    static constexpr ULONG kMaxTextValue = 1300;
};

} // namespace kestrix
