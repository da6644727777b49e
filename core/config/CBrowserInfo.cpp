#include "core/config/CConfigData.h"
#include "core/config/CProfile.h"
#include "core/config/DefaultBrowser.h"
#include "core/config/ProfileValues.h"
#include "core/config/ProgramRunner.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kestrix {

namespace {

constexpr std::size_t kMaxDesktopFile = 1024 * 1024;

bool RunWithTimeout(const std::vector<std::string>& argv, std::string& output) {
    return RunProgram(argv, output);
}

std::optional<std::string> ReadDesktopFile(const std::string& id) {
    const std::string path = FindDesktopFile(id);
    if (path.empty()) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (content.size() > kMaxDesktopFile) {
            return std::nullopt;
        }
    }
    return content;
}

// The first line of the answer, without surrounding blanks.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

} // namespace

CConfigData::CBrowserInfo::CBrowserInfo()
    : m_runner(RunWithTimeout)
    , m_reader(ReadDesktopFile) {
    SetEnabled(true);
}

int CConfigData::CBrowserInfo::StoredValue() {
    // Called with m_settingMutex held.
    if (m_useDefaultBrowser == -1) {
        m_useDefaultBrowser =
            CProfile::GetProfileInt(profile::kSectionConfig, profile::kUseDefaultBrowser,
                                    profile::kDefaultUseDefaultBrowser);
    }
    return m_useDefaultBrowser;
}

bool CConfigData::CBrowserInfo::UseDefaultBrowser() {
    std::lock_guard<std::mutex> lock(m_settingMutex);
    return StoredValue() == 0;
}

void CConfigData::CBrowserInfo::SetUseDefaultBrowser(bool useDefaultBrowser) {
    const int stored = useDefaultBrowser ? 0 : 1;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_settingMutex);
        changed = (StoredValue() == 0) != (stored == 0);
        m_useDefaultBrowser = stored;
        CProfile::WriteProfileInt(profile::kSectionConfig, profile::kUseDefaultBrowser, stored);
    }
    if (changed) {
        const bool inForce = stored == 0;
        Fire([this, inForce](CBrowserInfoEvents* listener) {
            listener->OnBrowserSettingChanged(this, inForce);
        });
    }
}

void CConfigData::CBrowserInfo::DetectLocked() {
    if (m_detected) {
        return;
    }
    m_detected = true;
    m_isOwnBrowser = false;
    m_browserCommand.clear();
    m_browserLongPath.clear();

    std::string answer;
    if (!m_runner || !m_runner({"xdg-settings", "get", "default-web-browser"}, answer)) {
        return;
    }
    // The answer names a file: only a bare desktop file id is looked up.
    const std::string id = FirstLine(answer);
    if (!IsDesktopFileId(id) || !m_reader) {
        return;
    }
    const std::optional<std::string> content = m_reader(id);
    if (!content) {
        return;
    }
    const std::optional<std::string> exec = DesktopEntryExec(*content);
    if (!exec) {
        return;
    }
    m_browserCommand = BrowserCommandFromExec(*exec);
    const char* searchPath = std::getenv("PATH");
    m_browserLongPath = ResolveProgram(m_browserCommand, searchPath != nullptr ? searchPath : "");
}

bool CConfigData::CBrowserInfo::DetectDefaultBrowser() {
    std::lock_guard<std::mutex> lock(m_mutex);
    DetectLocked();
    return m_isOwnBrowser;
}

void CConfigData::CBrowserInfo::ResetDetection() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_detected = false;
    m_isOwnBrowser = false;
}

std::string CConfigData::CBrowserInfo::GetBrowserCommand() {
    std::lock_guard<std::mutex> lock(m_mutex);
    DetectLocked();
    return m_browserCommand;
}

std::string CConfigData::CBrowserInfo::GetBrowserLongPath() {
    std::lock_guard<std::mutex> lock(m_mutex);
    DetectLocked();
    return m_browserLongPath;
}

void CConfigData::CBrowserInfo::SetCommandRunner(CommandRunner runner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runner = std::move(runner);
    m_detected = false;
}

void CConfigData::CBrowserInfo::SetDesktopFileReader(DesktopFileReader reader) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reader = std::move(reader);
    m_detected = false;
}

void CConfigData::CBrowserInfo::ForgetSetting() {
    std::lock_guard<std::mutex> lock(m_settingMutex);
    m_useDefaultBrowser = -1;
}

} // namespace kestrix
