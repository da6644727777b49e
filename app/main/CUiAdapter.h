#pragma once

#include "platform/win/MessageQueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class wxEvtHandler;
class wxTimer;

namespace kestrix {

// The one bridge between the program's threads and the wx main loop.
//
// It owns the UI thread's win::MessageQueue and pumps it from the wx loop
// (the queue's wakeup schedules a pass; a one-shot wx timer covers the next
// due win timer), so the core's windows and timers on the UI thread run
// inside wx's loop and its modal loops alike.
//
// Threads that reach windows call Post or Send with a closure that owns its
// payload. Posts and sends join one FIFO, so a send never overtakes an earlier
// post. Once the UI is closing, posts are dropped and sends give up at once,
// and senders already waiting are released.
class CUiAdapter {
public:
    // On the UI thread; `loop` (wxTheApp in the program) runs the passes.
    explicit CUiAdapter(wxEvtHandler* loop);
    ~CUiAdapter();
    CUiAdapter(const CUiAdapter&) = delete;
    CUiAdapter& operator=(const CUiAdapter&) = delete;

    // The adapter of the running program; null without one.
    static CUiAdapter* Get();

    // Any thread. False (and `task` dropped) once closing.
    bool Post(std::function<void()> task);
    // Any thread: runs `task` on the UI thread and waits for it; at once on
    // the UI thread. False when it did not run because the UI is closing.
    bool Send(std::function<void()> task);

    // No more tasks are taken; waiting senders return. Any thread.
    void SetClosing();
    bool IsClosing() const { return m_closing.load(std::memory_order_acquire); }
    bool IsUiThread() const;

    win::MessageQueue& GetQueue() { return *m_queue; }

    // Runs the tasks queued so far and the win queue's pending work (UI thread).
    void RunPending();

private:
    struct Task;
    void Schedule();
    void PumpQueue();

    wxEvtHandler* const m_loop;
    std::unique_ptr<win::MessageQueue> m_queue;
    std::unique_ptr<wxTimer> m_timer;
    std::atomic<bool> m_queueScheduled{false};

    mutable std::mutex m_lock;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Task>> m_tasks;
    bool m_tasksScheduled = false;
    std::atomic<bool> m_closing{false};
    // Lets CallAfter closures outlive the adapter harmlessly.
    std::shared_ptr<CUiAdapter*> m_alive;
};

} // namespace kestrix
