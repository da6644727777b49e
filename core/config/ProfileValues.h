#pragma once

namespace kestrix::profile {

// Every value the program keeps in its per-user profile, by section. The names are
// part of the stored profile and are kept exactly as written, misspelt section included.

inline constexpr const char* kSectionConfig = "Config";
inline constexpr const char* kSectionInstallInfo = "InstallInfo";
inline constexpr const char* kSectionStartup = "Statrup";
// The GUI kit's saved bar layout, in the kit's own format.
inline constexpr const char* kSectionBars = "Kestrix";

// Section "Config".
inline constexpr const char* kSearchTimeout = "searchTimeout";     // integer, minutes
inline constexpr const char* kSearchAutoStart = "searchAutoStart"; // integer flag
// 0: links open in the system's default browser; 1: in the program's own browser.
inline constexpr const char* kUseDefaultBrowser = "useDefaultBrowser"; // integer
inline constexpr const char* kRootPath = "RootPath";                   // text, the root folder
inline constexpr const char* kConfigFolderDeployed = "ConfigFolderDeployed"; // text, a stamp
inline constexpr const char* kWebFolderDeployed = "WebFolderDeployed";       // text, a stamp
inline constexpr const char* kUpdateServer = "UpdateServer"; // text, base address of updates

// Section "InstallInfo", all text.
inline constexpr const char* kInstallPath = "InstallPath";         // the root folder
inline constexpr const char* kStartupPathName = "StartupPathName"; // the program's path
inline constexpr const char* kKestrixName = "KestrixName";
inline constexpr const char* kKestrixVersion = "KestrixVersion";
inline constexpr const char* kProviderName = "ProviderName";

// Section "Statrup".
inline constexpr const char* kCount = "Count"; // integer, 1 once the frame has shown

inline constexpr int kDefaultSearchTimeout = 60;
inline constexpr int kMinSearchTimeout = 10;
inline constexpr int kMaxSearchTimeout = 120;
inline constexpr int kDefaultSearchAutoStart = 0;
inline constexpr int kDefaultUseDefaultBrowser = 0;

enum class ProfileType { Integer, Text };

struct ProfileValue {
    const char* section;
    const char* name;
    ProfileType type;
    const char* defaultValue; // as text; empty for values without a default
};

inline constexpr ProfileValue kProfileValues[] = {
    {kSectionConfig, kSearchTimeout, ProfileType::Integer, "60"},
    {kSectionConfig, kSearchAutoStart, ProfileType::Integer, "0"},
    {kSectionConfig, kUseDefaultBrowser, ProfileType::Integer, "0"},
    {kSectionConfig, kRootPath, ProfileType::Text, ""},
    {kSectionConfig, kConfigFolderDeployed, ProfileType::Text, ""},
    {kSectionConfig, kWebFolderDeployed, ProfileType::Text, ""},
    {kSectionConfig, kUpdateServer, ProfileType::Text, ""},
    {kSectionInstallInfo, kInstallPath, ProfileType::Text, ""},
    {kSectionInstallInfo, kStartupPathName, ProfileType::Text, ""},
    {kSectionInstallInfo, kKestrixName, ProfileType::Text, ""},
    {kSectionInstallInfo, kKestrixVersion, ProfileType::Text, ""},
    {kSectionInstallInfo, kProviderName, ProfileType::Text, ""},
    {kSectionStartup, kCount, ProfileType::Integer, ""},
};

} // namespace kestrix::profile
