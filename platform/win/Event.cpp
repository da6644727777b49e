#include "platform/win/Event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kestrix::win {

namespace detail {

struct EventState {
    bool manualReset = false;
    bool set = false;
    std::vector<std::condition_variable*> waiters;
};

namespace {
// One lock for all events keeps a wait on several of them simple.
std::mutex& EventMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
} // namespace

} // namespace detail

Event::Event(bool manualReset, bool initiallySet)
    : m_state(std::make_shared<detail::EventState>()) {
    m_state->manualReset = manualReset;
    m_state->set = initiallySet;
}

void Event::Set() {
    std::lock_guard<std::mutex> lk(detail::EventMutex());
    m_state->set = true;
    // Every waiter re-checks under the lock; for an auto-reset event the first
    // one to look takes the signal and the rest wait on.
    for (std::condition_variable* cv : m_state->waiters) {
        cv->notify_all();
    }
}

void Event::Reset() {
    std::lock_guard<std::mutex> lk(detail::EventMutex());
    m_state->set = false;
}

bool Event::IsManualReset() const {
    return m_state->manualReset;
}

DWORD Event::Wait(DWORD timeoutMs) const {
    const Event* self = this;
    return WaitForMultipleObjects(std::span<const Event* const>(&self, 1), timeoutMs);
}

DWORD WaitForMultipleObjects(std::span<const Event* const> events, DWORD timeoutMs) {
    if (events.empty() || std::find(events.begin(), events.end(), nullptr) != events.end()) {
        return WAIT_FAILED;
    }
    // The waiter holds the states, so the events may be destroyed meanwhile.
    std::vector<std::shared_ptr<detail::EventState>> states;
    states.reserve(events.size());
    for (const Event* event : events) {
        states.push_back(event->m_state);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::condition_variable cv;
    bool registered = false;
    DWORD result = WAIT_TIMEOUT;
    std::unique_lock<std::mutex> lk(detail::EventMutex());
    for (;;) {
        const auto it =
            std::find_if(states.begin(), states.end(), [](const auto& s) { return s->set; });
        if (it != states.end()) {
            if (!(*it)->manualReset) {
                (*it)->set = false;
            }
            result = WAIT_OBJECT_0 + static_cast<DWORD>(it - states.begin());
            break;
        }
        if (timeoutMs == 0) {
            break;
        }
        if (!registered) {
            for (const auto& s : states) {
                s->waiters.push_back(&cv);
            }
            registered = true;
        }
        if (timeoutMs == INFINITE) {
            cv.wait(lk);
        } else if (cv.wait_until(lk, deadline) == std::cv_status::timeout) {
            // One last look: a Set may have come with the time-out.
            timeoutMs = 0;
        }
    }
    if (registered) {
        for (const auto& s : states) {
            const auto w = std::find(s->waiters.begin(), s->waiters.end(), &cv);
            if (w != s->waiters.end()) {
                s->waiters.erase(w);
            }
        }
    }
    return result;
}

DWORD WaitForMultipleObjects(std::initializer_list<const Event*> events, DWORD timeoutMs) {
    return WaitForMultipleObjects(std::span<const Event* const>(events.begin(), events.size()),
                                  timeoutMs);
}

} // namespace kestrix::win
