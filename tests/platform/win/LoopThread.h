#pragma once

#include "platform/win/Event.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Thread.h"
#include "platform/win/Window.h"

#include <functional>
#include <memory>
#include <utility>

namespace kestrix::win::test {

// A window whose handler is a function, so a test states what it does inline.
class FnWindow : public Window {
public:
    using Handler = std::function<LRESULT(Message&)>;
    explicit FnWindow(Handler handler)
        : m_handler(std::move(handler)) {}
    ~FnWindow() override { Destroy(); }

protected:
    LRESULT WindowProc(Message& msg) override { return m_handler ? m_handler(msg) : 0; }

private:
    Handler m_handler;
};

// A thread with a queue running its own loop. `setup` runs on that thread
// before the loop starts (make windows there); `teardown` after it ends.
class LoopThread {
public:
    explicit LoopThread(std::function<void()> setup = {}, std::function<void()> teardown = {}) {
        m_thread = Thread::Start([this, setup = std::move(setup), teardown = std::move(teardown)] {
            MessageQueue queue;
            m_id = queue.GetThreadId();
            if (setup) {
                setup();
            }
            m_ready.Set();
            const int code = queue.Run();
            if (teardown) {
                teardown();
            }
            return static_cast<DWORD>(code);
        });
        m_ready.Wait(INFINITE);
    }
    ~LoopThread() { Quit(); }

    ThreadId Id() const { return m_id; }
    Thread& GetThread() { return m_thread; }

    // Ends the loop and waits for the thread.
    void Quit() {
        if (m_thread) {
            PostThreadMessage(m_id, WM_QUIT);
            m_thread.Wait(INFINITE);
            m_thread.Reset();
        }
    }

private:
    Thread m_thread;
    ThreadId m_id = 0;
    Event m_ready{true, false};
};

// Counts the destruction of payloads.
struct Tracked {
    explicit Tracked(std::shared_ptr<int> counter)
        : freed(std::move(counter)) {}
    Tracked(Tracked&& other) noexcept = default;
    ~Tracked() {
        if (freed) {
            ++*freed;
        }
    }
    std::shared_ptr<int> freed;
};

} // namespace kestrix::win::test
