#include "app/view/CDlgHiddenBrowser.h"

#include "app/view/CKestrixViewHost.h"
#include "core/config/CConfigData.h"
#include "core/config/ProgramRunner.h"
#include "platform/inet/Url.h"
#include "platform/text/AsciiText.h"

#include <wx/utils.h>

namespace kestrix {

namespace {

bool Started(StartResult result) {
    return result == StartResult::ExitedOk || result == StartResult::Running;
}

} // namespace

CDlgHiddenBrowser::CDlgHiddenBrowser(wxWindow* mainFrame, CKestrixViewHost& host)
    : wxDialog(mainFrame, wxID_ANY, wxString(), wxDefaultPosition, wxSize(0, 0), 0)
    , m_host(host)
    , m_iconTimer(this, kTimerIcon) {
    Bind(wxEVT_TIMER, &CDlgHiddenBrowser::OnIconTimer, this, kTimerIcon);
}

std::optional<std::string> CDlgHiddenBrowser::AddressToLaunch(std::string_view url,
                                                              std::string_view targetFrame) {
    std::string address;
    address.reserve(url.size());
    for (std::size_t at = 0; at < url.size();) {
        if (url.substr(at, 5) == "&amp;") {
            address += '&';
            at += 5;
        } else {
            address += url[at++];
        }
    }
    const std::optional<inet::Url> parsed = inet::Url::parse(address);
    if (!parsed ||
        (parsed->scheme != "http" && parsed->scheme != "https" && parsed->scheme != "ftp")) {
        return std::nullopt;
    }
    if (!targetFrame.empty() && targetFrame.find("_kestrix") == std::string_view::npos) {
        return std::nullopt;
    }
    if (!IsLaunchable(address)) {
        return std::nullopt;
    }
    return address;
}

bool CDlgHiddenBrowser::IsLaunchable(std::string_view address) {
    if (address.empty() || address.front() == '-') {
        return false;
    }
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

void CDlgHiddenBrowser::OpenUrl(const std::string& address) {
    CallAfter([this, address] { Launch(address, 0); });
}

void CDlgHiddenBrowser::OnBeforeNavigate(const std::string& url, const std::string& targetFrame) {
    if (const auto address = AddressToLaunch(url, targetFrame)) {
        OpenUrl(*address);
    }
}

void CDlgHiddenBrowser::Launch(const std::string& address, int attempt) {
    if (!IsLaunchable(address)) {
        return;
    }
    wxBusyCursor wait;
    m_host.SetStatusIcon(kIconStarting, {});
    bool launched = false;
    const std::string browser = GetConfigData().GetBrowserInfo().GetBrowserLongPath();
    if (attempt < kFallbackAttempt && address.size() < kMaxAddress && !browser.empty()) {
        launched = Started(StartProgram({browser, address}, kStartWaitMs));
    }
    if (!launched) {
        m_host.SetStatusIcon(kIconFallback, {});
        StartProgram({m_fallback, address}, kStartWaitMs);
    }
    m_iconTimer.StartOnce(kIconResetMs);
}

void CDlgHiddenBrowser::OnIconTimer(wxTimerEvent&) {
    m_host.SetStatusIcon(0, {});
}

} // namespace kestrix
