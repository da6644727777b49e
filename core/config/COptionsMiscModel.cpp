#include "core/config/COptionsMiscModel.h"

#include "core/config/CConfigData.h"

#include <charconv>

namespace kestrix {

COptionsMiscModel::COptionsMiscModel(CConfigData& config)
    : m_config(config)
    , m_useDefaultBrowser(config.GetBrowserInfo().UseDefaultBrowser())
    , m_autoStart(config.GetSearchAutoStart())
    , m_timeout(config.GetSearchTimeout())
    , m_timeoutText(std::to_string(m_timeout))
    , m_strings(config.GetConfigFile()) {}

COptionsMiscModel::BrowserBoxes COptionsMiscModel::DetectBrowserBoxes() {
    CConfigData::CBrowserInfo& browser = m_config.GetBrowserInfo();
    browser.ResetDetection();
    const bool own = browser.DetectDefaultBrowser();
    return BrowserBoxes{!own, !own};
}

bool COptionsMiscModel::Changed() {
    if (m_applyEnabled) {
        return false;
    }
    m_applyEnabled = true;
    return true;
}

bool COptionsMiscModel::ClickDefaultBrowser(bool checked) {
    m_useDefaultBrowser = checked;
    return Changed();
}

bool COptionsMiscModel::ClickOwnBrowser(bool checked) {
    m_useDefaultBrowser = !checked;
    return Changed();
}

bool COptionsMiscModel::ClickAutoStart(bool checked) {
    m_autoStart = checked;
    return Changed();
}

bool COptionsMiscModel::EditTimeout(std::string_view text) {
    if (text == m_timeoutText) {
        return false;
    }
    m_timeoutText = std::string(text);
    return Changed();
}

bool COptionsMiscModel::CheckString(std::size_t index, bool checked) {
    return m_strings.SetCheck(index, checked) && Changed();
}

bool COptionsMiscModel::SetAllStrings(bool checked) {
    return m_strings.SetAllChecks(checked) && Changed();
}

std::optional<int> COptionsMiscModel::ParseMinutes(std::string_view text) {
    int minutes = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, minutes);
    if (text.empty() || text.front() == '-' || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return minutes;
}

COptionsMiscModel::ApplyResult COptionsMiscModel::Apply() {
    ApplyResult result;
    m_config.GetBrowserInfo().SetUseDefaultBrowser(m_useDefaultBrowser);
    m_config.SetSearchAutoStart(m_autoStart);
    // Refused, not clamped: a time-out out of range keeps the one in force.
    const std::optional<int> typed = ParseMinutes(m_timeoutText);
    m_timeout = typed ? m_config.SetSearchTimeout(*typed) : m_config.GetSearchTimeout();
    result.timeoutRefused = !typed || *typed != m_timeout;
    m_timeoutText = std::to_string(m_timeout);
    result.stringsSaved = m_strings.ApplyRemoval(&result.error);
    m_applyEnabled = false;
    return result;
}

} // namespace kestrix
