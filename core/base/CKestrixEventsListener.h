#pragma once

#include "core/base/CKestrixAppEvents.h"
#include "core/base/CKestrixEvents.h"

#include <atomic>

namespace kestrix {

// Base of every object that listens to the document's and the application's
// events. It joins the application's listeners on Attach, and the document's
// when the application has started (at once when it has started already).
//
// Joining and leaving are explicit, because a half-built or half-destroyed
// object must not receive events from other threads: call Attach() at the end
// of the most-derived constructor and Unregister() first in the most-derived
// destructor (TAttachedListener<T> does both). The base destructor unregisters
// too, as a last resort.
//
// Callbacks run on the thread of whichever source fires them.
class CKestrixEventsListener : public CKestrixEvents, public CKestrixAppEvents {
public:
    CKestrixEventsListener() = default;

    void Attach();

    // Clear stopRequested and set searching / clear searching / set
    // stopRequested. Overrides call these first.
    void OnSearchStarting(CKestrixDoc* doc) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnStopSearch(CKestrixDoc* doc) override;
    // Joins the document (no duplicate) and copies its stop flag. Overrides
    // call this first.
    void OnAppStarted(CKestrixApp* app) override;

    ~CKestrixEventsListener() override;
    // Leaves the application's and the document's lists; waits until no other
    // thread is inside this listener through them. Failures are dropped.
    virtual void Unregister();

    std::atomic<bool> stopRequested{false};
    std::atomic<bool> searching{false};

private:
    friend class CKestrixHub;
    std::atomic<bool> m_appStartedSeen{false};
};

} // namespace kestrix
