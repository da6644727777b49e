#pragma once

#include "platform/win/WinTypes.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrix::win {

namespace detail {
struct ThreadState;
}

// The calling thread's number (assigned on first use; the thread of a
// Thread::Start has its number before its body runs).
ThreadId GetCurrentThreadId();

// A worker thread. Copies refer to the same thread, like duplicated handles,
// so a waiter can keep its handle while the object that started the thread
// goes away. No thread is ever ended by force: when the last handle goes, a
// finished thread is joined and a running one is left to finish on its own
// (it co-owns its state, never the handles' owner).
class Thread {
public:
    Thread() = default;

    // Runs `body` on a new thread; its result is the exit code. An exception
    // that escapes `body` ends the thread with exit code 0xFFFFFFFF. Answers an
    // empty handle when no thread could be made.
    static Thread Start(std::function<DWORD()> body);

    explicit operator bool() const { return m_state != nullptr; }
    ThreadId GetId() const;

    // WAIT_OBJECT_0 once the body has returned, WAIT_TIMEOUT when it has not
    // within `timeoutMs` (INFINITE waits for ever), WAIT_FAILED for an empty
    // handle or a wait of a thread on itself with INFINITE.
    DWORD Wait(DWORD timeoutMs) const;
    bool IsRunning() const;
    std::optional<DWORD> GetExitCode() const;

    // Forgets this handle; the thread runs on.
    void Reset() { m_state.reset(); }

private:
    std::shared_ptr<detail::ThreadState> m_state;
};

} // namespace kestrix::win
