#include "core/base/CKestrixEventsListener.h"

#include "core/base/CException.h"
#include "core/base/CKestrixHub.h"

namespace kestrix {

void CKestrixEventsListener::Attach() {
    CKestrixHub& hub = CKestrixHub::Get();
    hub.JoinApplication(this);
    if (hub.IsAppStarted()) {
        hub.DeliverAppStarted(this);
    }
}

void CKestrixEventsListener::OnSearchStarting(CKestrixDoc* /*doc*/) {
    stopRequested = false;
    searching = true;
}

void CKestrixEventsListener::OnSearchDone(CKestrixDoc* /*doc*/) {
    searching = false;
}

void CKestrixEventsListener::OnStopSearch(CKestrixDoc* /*doc*/) {
    stopRequested = true;
}

void CKestrixEventsListener::OnAppStarted(CKestrixApp* /*app*/) {
    if (const std::optional<bool> stop = CKestrixHub::Get().JoinDocument(this)) {
        stopRequested = *stop;
    }
}

CKestrixEventsListener::~CKestrixEventsListener() {
    CKestrixEventsListener::Unregister();
}

void CKestrixEventsListener::Unregister() {
    try {
        CKestrixHub& hub = CKestrixHub::Get();
        hub.LeaveApplication(this);
        hub.LeaveDocument(this);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // Leaving must not throw out of a destructor.
    }
}

} // namespace kestrix
