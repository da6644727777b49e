#pragma once

#include "core/base/CEventEx.h"
#include "platform/win/Thread.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace kestrix {

// Base of a worker thread: a loop that waits on a stop event and a do-it
// event with a time-out (100 ms unless changed). A derived worker overrides
// OnDoIt (work on demand, asked for by DoIt) and OnTimeout (work at every
// time-out); Stop ends the loop.
//
// No thread is ended by force. Stop sets the stop event and waits up to
// 5000 ms; a thread still busy then is left to finish on its own: once the
// step it is in returns, it touches this object no more and ends. Only that
// step (a derived OnDoIt, OnTimeout, ... that blocks past a stop) may still
// run on the object, so such work keeps what it uses beyond a stop in shared
// ownership. A derived worker calls Stop first in its most-derived
// destructor: the base destructor's Stop comes after the derived parts are
// gone.
class CWorkingThread {
public:
    static constexpr win::DWORD kDefaultTimeoutMs = 100;
    static constexpr win::DWORD kStopWaitMs = 5000;

    CWorkingThread();
    CWorkingThread(const CWorkingThread&) = delete;
    CWorkingThread& operator=(const CWorkingThread&) = delete;

    // Slots in order. The thread runs Run; the others are its steps.
    virtual ~CWorkingThread();
    // The loop; answers the last wait result.
    virtual win::DWORD Run();
    virtual bool OnTimeout(win::DWORD& timeout);
    virtual bool OnSignaled(CEventEx* event);
    virtual bool OnDoIt();
    // Resets, then sets the do-it event.
    virtual bool DoIt();
    virtual bool OnInit(win::DWORD& timeout);
    // Waits on the stop and do-it events: true for a time-out, otherwise what
    // OnSignaled answers for the event that was set.
    virtual bool Wait(win::DWORD& result, win::DWORD timeout);
    // Stop event: false (end); do-it: OnDoIt; time-out (258): OnTimeout.
    virtual bool Dispatch(win::DWORD result, win::DWORD& timeout);
    virtual void OnExit(win::DWORD lastResult, win::DWORD& exitCode);
    virtual void GetTimeout(win::DWORD& timeout);
    virtual void AfterWait(win::DWORD timeout);
    // Resets the stop event and starts the thread unless one runs already.
    // False only when no thread could be made.
    virtual bool Start();
    // Sets the stop event and waits for the thread (see above); at once when
    // there is no thread. From the worker's own thread it only asks.
    virtual bool Stop();
    // Answers the old time-out.
    virtual win::DWORD SetTimeout(win::DWORD ms);

    bool IsRunning() const;
    win::ThreadId GetThreadId() const;

protected:
    CEventEx evStop;
    CEventEx evDoIt;

private:
    // Shared by the object and its thread, so a thread left to finish after
    // a stop has what it needs to see that it must end.
    struct Control {
        std::mutex step; // held while the thread runs a step on the object
        std::atomic<bool> abandoned{false};
        win::DWORD exitCode = 0;
    };
    template <class F> static bool Step(Control& control, F&& step);
    // The control of the worker thread running on the calling thread.
    static std::shared_ptr<Control>& ThreadControl();

    mutable std::mutex m_threadLock;
    win::Thread m_thread;
    std::atomic<win::DWORD> m_timeout{kDefaultTimeoutMs};
    std::shared_ptr<Control> m_control;
};

} // namespace kestrix
