#include "app/view/CViewNavigation.h"

#include "platform/text/AsciiText.h"
#include "platform/text/PercentText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrix {

namespace {

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

constexpr std::string_view kFileScheme = "file://";

} // namespace

CViewNavigation::CViewNavigation(std::string webFolder, FileTest isFile)
    : m_webFolder(std::move(webFolder))
    , m_isFile(isFile ? std::move(isFile) : FileTest(IsRegularFile)) {
    if (!m_webFolder.empty() && m_webFolder.back() != '/') {
        m_webFolder += '/';
    }
}

std::string CViewNavigation::FileUrl(std::string_view path) {
    return std::string(kFileScheme) + text::PercentEncode(path, "/");
}

std::optional<std::string> CViewNavigation::FilePath(std::string_view url) {
    if (!text::StartsWithNoCase(url, kFileScheme)) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(kFileScheme.size());
    // "file://localhost/path" and "file:///path"; no other host is ours.
    if (text::StartsWithNoCase(rest, "localhost/")) {
        rest.remove_prefix(9);
    }
    if (rest.empty() || rest.front() != '/') {
        return std::nullopt;
    }
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    return text::PercentDecode(rest, false);
}

std::optional<std::string> CViewNavigation::InsideWebFolder(const std::string& path) const {
    if (m_webFolder.empty() || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (normal.size() <= m_webFolder.size() ||
        normal.compare(0, m_webFolder.size(), m_webFolder) != 0) {
        return std::nullopt;
    }
    return normal;
}

std::optional<std::string> CViewNavigation::PageToShow(std::string_view address) const {
    if (text::StartsWithNoCase(address, "http://") || text::StartsWithNoCase(address, "https://")) {
        return std::string(address);
    }
    std::string path;
    if (const auto filePath = FilePath(address)) {
        path = *filePath;
    } else if (address.find(':') == std::string_view::npos) {
        path = std::string(address);
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.empty() || path.front() != '/') {
            path = m_webFolder + path;
        }
    } else {
        return std::nullopt;
    }
    const auto inside = InsideWebFolder(path);
    if (!inside || !m_isFile(*inside)) {
        return std::nullopt;
    }
    return FileUrl(*inside);
}

bool CViewNavigation::IsOwnPage(std::string_view url) const {
    const auto path = FilePath(url);
    return path && InsideWebFolder(*path).has_value();
}

CViewNavigation::BeforeNavigateActions
CViewNavigation::BeforeNavigate(CKestrixView* view, CNotifier<CKestrixViewEvents>& extensions,
                                const std::string& url, const std::string& targetFrame,
                                const std::string& postData, const std::string& headers) const {
    BeforeNavigateActions actions;
    if (IsOwnPage(url)) {
        if (url.find("doprint") != std::string::npos) {
            actions.cancel = true;
            actions.print = true;
        }
        if (url.find("doShowCategories") != std::string::npos) {
            actions.cancel = true;
            actions.mainCommands.push_back(kCommandShowCategories);
        }
        if (url.find("doShowStates") != std::string::npos) {
            actions.cancel = true;
            actions.mainCommands.push_back(kCommandShowStates);
        }
    }
    bool cancel = actions.cancel;
    extensions.Fire([&](CKestrixViewEvents* extension) {
        extension->OnBeforeNavigate(view, url, targetFrame, postData, headers, cancel);
    });
    actions.cancel = cancel;
    if (actions.cancel) {
        extensions.Fire(
            [&](CKestrixViewEvents* extension) { extension->OnNavigateStopped(view, url); });
    } else {
        actions.emptySiteCache = true;
    }
    return actions;
}

CViewNavigation::NewWindowDecision
CViewNavigation::NewWindow(CKestrixView* view, CNotifier<CKestrixViewEvents>& extensions,
                           bool searching, bool ownBrowserIsDefault, bool userChoseDefaultBrowser) {
    NewWindowDecision decision;
    bool useDefaultBrowser = true;
    if (!searching) {
        extensions.Fire([&](CKestrixViewEvents* extension) {
            extension->OnNewWindow(view, decision.cancelled, useDefaultBrowser);
        });
    }
    decision.toDefaultBrowser =
        !decision.cancelled && !ownBrowserIsDefault && userChoseDefaultBrowser && useDefaultBrowser;
    return decision;
}

} // namespace kestrix
