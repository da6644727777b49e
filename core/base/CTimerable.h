#pragma once

#include "core/base/CWndTimerProcessor.h"
#include "platform/win/Message.h"
#include "platform/win/WinTypes.h"

#include <mutex>

namespace kestrix {

// Base of objects that receive timers and posted messages on the thread that
// made their hidden window. That thread must own a win::MessageQueue: on a
// thread without one the window cannot be made (CreateTimerWindow answers 0)
// instead of never firing.
//
// OnTimer and OnMessage run on the window's thread while other threads may
// post to it: an owner whose window lives on another thread than the one that
// destroys it calls DestroyTimerWindow first in its most-derived destructor.
class CTimerable {
public:
    CTimerable()
        : m_wndTimer(this) {}
    CTimerable(const CTimerable&) = delete;
    CTimerable& operator=(const CTimerable&) = delete;
    virtual ~CTimerable();

    // On the window's thread. Failures are caught by the window.
    virtual void OnTimer(win::UINT_PTR id);
    virtual void OnMessage(const win::Message* msg);

    // Makes the window on the calling thread unless it exists; answers its
    // handle, 0 when it could not be made.
    win::HWND CreateTimerWindow();
    // Makes the window when missing, then asks it (message 0x401) to start
    // timer `id` with `periodMs` on its own thread. False when there is no
    // window to ask.
    bool SetTimer(win::UINT id, win::UINT periodMs);
    void DestroyTimerWindow();
    win::HWND GetTimerWindow() const { return m_wndTimer.GetHandle(); }

protected:
    CWndTimerProcessor m_wndTimer;

private:
    std::mutex m_windowLock;
};

} // namespace kestrix
