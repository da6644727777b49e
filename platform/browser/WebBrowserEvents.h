#pragma once

#include <string>

namespace kestrix::browser {

class WebBrowser;

// A navigation about to start, as the before-navigate event reports it.
struct Navigation {
    std::string url;
    // The frame the navigation targets: the form's target, or for a form inside
    // a frame that frame's name; empty for the top window.
    std::string targetFrame;
    std::string method = "GET"; // "POST" for a captured POST form
    std::string postData;       // the form-encoded body of a POST; empty otherwise
    std::string headers;        // "Content-Type: ...\r\n" for a POST; empty otherwise
};

// What the control reports to its owner, on the UI thread. A synchronous
// script call runs a nested event loop, so an event may arrive while the owner
// is inside one of the control's script operations: handlers must tolerate
// being entered then.
class WebBrowserEvents {
public:
    virtual ~WebBrowserEvents() = default;
    // Setting `cancel` stops the navigation.
    virtual void OnBeforeNavigate(WebBrowser& /*browser*/, const Navigation& /*navigation*/,
                                  bool& /*cancel*/) {}
    // A page asked for a new window (a link with a target, window.open); the
    // control opens none itself.
    virtual void OnNewWindow(WebBrowser& /*browser*/, const std::string& /*url*/,
                             const std::string& /*targetFrame*/) {}
    // The top page and its elements exist.
    virtual void OnDocumentComplete(WebBrowser& /*browser*/, const std::string& /*url*/) {}
    virtual void OnNavigateComplete(WebBrowser& /*browser*/, const std::string& /*url*/) {}
    virtual void OnTitleChange(WebBrowser& /*browser*/, const std::string& /*title*/) {}
    // The address of the link under the pointer, empty when it leaves it.
    virtual void OnStatusTextChange(WebBrowser& /*browser*/, const std::string& /*text*/) {}
};

} // namespace kestrix::browser
