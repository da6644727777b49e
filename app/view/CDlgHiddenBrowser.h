#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <wx/dialog.h>
#include <wx/timer.h>

namespace kestrix {

class CKestrixViewHost;

// The external-browser launcher: links that pages open in a new window, and
// the About dialog's link, open in the user's own browser. A hidden window of
// the main frame, made on first use.
//
// The browser is the one the configuration found as the desktop's default;
// when there is none, or it fails to start or ends with an error at once, the
// desktop's opener (xdg-open) takes the address instead. Either way the
// address is one argument of an argument vector: no shell sees it.
class CDlgHiddenBrowser : public wxDialog {
public:
    static constexpr int kIconStarting = 178;
    static constexpr int kIconFallback = 182;
    static constexpr int kTimerIcon = 0x4E5;
    static constexpr int kIconResetMs = 4000;
    // Attempts from this one on, and addresses at least this long, go to the
    // fallback at once.
    static constexpr int kFallbackAttempt = 3;
    static constexpr std::size_t kMaxAddress = 370;
    // How long a started browser may take to report that it failed.
    static constexpr int kStartWaitMs = 1000;

    CDlgHiddenBrowser(wxWindow* mainFrame, CKestrixViewHost& host);

    // Opens an address in the user's browser once the current event is done.
    void OpenUrl(const std::string& address);
    // A new window's first navigation: launched when the filter lets it pass,
    // dropped otherwise.
    void OnBeforeNavigate(const std::string& url, const std::string& targetFrame);

    // The filter of new windows: http, https and ftp addresses whose target
    // frame is empty or one of the program's ("_kestrix..."), with "&amp;"
    // read as "&"; none for everything else.
    static std::optional<std::string> AddressToLaunch(std::string_view url,
                                                      std::string_view targetFrame);
    // Whether an address may go to a browser as its argument: not empty, no
    // control characters, not starting with "-" (it would read as an option).
    static bool IsLaunchable(std::string_view address);

    // The program that takes the address when the browser cannot.
    void SetFallbackBrowser(std::string program) { m_fallback = std::move(program); }

    // Runs one launch now (attempt 0 for a new request). UI thread.
    void Launch(const std::string& address, int attempt);

private:
    void OnIconTimer(wxTimerEvent& event);

    CKestrixViewHost& m_host;
    wxTimer m_iconTimer;
    std::string m_fallback = "xdg-open";
};

} // namespace kestrix
