#pragma once

#include "platform/browser/WebBrowserEvents.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class wxWindow;

namespace kestrix::browser {

// The embedded web browser: a WebKit view with the operations and events the
// program's pages and windows rely on. UI thread only.
//
//     WebBrowser browser(panel);
//     browser.SetEvents(&myEvents);
//     browser.Navigate("file:///.../Web/results/default.html");
//     ... OnDocumentComplete ...
//     browser.SetInnerHtml("status", "<b>Done</b>");
//
// The engine loads about:blank by itself when the control is made; events of
// that load are not reported, so the first OnDocumentComplete is the first
// page asked for.
//
// Element operations find the element by id with letter case ignored (an
// exact match first, else the first element in document order whose id folds
// to the same text). Every value goes into the page script JSON-encoded, and
// scripts run with wx's logging silenced, so a failing page script never
// opens a box. A read answers none when no element has the id.
//
// A synchronous script call waits for its own answer in a nested event loop,
// so events, and script calls made by their handlers, may run during it;
// every call still gets its own answer. Idle time may come during such a
// wait and delete windows: own the control in the window that is its parent
// (or an ancestor), so that it goes before its window does; it then keeps the
// engine's window hidden until the answers still due have arrived.
//
// Messages from pages (captured form submissions, window.open, the link under
// the pointer) are untrusted: they are size-capped, and accepted only while
// an events listener is set.
class WebBrowser {
public:
    // The control's window is a child of `parent`, to be placed by the caller.
    // Throws std::runtime_error when the engine cannot be made.
    explicit WebBrowser(wxWindow* parent, int id = -1);
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // The control's window, for sizers, focus and key bindings.
    wxWindow* GetWindow() const;
    // The one listener; null stops every report.
    void SetEvents(WebBrowserEvents* events);

    // A web address or a file:// address.
    void Navigate(const std::string& url);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The system's print dialog for the page (its preview included).
    void Print();
    // The system's page-setup dialog; its choice stays with this control.
    void PageSetup();

    // The address of the page shown; empty before the first page.
    std::string GetLocationUrl() const;
    std::string GetTitle() const;
    bool IsBusy() const;
    // Whether a page asked for has completed loading (not the engine's blank page).
    bool HasDocument() const;
    // Whether the page's context menu may open (off for the program's views).
    void EnableContextMenu(bool enable);

    std::optional<std::string> GetInnerHtml(std::string_view id);
    bool SetInnerHtml(std::string_view id, std::string_view html);
    std::optional<std::string> GetInnerText(std::string_view id);
    bool SetInnerText(std::string_view id, std::string_view text);
    std::optional<std::string> GetOuterHtml(std::string_view id);
    // Upper case, as the DOM gives it ("DIV").
    std::optional<std::string> GetTagName(std::string_view id);
    // Only a text value counts: an absent attribute reads as none.
    std::optional<std::string> GetAttribute(std::string_view id, std::string_view name);
    bool SetAttribute(std::string_view id, std::string_view name, std::string_view value);
    std::optional<std::string> GetImageSource(std::string_view id);
    bool SetImageSource(std::string_view id, std::string_view source);
    bool SetLinkTarget(std::string_view id, std::string_view target);
    // Runs the element's click handling (a link navigates).
    bool Click(std::string_view id);
    // Gives every link of the page the target; answers how many links there are,
    // or none without a page.
    std::optional<int> SetAllLinkTargets(std::string_view target);

    // Runs a script in the top page; its value as text (a string as it is,
    // anything else converted), none when the script failed.
    std::optional<std::string> RunScript(const std::string& script);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestrix::browser
