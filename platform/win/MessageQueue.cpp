#include "platform/win/MessageQueue.h"

#include "platform/win/QueueCore.h"
#include "platform/win/Thread.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace kestrix::win {

using detail::Clock;
using detail::Core;
using detail::GetCore;
using detail::QueueState;

namespace {

detail::TimerRecord* EarliestDue(QueueState& q, Clock::time_point now) {
    detail::TimerRecord* best = nullptr;
    for (detail::TimerRecord& t : q.timers) {
        if (t.due <= now && (!best || t.due < best->due)) {
            best = &t;
        }
    }
    return best;
}

std::optional<Clock::time_point> NextDue(const QueueState& q) {
    std::optional<Clock::time_point> next;
    for (const detail::TimerRecord& t : q.timers) {
        if (!next || t.due < *next) {
            next = t.due;
        }
    }
    return next;
}

bool IsQuit(const Message& msg) {
    return msg.hwnd == 0 && msg.message == WM_QUIT;
}

// Delivers a message of queue `q` on its thread; frees the payload after.
LRESULT DispatchOn(QueueState& q, Message& msg) {
    LRESULT result = 0;
    if (msg.hwnd == 0) {
        std::function<void(Message&)> handler;
        {
            std::lock_guard<std::mutex> lk(GetCore().mutex);
            handler = q.threadHandler;
        }
        if (handler) {
            try {
                handler(msg);
            } catch (...) {
                // Dropped like a window handler's failure.
            }
        }
    } else if (msg.message == WM_TIMER) {
        detail::FireTimer(q, msg);
    } else {
        bool delivered = false;
        result = detail::Deliver(q, msg, delivered);
    }
    msg.payload.reset();
    return result;
}

// Delivers `msg` with the lock released, then frees its payload there too.
void DispatchUnlocked(std::unique_lock<std::mutex>& lk, QueueState& q, Message& msg) {
    lk.unlock();
    DispatchOn(q, msg);
    lk.lock();
}

// The queue of the thread that owns `hwnd`, or null when there is no such
// window. The caller holds the core mutex.
std::shared_ptr<QueueState> WindowQueueLocked(HWND hwnd) {
    const auto it = GetCore().windows.find(hwnd);
    if (hwnd == 0 || it == GetCore().windows.end()) {
        return nullptr;
    }
    return it->second->queue;
}

} // namespace

MessageQueue::MessageQueue() {
    if (detail::CurrentQueue()) {
        throw std::logic_error("this thread has a message queue already");
    }
    auto state = std::make_shared<QueueState>();
    state->thread = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lk(GetCore().mutex);
        GetCore().queues[state->thread] = state;
    }
    detail::CurrentQueue() = state;
    m_state = std::move(state);
}

MessageQueue::~MessageQueue() {
    Core& core = GetCore();
    std::deque<Message> dropped;
    std::function<void()> wakeup;
    std::function<void(Message&)> handler;
    {
        std::unique_lock<std::mutex> lk(core.mutex);
        dropped = detail::CloseLocked(*m_state);
        const auto it = core.queues.find(m_state->thread);
        if (it != core.queues.end() && it->second == m_state) {
            core.queues.erase(it);
        }
        core.wakeupsDone.wait(lk, [&] { return m_state->wakeupsRunning == 0; });
        wakeup.swap(m_state->wakeup);
        handler.swap(m_state->threadHandler);
    }
    if (detail::CurrentQueue() == m_state) {
        detail::CurrentQueue().reset();
    }
}

bool MessageQueue::CurrentThreadHasQueue() {
    return detail::CurrentQueue() != nullptr;
}

ThreadId MessageQueue::GetThreadId() const {
    return m_state->thread;
}

bool MessageQueue::IsClosing() const {
    std::lock_guard<std::mutex> lk(GetCore().mutex);
    return m_state->closing;
}

bool MessageQueue::GetMessage(Message& msg) {
    // The previous message's payload and anything dropped here are freed
    // after the lock is released (declared before it).
    Message previous = std::move(msg);
    msg = Message{};
    std::deque<Message> dropped;
    QueueState& q = *m_state;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    for (;;) {
        if (!q.sent.empty()) {
            detail::RunSent(lk, q);
            continue;
        }
        if (q.closing) {
            msg.message = WM_QUIT;
            return false;
        }
        const Clock::time_point now = Clock::now();
        detail::TimerRecord* due = EarliestDue(q, now);
        if (due && (q.posted.empty() || !q.lastWasTimer)) {
            due->due = now + due->period;
            q.lastWasTimer = true;
            msg.hwnd = due->hwnd;
            msg.message = WM_TIMER;
            msg.wParam = due->id;
            return true;
        }
        if (!q.posted.empty()) {
            msg = std::move(q.posted.front());
            q.posted.pop_front();
            q.lastWasTimer = false;
            if (IsQuit(msg)) {
                dropped = detail::CloseLocked(q);
                return false;
            }
            return true;
        }
        if (const auto next = NextDue(q)) {
            q.cv.wait_until(lk, *next);
        } else {
            q.cv.wait(lk);
        }
    }
}

LRESULT MessageQueue::DispatchMessage(Message& msg) {
    return DispatchOn(*m_state, msg);
}

int MessageQueue::Run() {
    Message msg;
    while (GetMessage(msg)) {
        DispatchMessage(msg);
    }
    return static_cast<int>(msg.wParam);
}

void MessageQueue::SetWakeup(std::function<void()> wakeup) {
    std::function<void()> old;
    {
        std::unique_lock<std::mutex> lk(GetCore().mutex);
        GetCore().wakeupsDone.wait(lk, [&] { return m_state->wakeupsRunning == 0; });
        old = std::move(m_state->wakeup);
        m_state->wakeup = std::move(wakeup);
    }
}

void MessageQueue::SetThreadMessageHandler(std::function<void(Message&)> handler) {
    std::function<void(Message&)> old;
    {
        std::lock_guard<std::mutex> lk(GetCore().mutex);
        old = std::move(m_state->threadHandler);
        m_state->threadHandler = std::move(handler);
    }
}

std::optional<std::chrono::milliseconds> MessageQueue::DispatchPending() {
    std::deque<Message> dropped;
    QueueState& q = *m_state;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    auto runSent = [&] {
        while (!q.sent.empty()) {
            detail::RunSent(lk, q);
        }
    };
    runSent();

    const Clock::time_point start = Clock::now();
    std::vector<std::pair<HWND, UINT_PTR>> due;
    for (detail::TimerRecord& t : q.timers) {
        if (t.due <= start) {
            due.emplace_back(t.hwnd, t.id);
            t.due = start + t.period;
        }
    }
    for (const auto& [hwnd, id] : due) {
        Message tick;
        tick.hwnd = hwnd;
        tick.message = WM_TIMER;
        tick.wParam = id;
        DispatchUnlocked(lk, q, tick);
        runSent();
    }

    for (std::size_t budget = q.posted.size(); budget > 0 && !q.posted.empty() && !q.closing;
         --budget) {
        Message msg = std::move(q.posted.front());
        q.posted.pop_front();
        if (IsQuit(msg)) {
            dropped = detail::CloseLocked(q);
        }
        DispatchUnlocked(lk, q, msg);
        runSent();
    }

    if (q.closing) {
        return std::nullopt;
    }
    if (!q.posted.empty() || !q.sent.empty()) {
        return std::chrono::milliseconds(0);
    }
    const auto next = NextDue(q);
    if (!next) {
        return std::nullopt;
    }
    const auto left = *next - Clock::now();
    if (left <= Clock::duration::zero()) {
        return std::chrono::milliseconds(0);
    }
    // Rounded up, so that a timer is due when the outside loop comes back.
    return std::chrono::ceil<std::chrono::milliseconds>(left);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 std::unique_ptr<Payload> payload) {
    // Declared before the lock: a refused message is freed outside it.
    Message msg{hwnd, message, wParam, lParam, std::move(payload)};
    std::shared_ptr<QueueState> q;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    q = WindowQueueLocked(hwnd);
    if (!q) {
        return false;
    }
    if (q->closing) {
        return false;
    }
    q->posted.push_back(std::move(msg));
    detail::NotifyQueue(lk, *q);
    return true;
}

std::optional<LRESULT> SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                   std::unique_ptr<Payload> payload) {
    detail::SendRecord rec;
    rec.msg = Message{hwnd, message, wParam, lParam, std::move(payload)};
    const std::shared_ptr<QueueState> self = detail::CurrentQueue();
    std::shared_ptr<QueueState> q;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    q = WindowQueueLocked(hwnd);
    if (!q) {
        return std::nullopt;
    }
    if (q == self) {
        lk.unlock();
        bool delivered = false;
        const LRESULT result = detail::Deliver(*q, rec.msg, delivered);
        rec.msg.payload.reset();
        return delivered ? std::optional<LRESULT>(result) : std::nullopt;
    }
    if (q->closing) {
        return std::nullopt;
    }
    std::condition_variable ownCv;
    rec.wake = self ? &self->cv : &ownCv;
    q->sent.push_back(&rec);
    detail::NotifyQueue(lk, *q);
    while (rec.state == detail::SendRecord::State::Pending) {
        if (self && !self->sent.empty()) {
            detail::RunSent(lk, *self);
            continue;
        }
        rec.wake->wait(lk);
    }
    if (rec.state != detail::SendRecord::State::Answered) {
        return std::nullopt;
    }
    return rec.result;
}

bool PostThreadMessage(ThreadId thread, UINT message, WPARAM wParam, LPARAM lParam,
                       std::unique_ptr<Payload> payload) {
    Message msg{0, message, wParam, lParam, std::move(payload)};
    std::shared_ptr<QueueState> q;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    const auto it = GetCore().queues.find(thread);
    if (it == GetCore().queues.end() || it->second->closing) {
        return false;
    }
    q = it->second;
    q->posted.push_back(std::move(msg));
    detail::NotifyQueue(lk, *q);
    return true;
}

void PostQuitMessage(int exitCode) {
    if (const std::shared_ptr<QueueState> self = detail::CurrentQueue()) {
        PostThreadMessage(self->thread, WM_QUIT, static_cast<WPARAM>(exitCode));
    }
}

void DispatchMessagesFor(DWORD milliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const std::shared_ptr<QueueState> self = detail::CurrentQueue();
    if (!self) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    QueueState& q = *self;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    for (;;) {
        if (!q.sent.empty()) {
            detail::RunSent(lk, q);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return;
        }
        detail::TimerRecord* due = q.closing ? nullptr : EarliestDue(q, now);
        const bool postReady = !q.closing && !q.posted.empty() && !IsQuit(q.posted.front());
        if (due && (!postReady || !q.lastWasTimer)) {
            due->due = now + due->period;
            q.lastWasTimer = true;
            Message tick;
            tick.hwnd = due->hwnd;
            tick.message = WM_TIMER;
            tick.wParam = due->id;
            DispatchUnlocked(lk, q, tick);
            continue;
        }
        if (postReady) {
            Message msg = std::move(q.posted.front());
            q.posted.pop_front();
            q.lastWasTimer = false;
            DispatchUnlocked(lk, q, msg);
            continue;
        }
        Clock::time_point until = deadline;
        if (const auto next = q.closing ? std::nullopt : NextDue(q)) {
            until = std::min(until, *next);
        }
        q.cv.wait_until(lk, until);
    }
}

bool SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs) {
    std::shared_ptr<QueueState> q;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    q = WindowQueueLocked(hwnd);
    if (!q) {
        return false;
    }
    if (q->closing) {
        return false;
    }
    const Clock::duration period = std::chrono::milliseconds(std::max(periodMs, 1u));
    const Clock::time_point due = Clock::now() + period;
    const auto timer = std::find_if(q->timers.begin(), q->timers.end(),
                                    [&](const auto& t) { return t.hwnd == hwnd && t.id == id; });
    if (timer != q->timers.end()) {
        timer->period = period;
        timer->due = due;
    } else {
        q->timers.push_back({hwnd, id, period, due});
    }
    detail::NotifyQueue(lk, *q);
    return true;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<QueueState> q;
    std::unique_lock<std::mutex> lk(GetCore().mutex);
    q = WindowQueueLocked(hwnd);
    if (!q) {
        return false;
    }
    const auto removed =
        std::erase_if(q->timers, [&](const auto& t) { return t.hwnd == hwnd && t.id == id; });
    if (q->thread != GetCurrentThreadId()) {
        detail::WaitPumping(
            lk, *q, [&] { return !(q->firing && q->firingHwnd == hwnd && q->firingId == id); });
    }
    return removed > 0;
}

UINT GetTimerPeriod(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::mutex> lk(GetCore().mutex);
    const std::shared_ptr<QueueState> q = WindowQueueLocked(hwnd);
    if (!q) {
        return 0;
    }
    const auto timer = std::find_if(q->timers.begin(), q->timers.end(),
                                    [&](const auto& t) { return t.hwnd == hwnd && t.id == id; });
    if (timer == q->timers.end()) {
        return 0;
    }
    return static_cast<UINT>(
        std::chrono::duration_cast<std::chrono::milliseconds>(timer->period).count());
}

bool IsWindow(HWND hwnd) {
    std::lock_guard<std::mutex> lk(GetCore().mutex);
    return hwnd != 0 && GetCore().windows.count(hwnd) > 0;
}

ThreadId GetWindowThreadId(HWND hwnd) {
    std::lock_guard<std::mutex> lk(GetCore().mutex);
    const auto it = GetCore().windows.find(hwnd);
    return it == GetCore().windows.end() ? 0 : it->second->queue->thread;
}

} // namespace kestrix::win
