#include "core/config/CConfigData.h"

#include "core/config/CProfile.h"
#include "core/config/ProfileValues.h"

#include <filesystem>
#include <system_error>

namespace kestrix {

namespace {

// The running program's file. /proc/self/exe already names the file itself, links
// resolved, as the kernel opened it.
std::string RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool InForce(int minutes) {
    return minutes >= profile::kMinSearchTimeout && minutes <= profile::kMaxSearchTimeout;
}

} // namespace

CConfigData& GetConfigData() {
    static CConfigData data;
    data.GetProgramPath(); // derives the paths on the first call
    return data;
}

CConfigData::CConfigData() = default;

void CConfigData::SetProgramPath(const std::string& programPath) {
    std::lock_guard<std::mutex> lock(m_pathsMutex);
    m_givenProgramPath = programPath;
    DerivePaths(programPath.empty() ? RunningProgramPath() : programPath);
    m_pathsReady.store(true, std::memory_order_release);
}

void CConfigData::EnsurePaths() {
    if (m_pathsReady.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_pathsMutex);
    if (!m_pathsReady.load(std::memory_order_relaxed)) {
        DerivePaths(m_givenProgramPath.empty() ? RunningProgramPath() : m_givenProgramPath);
        m_pathsReady.store(true, std::memory_order_release);
    }
}

void CConfigData::DerivePaths(std::string programPath) {
    if (!programPath.empty() && programPath.front() != '/') {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(programPath, error);
        if (!error) {
            programPath = absolute.string();
        }
    }
    m_programPath = programPath;

    // The program folder is the part before the last '/', the root the part of that
    // before its own last '/', with the '/'. A program in "/" has the root "/".
    const std::size_t slash = programPath.rfind('/');
    m_programFolder = slash == std::string::npos ? std::string() : programPath.substr(0, slash);
    const std::size_t parent = m_programFolder.rfind('/');
    m_rootFolder =
        (parent == std::string::npos ? std::string() : m_programFolder.substr(0, parent)) + "/";

    m_configFolder = m_rootFolder + kConfigFolderName;
    m_configFile = m_configFolder + kConfigFileName;
    m_siteFolder = m_configFolder + kSiteFolderName;
    m_siteFileName = kSiteFileName;
    m_siteFile = m_siteFolder + m_siteFileName;
    m_categoriesFile = m_configFolder + kCategoriesFileName;
    m_webFolder = m_rootFolder + kWebFolderName;
}

const std::string& CConfigData::GetProgramPath() {
    EnsurePaths();
    return m_programPath;
}
const std::string& CConfigData::GetProgramFolder() {
    EnsurePaths();
    return m_programFolder;
}
const std::string& CConfigData::GetRootFolder() {
    EnsurePaths();
    return m_rootFolder;
}
const std::string& CConfigData::GetConfigFolder() {
    EnsurePaths();
    return m_configFolder;
}
const std::string& CConfigData::GetConfigFile() {
    EnsurePaths();
    return m_configFile;
}
const std::string& CConfigData::GetCategoriesFile() {
    EnsurePaths();
    return m_categoriesFile;
}
const std::string& CConfigData::GetSiteFolder() {
    EnsurePaths();
    return m_siteFolder;
}
const std::string& CConfigData::GetSiteFileName() {
    EnsurePaths();
    return m_siteFileName;
}
const std::string& CConfigData::GetSiteFile() {
    EnsurePaths();
    return m_siteFile;
}
const std::string& CConfigData::GetWebFolder() {
    EnsurePaths();
    return m_webFolder;
}

int CConfigData::GetSearchTimeout() {
    int minutes = m_settings.searchTimeout.load();
    if (minutes == 0) {
        minutes = CProfile::GetProfileInt(profile::kSectionConfig, profile::kSearchTimeout,
                                          profile::kDefaultSearchTimeout);
        // A stored value outside the range would end every search at once or overflow
        // the timer: the default is in force then, and the stored value stays as it is.
        if (!InForce(minutes)) {
            minutes = profile::kDefaultSearchTimeout;
        }
        m_settings.searchTimeout.store(minutes);
    }
    return minutes;
}

int CConfigData::SetSearchTimeout(int minutes) {
    if (InForce(minutes)) {
        m_settings.searchTimeout.store(minutes);
        CProfile::WriteProfileInt(profile::kSectionConfig, profile::kSearchTimeout, minutes);
    }
    return GetSearchTimeout();
}

bool CConfigData::GetSearchAutoStart() {
    int autoStart = m_settings.searchAutoStart.load();
    if (autoStart == -1) {
        autoStart = CProfile::GetProfileInt(profile::kSectionConfig, profile::kSearchAutoStart,
                                            profile::kDefaultSearchAutoStart) != 0
                        ? 1
                        : 0;
        m_settings.searchAutoStart.store(autoStart);
    }
    return autoStart != 0;
}

void CConfigData::SetSearchAutoStart(bool autoStart) {
    if (autoStart == GetSearchAutoStart()) {
        return;
    }
    m_settings.searchAutoStart.store(autoStart ? 1 : 0);
    CProfile::WriteProfileInt(profile::kSectionConfig, profile::kSearchAutoStart,
                              autoStart ? 1 : 0);
}

void CConfigData::ForgetSettings() {
    m_settings.searchTimeout.store(0);
    m_settings.searchAutoStart.store(-1);
    m_browserInfo.ForgetSetting();
}

} // namespace kestrix
