#pragma once

#include "platform/win/WinTypes.h"

#include <initializer_list>
#include <memory>
#include <span>

namespace kestrix::win {

namespace detail {
struct EventState;
}

// A manual- or auto-reset event. Copies refer to the same event, like
// duplicated handles, so a thread that waits on it keeps it alive even when
// the object it was taken from is destroyed.
//
// A manual-reset event stays set until Reset and releases every waiter; an
// auto-reset event releases exactly one waiter per Set and is reset by that
// release.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);

    void Set();
    void Reset();
    bool IsManualReset() const;

    // WAIT_OBJECT_0 when the event is (or becomes) set within `timeoutMs`,
    // WAIT_TIMEOUT otherwise. INFINITE waits for ever.
    DWORD Wait(DWORD timeoutMs) const;

    friend bool operator==(const Event& a, const Event& b) { return a.m_state == b.m_state; }

private:
    friend DWORD WaitForMultipleObjects(std::span<const Event* const>, DWORD);
    std::shared_ptr<detail::EventState> m_state;
};

// Waits until one of `events` is set: WAIT_OBJECT_0 + i for the first set
// event in list order (an auto-reset one is reset by this), WAIT_TIMEOUT when
// none is set within `timeoutMs`, WAIT_FAILED for an empty list or a null
// entry.
DWORD WaitForMultipleObjects(std::span<const Event* const> events, DWORD timeoutMs);
DWORD WaitForMultipleObjects(std::initializer_list<const Event*> events, DWORD timeoutMs);

} // namespace kestrix::win
