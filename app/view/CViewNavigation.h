#pragma once

#include "app/CKestrixViewEvents.h"
#include "core/base/CNotifier.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// The results view's decisions on addresses, which need no window: what may
// be shown, what a navigation does (pseudo-links, extensions), where a new
// window goes. The view carries them out.
class CViewNavigation {
public:
    // Tells whether a path names an existing regular file.
    using FileTest = std::function<bool(const std::string& path)>;

    // `webFolder` is the absolute web folder, ending in "/".
    explicit CViewNavigation(std::string webFolder, FileTest isFile = {});

    // The address to load for a navigate request, or none when it may not be
    // shown. A relative path (no ":" and no leading "/") is taken inside the
    // web folder ("\" read as "/"). Shown are http and https addresses (the
    // scheme at the start, in any case) and existing files inside the web
    // folder (as a path or a file:// address), which come back as file://
    // addresses.
    std::optional<std::string> PageToShow(std::string_view address) const;

    // Whether an address is one of the program's own pages: a file:// address
    // inside the web folder. Only those may give commands by pseudo-link.
    bool IsOwnPage(std::string_view url) const;

    struct BeforeNavigateActions {
        bool cancel = false;
        bool print = false;            // run the Print command
        std::vector<int> mainCommands; // post these to the main window
        bool emptySiteCache = false;   // the navigation goes on
    };
    // Before a navigation of the view's browser: pseudo-links of own pages
    // ("doprint", "doShowCategories", "doShowStates", case as written, in that
    // order; several may match) cancel it and give commands; the extensions
    // are asked next (any may cancel); a cancelled navigation is reported to
    // every extension as stopped, with the same address.
    BeforeNavigateActions BeforeNavigate(CKestrixView* view,
                                         CNotifier<CKestrixViewEvents>& extensions,
                                         const std::string& url, const std::string& targetFrame,
                                         const std::string& postData,
                                         const std::string& headers) const;

    struct NewWindowDecision {
        bool cancelled = false;
        bool toDefaultBrowser = false; // else the view shows the address itself
    };
    // A page asks for a new window. While no search runs the extensions are
    // asked (any may cancel it or keep it from the default browser). The
    // address goes to the user's default browser when the program's own
    // browser is not the default one, the user chose the default browser and
    // no extension objected.
    static NewWindowDecision NewWindow(CKestrixView* view,
                                       CNotifier<CKestrixViewEvents>& extensions, bool searching,
                                       bool ownBrowserIsDefault, bool userChoseDefaultBrowser);

    // A path as a file:// address, with every byte but unreserved ones and
    // "/" %-escaped.
    static std::string FileUrl(std::string_view path);
    // The path of a file:// address (escapes undone), none for other addresses.
    static std::optional<std::string> FilePath(std::string_view url);

    static constexpr int kCommandShowCategories = 32793;
    static constexpr int kCommandShowStates = 32772;

private:
    // The lexically normal form of `path` when it lies inside the web folder.
    std::optional<std::string> InsideWebFolder(const std::string& path) const;

    std::string m_webFolder;
    FileTest m_isFile;
};

} // namespace kestrix
