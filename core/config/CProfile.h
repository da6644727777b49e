#pragma once

#include <string>

namespace kestrix {

// The program's per-user profile: one registry key per section below kRootKey in
// HKEY_CURRENT_USER. Integers are stored as 32-bit values and text as text; a value
// that is missing or of the other type reads as the default. Any thread may call.
class CProfile {
public:
    static constexpr const char* kRootKey = "Software\\Morvane Org. L.L.C.\\Kestrix\\Kestrix";

    static int GetProfileInt(const char* section, const char* entry, int defaultValue);
    static bool WriteProfileInt(const char* section, const char* entry, int value);
    static std::string GetProfileString(const char* section, const char* entry,
                                        const std::string& defaultValue = std::string());
    static bool WriteProfileString(const char* section, const char* entry,
                                   const std::string& value);

    // The key path of a section, below HKEY_CURRENT_USER.
    static std::string SectionKey(const char* section);
};

} // namespace kestrix
