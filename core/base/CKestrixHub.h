#pragma once

#include "core/base/CKestrixAppEvents.h"
#include "core/base/CKestrixEvents.h"
#include "core/base/CNotifier.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace kestrix {

class CKestrixEventsListener;

// Where the application and the document offer their listener lists to the
// core, so that listeners (CKestrixEventsListener) can join them without
// knowing the application's or the document's classes. One per program.
//
// The application installs its list at start, fires its started event through
// FireAppStarted and removes itself at exit; the document installs its list
// (with its stop flag) when it is made and removes it before it goes.
// Removing waits for joins and leaves in progress on other threads. No
// listener is ever called under the hub's lock.
class CKestrixHub {
public:
    static CKestrixHub& Get();

    CKestrixHub() = default;
    CKestrixHub(const CKestrixHub&) = delete;
    CKestrixHub& operator=(const CKestrixHub&) = delete;

    // --- The application's side (UI thread) ---
    // Installing waits, like removing, for joins and leaves in progress.
    void InstallApplication(CKestrixApp* app, CNotifier<CKestrixAppEvents>* listeners);
    void RemoveApplication();
    // Sets the started flag, then fans out CKestrixAppEvents::OnAppStarted.
    // A CKestrixEventsListener gets that event exactly once, whether it was
    // attached before, during or after this fan-out.
    void FireAppStarted();
    bool IsAppStarted() const { return m_started.load(std::memory_order_acquire); }
    CKestrixApp* GetApplication() const;

    // --- The document's side ---
    void InstallDocument(CKestrixDoc* doc, CNotifier<CKestrixEvents>* listeners,
                         std::function<bool()> isStopRequested);
    void RemoveDocument();
    bool HasDocument() const;
    CKestrixDoc* GetDocument() const;

    // --- The listeners' side (any thread) ---
    void JoinApplication(CKestrixAppEvents* listener);
    void LeaveApplication(CKestrixAppEvents* listener);
    // Registers with the document's list (no duplicate); answers the
    // document's stop flag, or nothing when there is no document.
    std::optional<bool> JoinDocument(CKestrixEvents* listener);
    void LeaveDocument(CKestrixEvents* listener);
    // Runs OnAppStarted on a listener unless it has had it already.
    void DeliverAppStarted(CKestrixEventsListener* listener);

private:
    // Runs `use` on a list outside the lock; Remove* waits for such uses.
    template <class List, class F> bool Use(List* CKestrixHub::*list, F&& use);

    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    int m_users = 0;
    CKestrixApp* m_app = nullptr;
    CNotifier<CKestrixAppEvents>* m_appListeners = nullptr;
    CKestrixDoc* m_doc = nullptr;
    CNotifier<CKestrixEvents>* m_docListeners = nullptr;
    std::function<bool()> m_docStopRequested;
    std::atomic<bool> m_started{false};
};

} // namespace kestrix
