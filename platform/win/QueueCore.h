#pragma once

// Private to the message layer: the state every queue, window and timer
// shares, guarded by one lock. Cross-thread waits (a send, a timer kill, a
// window's destruction) span two queues, and one lock keeps them simple.

#include "platform/win/Message.h"
#include "platform/win/WinTypes.h"
#include "platform/win/Window.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrix::win::detail {

using Clock = std::chrono::steady_clock;

// A message waiting in its receiver's queue; it lives on the sender's stack
// until the sender has seen the answer.
struct SendRecord {
    enum class State { Pending, Answered, Failed };
    Message msg;
    LRESULT result = 0;
    State state = State::Pending;
    std::condition_variable* wake = nullptr;
};

struct TimerRecord {
    HWND hwnd = 0;
    UINT_PTR id = 0;
    Clock::duration period{};
    Clock::time_point due{};
};

struct QueueState {
    ThreadId thread = 0;
    std::condition_variable cv; // the owning thread waits here
    bool closing = false;
    std::deque<Message> posted;
    std::deque<SendRecord*> sent;
    std::vector<TimerRecord> timers;
    bool lastWasTimer = false;
    // The timer being delivered now; KillTimer from another thread waits on it.
    bool firing = false;
    HWND firingHwnd = 0;
    UINT_PTR firingId = 0;
    // Threads waiting for a delivery of this queue to end.
    std::vector<std::condition_variable*> doneWaiters;
    std::function<void()> wakeup;
    int wakeupsRunning = 0;
    std::function<void(Message&)> threadHandler;
};

struct WindowRecord {
    Window* window = nullptr;
    std::shared_ptr<QueueState> queue;
    int delivering = 0;
};

struct Core {
    std::mutex mutex;
    std::condition_variable wakeupsDone;
    std::unordered_map<HWND, std::shared_ptr<WindowRecord>> windows;
    std::unordered_map<ThreadId, std::shared_ptr<QueueState>> queues;
    HWND lastHwnd = 0;
};

// Never destroyed, so threads left running at exit still find it.
Core& GetCore();
// The calling thread's queue, or null.
std::shared_ptr<QueueState>& CurrentQueue();

struct WindowAccess {
    static LRESULT Call(Window& window, Message& msg) { return window.WindowProc(msg); }
};

// The helpers below take the layer's lock held in `lk` and may release it
// while they deliver.

// Wakes the queue's thread and calls its wake-up callback outside the lock.
void NotifyQueue(std::unique_lock<std::mutex>& lk, QueueState& q);
// Delivers the first sent message of `q` (the calling thread's own queue).
void RunSent(std::unique_lock<std::mutex>& lk, QueueState& q);
// Waits until `done` holds, delivering the messages sent to the calling
// thread's queue meanwhile; woken by every delivery that ends on `target`.
void WaitPumping(std::unique_lock<std::mutex>& lk, QueueState& target,
                 const std::function<bool()>& done);
void NotifyDone(QueueState& q);
// Marks the queue closing: senders answered with failure, timers dropped. The
// queued messages are handed back, to be freed outside the lock.
std::deque<Message> CloseLocked(QueueState& q);

// Without the lock: delivers to the window named by msg.hwnd when it belongs
// to `q`; `delivered` says whether it did.
LRESULT Deliver(QueueState& q, Message& msg, bool& delivered);
// Without the lock: delivers WM_TIMER when that timer is still set.
void FireTimer(QueueState& q, Message& msg);

} // namespace kestrix::win::detail
