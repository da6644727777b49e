#include "platform/win/QueueCore.h"

#include <algorithm>

namespace kestrix::win::detail {

Core& GetCore() {
    static Core* core = new Core;
    return *core;
}

std::shared_ptr<QueueState>& CurrentQueue() {
    thread_local std::shared_ptr<QueueState> queue;
    return queue;
}

namespace {
std::condition_variable& ThreadWaitCv() {
    thread_local std::condition_variable cv;
    return cv;
}
} // namespace

void NotifyQueue(std::unique_lock<std::mutex>& lk, QueueState& q) {
    q.cv.notify_all();
    if (!q.wakeup) {
        return;
    }
    std::function<void()> wake = q.wakeup;
    ++q.wakeupsRunning;
    lk.unlock();
    try {
        wake();
    } catch (...) {
        // A failing wake-up must not undo the post; the next one retries.
    }
    lk.lock();
    if (--q.wakeupsRunning == 0) {
        GetCore().wakeupsDone.notify_all();
    }
}

void RunSent(std::unique_lock<std::mutex>& lk, QueueState& q) {
    SendRecord* rec = q.sent.front();
    q.sent.pop_front();
    lk.unlock();
    bool delivered = false;
    const LRESULT result = Deliver(q, rec->msg, delivered);
    rec->msg.payload.reset();
    lk.lock();
    rec->result = result;
    rec->state = delivered ? SendRecord::State::Answered : SendRecord::State::Failed;
    // The sender may return as soon as the lock is released: `rec` is not
    // touched after this.
    rec->wake->notify_all();
}

void WaitPumping(std::unique_lock<std::mutex>& lk, QueueState& target,
                 const std::function<bool()>& done) {
    const std::shared_ptr<QueueState> self = CurrentQueue();
    std::condition_variable* cv = self ? &self->cv : &ThreadWaitCv();
    target.doneWaiters.push_back(cv);
    while (!done()) {
        if (self && !self->sent.empty()) {
            RunSent(lk, *self);
            continue;
        }
        cv->wait(lk);
    }
    const auto it = std::find(target.doneWaiters.begin(), target.doneWaiters.end(), cv);
    if (it != target.doneWaiters.end()) {
        target.doneWaiters.erase(it);
    }
}

void NotifyDone(QueueState& q) {
    for (std::condition_variable* cv : q.doneWaiters) {
        cv->notify_all();
    }
}

std::deque<Message> CloseLocked(QueueState& q) {
    q.closing = true;
    for (SendRecord* rec : q.sent) {
        rec->state = SendRecord::State::Failed;
        rec->wake->notify_all();
    }
    q.sent.clear();
    q.timers.clear();
    std::deque<Message> dropped;
    dropped.swap(q.posted);
    return dropped;
}

LRESULT Deliver(QueueState& q, Message& msg, bool& delivered) {
    Core& core = GetCore();
    std::shared_ptr<WindowRecord> rec;
    {
        std::lock_guard<std::mutex> lk(core.mutex);
        const auto it = core.windows.find(msg.hwnd);
        if (it == core.windows.end() || it->second->queue.get() != &q) {
            delivered = false;
            return 0;
        }
        rec = it->second;
        ++rec->delivering;
    }
    LRESULT result = 0;
    try {
        result = WindowAccess::Call(*rec->window, msg);
    } catch (...) {
        // A handler's failure must not end the loop that delivers it.
    }
    {
        // The window may be gone now (destroyed from its own handler): only
        // the record is touched.
        std::lock_guard<std::mutex> lk(core.mutex);
        if (--rec->delivering == 0) {
            NotifyDone(q);
        }
    }
    delivered = true;
    return result;
}

void FireTimer(QueueState& q, Message& msg) {
    Core& core = GetCore();
    {
        std::lock_guard<std::mutex> lk(core.mutex);
        const bool set = std::any_of(q.timers.begin(), q.timers.end(), [&](const TimerRecord& t) {
            return t.hwnd == msg.hwnd && t.id == msg.wParam;
        });
        if (!set) {
            return; // killed after it was taken from the queue
        }
        q.firing = true;
        q.firingHwnd = msg.hwnd;
        q.firingId = msg.wParam;
    }
    bool delivered = false;
    Deliver(q, msg, delivered);
    std::lock_guard<std::mutex> lk(core.mutex);
    q.firing = false;
    NotifyDone(q);
}

} // namespace kestrix::win::detail
