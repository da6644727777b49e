#pragma once

#include "platform/win/Message.h"
#include "platform/win/WinTypes.h"

#include <atomic>

namespace kestrix::win {

namespace detail {
struct WindowAccess;
}

// A message target bound to the queue of the thread that creates it. Messages
// posted or sent to it, and its timers, run WindowProc on that thread.
//
// Destroy may be called from any thread: posts are refused from then on, its
// timers stop, and when called from another thread it waits until a delivery
// in progress on the window's thread has ended. A class whose WindowProc may
// run on another thread than the one destroying it calls Destroy first in its
// most-derived destructor (the base destructor's call is too late for that).
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    // Binds the window to the calling thread's queue. False when the thread
    // has no MessageQueue (a window there could never receive anything) or the
    // window exists already.
    bool Create();
    void Destroy();

    HWND GetHandle() const { return m_hwnd.load(std::memory_order_acquire); }
    ThreadId GetThreadId() const { return m_thread.load(std::memory_order_acquire); }

protected:
    // Runs on the window's thread. The answer is what SendMessage returns.
    virtual LRESULT WindowProc(Message& msg);

private:
    friend struct detail::WindowAccess;
    std::atomic<HWND> m_hwnd{0};
    std::atomic<ThreadId> m_thread{0};
};

} // namespace kestrix::win
