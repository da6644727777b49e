#pragma once

#include "core/base/CException.h"
#include "core/base/CNotifierBase.h"

#include <utility>

namespace kestrix {

// A source's list of listeners of the event interface T (T derives from
// CNotifierEventsBase).
//
// Guarantees, also when listeners register and unregister (themselves or
// others) on any thread during a fan-out:
// - every listener still listed when the fan-out reaches its place gets the
//   event once, in order of registration; one registered during the fan-out
//   is reached too (it is appended);
// - Unregister returns only when no other thread is inside that listener
//   through this list, so the listener may be destroyed right after. A
//   listener that unregisters itself from its own callback does not wait.
//   (So two threads must not each unregister, from inside a callback, the
//   listener the other one is inside: they would wait for each other.)
//
// A fan-out is either Fire (which takes the list's lock once per batch of
// listeners), or the loop
//     int position = 0; T* listener = nullptr;
//     while (GetNext(position, listener)) { try { listener->OnX(...); } catch (...) {} }
// run until GetNext answers false. The position is opaque (start it at 0). A
// loop left early must call EndFanOut(position), or an Unregister of the last
// listener handed out waits for that thread's next fan-out.
template <class T> class CNotifier : public CNotifierBase {
public:
    // Appends the listener unless it is listed; answers its index either way.
    int Register(T* listener) { return RegisterEntry(listener, listener); }
    // Removes the listener; answers the index it had, or -1 when absent.
    int Unregister(T* listener) { return UnregisterEntry(listener); }
    bool IsRegistered(T* listener) const { return ContainsEntry(listener); }

    // One step of a fan-out: hands out the next listener, or answers false at
    // the end of the list.
    bool GetNext(int& position, T*& listener) {
        void* key = nullptr;
        const bool found = NextEntry(position, key);
        listener = static_cast<T*>(key);
        return found;
    }
    void EndFanOut(const int& position) { CNotifierBase::EndFanOut(position); }

    // The fan-out: when enabled, calls `call(listener)` for every listener;
    // whatever a listener throws is caught and dropped (class-library
    // exceptions deleted) and the next one still gets the event.
    template <class F> void Fire(F&& call) {
        if (!IsEnabled()) {
            return;
        }
        FanOut fanOut(*this);
        while (void* key = fanOut.Next()) {
            try {
                call(static_cast<T*>(key));
            } catch (CException* e) {
                e->Delete();
            } catch (...) {
                // Dropped: one listener's failure must not cost the others the event.
            }
        }
    }
};

} // namespace kestrix
