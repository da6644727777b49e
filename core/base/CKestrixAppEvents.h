#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <atomic>
#include <string>

namespace kestrix {

class CKestrixApp;

// Events of the application, fired on the UI thread; the application is the
// first argument except for OnAppClosing.
class CKestrixAppEvents : public CNotifierEventsBase {
public:
    virtual void OnAppStarted(CKestrixApp* /*app*/) {}
    // Kept for its place; never fired.
    virtual void OnAppReserved(CKestrixApp* /*app*/) {}
    virtual void OnSettingChange(CKestrixApp* /*app*/) {}
    virtual void OnShowCategory(CKestrixApp* /*app*/, const std::string& /*category*/) {}
    virtual void OnRefreshCategories(CKestrixApp* /*app*/, const std::string& /*text*/) {}
    // A listener may replace the idle status text.
    virtual void OnGetMessageString(CKestrixApp* /*app*/, std::string& /*text*/) {}
    virtual void OnAppClosing() { appClosing = true; }

    // Set by the default OnAppClosing; read on any thread.
    std::atomic<bool> appClosing{false};
};

} // namespace kestrix
