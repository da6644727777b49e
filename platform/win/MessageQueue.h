#pragma once

#include "platform/win/Message.h"
#include "platform/win/WinTypes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The message layer: every thread that receives messages owns one
// MessageQueue. Windows (see Window.h) are message targets bound to the queue
// of the thread that created them; their messages, sent messages and timers
// are delivered on that thread only.
//
// Order of delivery on a queue: sent messages first (also while the thread
// itself waits inside SendMessage, KillTimer or Window::Destroy), then posted
// messages in order, with due timers taking turns with posted messages so that
// neither starves the other. WM_TIMER is made at delivery time and only while
// its timer is set: once KillTimer (or Window::Destroy) has returned, that
// timer does not fire again, and a kill from another thread waits for a
// firing that is in progress.
//
// A queue is driven either by its own loop (Run, or GetMessage and
// DispatchMessage: tests, headless use, worker threads) or by an outside loop:
// SetWakeup registers a callback made whenever something arrives (from any
// thread), and DispatchPending, called on the queue's thread, delivers what is
// pending and says when the next timer is due. The UI thread is pumped that
// way by the GUI toolkit.
//
// Closing: when the queue's loop takes WM_QUIT, or the queue is destroyed, the
// queue is closing: posts are refused (their payloads freed), waiting senders
// get no answer, a send to it gives up at once, and messages still queued are
// dropped.
namespace kestrix::win {

namespace detail {
struct QueueState;
}

class MessageQueue {
public:
    // Binds a new queue to the calling thread. A thread has at most one queue
    // at a time; std::logic_error when it has one already.
    MessageQueue();
    // Closes the queue. Must run on the queue's thread.
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    static bool CurrentThreadHasQueue();
    ThreadId GetThreadId() const;
    bool IsClosing() const;

    // --- Own loop (on the queue's thread) ---

    // Waits for the next posted message or due timer, delivering sent messages
    // meanwhile. False (and `msg` holds WM_QUIT) when WM_QUIT was taken or the
    // queue is closing.
    bool GetMessage(Message& msg);
    // Delivers a message taken by GetMessage: to its window, or, for a thread
    // message, to the thread-message handler (dropped when there is none).
    LRESULT DispatchMessage(Message& msg);
    // GetMessage and DispatchMessage until WM_QUIT; answers its wParam.
    int Run();

    // --- Outside loop ---

    // `wakeup` is called on the posting thread, outside the layer's lock,
    // whenever a message is posted or sent to this queue, a timer of it is set
    // or WM_QUIT arrives; it must only schedule a later DispatchPending. Setting
    // another callback (or none) waits until no call of the old one is running.
    void SetWakeup(std::function<void()> wakeup);
    // Delivers, on the queue's thread, the sent messages, the timers due now
    // and the posted messages that were queued when the call began (thread
    // messages, WM_QUIT included, go to the thread-message handler). Answers
    // the delay until more work is due: zero when messages arrived meanwhile,
    // the time to the next timer, or none when nothing is scheduled.
    std::optional<std::chrono::milliseconds> DispatchPending();

    // Receives the thread's thread messages (posted with PostThreadMessage) on
    // the queue's thread.
    void SetThreadMessageHandler(std::function<void(Message&)> handler);

private:
    std::shared_ptr<detail::QueueState> m_state;
};

// Posts to a window's queue. False when the window does not exist or its
// queue is closing; the payload is then freed.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                 std::unique_ptr<Payload> payload = nullptr);

// Delivers to a window on its thread and waits for the answer: at once when
// called on that thread, otherwise the caller waits, still delivering the
// messages sent to its own queue. No answer when the window does not exist,
// when its queue is closing (checked first, so the call returns at once) or
// when it closes or the window goes before delivery.
std::optional<LRESULT> SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                   std::unique_ptr<Payload> payload = nullptr);

// Posts a thread message (hwnd 0) to a thread's queue. False when the thread
// has no queue or it is closing.
bool PostThreadMessage(ThreadId thread, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                       std::unique_ptr<Payload> payload = nullptr);

// Posts WM_QUIT (wParam = exitCode) to the calling thread's queue.
void PostQuitMessage(int exitCode);

// Waits `milliseconds` while delivering what reaches the calling thread's
// queue meanwhile (sent and posted messages, timers), so that its windows
// stay responsive; a thread without a queue just waits. WM_QUIT is left in
// the queue for the thread's loop.
void DispatchMessagesFor(DWORD milliseconds);

// Starts or restarts timer `id` of a window: WM_TIMER (wParam = id) every
// `periodMs` (at least 1) on the window's thread. Callable from any thread.
// False when the window does not exist.
bool SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs);
// Stops a timer; from any thread. Once it returns the timer does not fire
// again; called from another thread it first waits for a firing in progress.
// False when no such timer was set.
bool KillTimer(HWND hwnd, UINT_PTR id);
// The period of a window's running timer in milliseconds; 0 when no such timer is
// set. Any thread.
UINT GetTimerPeriod(HWND hwnd, UINT_PTR id);

bool IsWindow(HWND hwnd);
// The thread of a window's queue; 0 when the window does not exist.
ThreadId GetWindowThreadId(HWND hwnd);

} // namespace kestrix::win
