#include "platform/win/Window.h"

#include "platform/win/QueueCore.h"
#include "platform/win/Thread.h"

#include <algorithm>

namespace kestrix::win {

Window::~Window() {
    Destroy();
}

bool Window::Create() {
    const std::shared_ptr<detail::QueueState> self = detail::CurrentQueue();
    if (!self || GetHandle() != 0) {
        return false;
    }
    detail::Core& core = detail::GetCore();
    std::lock_guard<std::mutex> lk(core.mutex);
    if (self->closing) {
        return false;
    }
    const HWND hwnd = ++core.lastHwnd;
    auto rec = std::make_shared<detail::WindowRecord>();
    rec->window = this;
    rec->queue = self;
    core.windows.emplace(hwnd, std::move(rec));
    m_thread.store(self->thread, std::memory_order_release);
    m_hwnd.store(hwnd, std::memory_order_release);
    return true;
}

void Window::Destroy() {
    const HWND hwnd = m_hwnd.exchange(0, std::memory_order_acq_rel);
    if (hwnd == 0) {
        return;
    }
    m_thread.store(0, std::memory_order_release);
    detail::Core& core = detail::GetCore();
    std::shared_ptr<detail::WindowRecord> rec;
    std::unique_lock<std::mutex> lk(core.mutex);
    const auto it = core.windows.find(hwnd);
    if (it == core.windows.end()) {
        return;
    }
    rec = it->second;
    core.windows.erase(it);
    detail::QueueState& q = *rec->queue;
    std::erase_if(q.timers, [&](const detail::TimerRecord& t) { return t.hwnd == hwnd; });
    // On the window's own thread a delivery in progress is the caller's own
    // frame; from elsewhere wait for it, so the object can go once we return.
    if (q.thread != GetCurrentThreadId()) {
        detail::WaitPumping(lk, q, [&] { return rec->delivering == 0; });
    }
}

LRESULT Window::WindowProc(Message&) {
    return 0;
}

} // namespace kestrix::win
