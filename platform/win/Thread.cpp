#include "platform/win/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kestrix::win {

namespace detail {

struct ThreadState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    DWORD exitCode = 0;
    ThreadId id = 0;
    std::thread thread;

    ~ThreadState() {
        if (!thread.joinable()) {
            return;
        }
        // The last handle: a finished thread is only leaving, a running one
        // (this runs on it, or a handle was dropped early) is left to finish.
        if (thread.get_id() == std::this_thread::get_id() || !done) {
            thread.detach();
        } else {
            thread.join();
        }
    }
};

} // namespace detail

namespace {

std::atomic<ThreadId> g_lastId{0};

ThreadId& CurrentId() {
    thread_local ThreadId id = 0;
    return id;
}

} // namespace

ThreadId GetCurrentThreadId() {
    ThreadId& id = CurrentId();
    if (id == 0) {
        id = ++g_lastId;
    }
    return id;
}

Thread Thread::Start(std::function<DWORD()> body) {
    auto state = std::make_shared<detail::ThreadState>();
    state->id = ++g_lastId;
    try {
        state->thread = std::thread([state, body = std::move(body)]() mutable {
            CurrentId() = state->id;
            DWORD code = 0;
            try {
                code = body();
            } catch (...) {
                code = 0xFFFFFFFFu;
            }
            // What the body captured goes before the end is announced.
            body = nullptr;
            std::lock_guard<std::mutex> lk(state->mutex);
            state->done = true;
            state->exitCode = code;
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return Thread();
    }
    Thread thread;
    thread.m_state = std::move(state);
    return thread;
}

ThreadId Thread::GetId() const {
    return m_state ? m_state->id : 0;
}

DWORD Thread::Wait(DWORD timeoutMs) const {
    if (!m_state) {
        return WAIT_FAILED;
    }
    const bool self = m_state->id == GetCurrentThreadId();
    if (self && timeoutMs == INFINITE) {
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> lk(m_state->mutex);
    const auto ended = [&] {
        return m_state->done;
    };
    if (timeoutMs == INFINITE) {
        m_state->ended.wait(lk, ended);
    } else if (!m_state->ended.wait_for(lk, std::chrono::milliseconds(timeoutMs), ended)) {
        return WAIT_TIMEOUT;
    }
    // Joined here so that a thread that was waited for is wholly gone.
    if (!self && m_state->thread.joinable()) {
        m_state->thread.join();
    }
    return WAIT_OBJECT_0;
}

bool Thread::IsRunning() const {
    if (!m_state) {
        return false;
    }
    std::lock_guard<std::mutex> lk(m_state->mutex);
    return !m_state->done;
}

std::optional<DWORD> Thread::GetExitCode() const {
    if (!m_state) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lk(m_state->mutex);
    if (!m_state->done) {
        return std::nullopt;
    }
    return m_state->exitCode;
}

} // namespace kestrix::win
