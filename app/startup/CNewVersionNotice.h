#pragma once

#include <string>

namespace kestrix {

// The notice that the results page shows in its element `spanNewVersionAvailable`
// when the update server offers a newer version.
class CNewVersionNotice {
public:
    static constexpr const char* kElementId = "spanNewVersionAvailable";
    static constexpr const char* kAlertImage = "../images/bullets/alert.gif";
    static constexpr const char* kLinkTarget = "_kestrix";
    // The main frame's status icon and its tool tip for a newer version.
    static constexpr const char* kStatusTip = "Newer version is available";
    static constexpr int kStatusIcon = 186;

    // The notice's inner HTML for the product and the page of the newer version. The
    // address is escaped, and is a link only when it is an http or https address.
    static std::string Format(const std::string& product, const std::string& upgradesUrl);
};

} // namespace kestrix
