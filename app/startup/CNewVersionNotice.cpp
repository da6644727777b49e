#include "app/startup/CNewVersionNotice.h"

#include "platform/text/HtmlText.h"

namespace kestrix {

std::string CNewVersionNotice::Format(const std::string& product, const std::string& upgradesUrl) {
    const std::string address = text::EscapeHtml(upgradesUrl);
    const std::string link =
        text::IsWebAddress(upgradesUrl)
            ? "<a href=\"" + address + "\" target=\"" + kLinkTarget + "\">" + address + "</a>"
            : address;
    return std::string("<hr><table border=\"0\"><tr><td width=\"20\"><img src=\"") + kAlertImage +
           "\"></td><td class=\"PB08\"><font color=\"#800000\">Newer version of " +
           text::EscapeHtml(product) + " is available.</font> Please check at " + link +
           ".</td></tr></table>";
}

} // namespace kestrix
