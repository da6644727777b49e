#include "app/main/CUiAdapter.h"

#include <thread>
#include <wx/app.h>
#include <wx/timer.h>

namespace kestrix {

namespace {
std::atomic<CUiAdapter*> g_adapter{nullptr};
std::thread::id g_uiThread;
} // namespace

struct CUiAdapter::Task {
    std::function<void()> run;
    bool finished = false; // guarded by the adapter's lock
    bool ran = false;
};

CUiAdapter::CUiAdapter(wxEvtHandler* loop)
    : m_loop(loop)
    , m_queue(std::make_unique<win::MessageQueue>())
    , m_timer(std::make_unique<wxTimer>())
    , m_alive(std::make_shared<CUiAdapter*>(this)) {
    g_uiThread = std::this_thread::get_id();
    m_timer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PumpQueue(); });
    std::weak_ptr<CUiAdapter*> alive = m_alive;
    // On any thread: only schedules a pass of the wx loop.
    m_queue->SetWakeup([this, alive] {
        if (alive.expired() || m_queueScheduled.exchange(true)) {
            return;
        }
        m_loop->CallAfter([alive] {
            if (auto self = alive.lock()) {
                (*self)->PumpQueue();
            }
        });
    });
    g_adapter = this;
}

CUiAdapter::~CUiAdapter() {
    SetClosing();
    CUiAdapter* self = this;
    g_adapter.compare_exchange_strong(self, nullptr);
    m_queue->SetWakeup(nullptr);
    m_timer->Stop();
    m_alive.reset();
    {
        std::lock_guard lock(m_lock);
        m_tasks.clear();
    }
    m_queue.reset();
}

CUiAdapter* CUiAdapter::Get() {
    return g_adapter.load();
}

bool CUiAdapter::IsUiThread() const {
    return std::this_thread::get_id() == g_uiThread;
}

bool CUiAdapter::Post(std::function<void()> task) {
    {
        std::lock_guard lock(m_lock);
        if (IsClosing()) {
            return false;
        }
        auto item = std::make_shared<Task>();
        item->run = std::move(task);
        m_tasks.push_back(std::move(item));
    }
    Schedule();
    return true;
}

bool CUiAdapter::Send(std::function<void()> task) {
    auto item = std::make_shared<Task>();
    item->run = std::move(task);
    {
        std::unique_lock lock(m_lock);
        if (IsClosing()) {
            return false;
        }
        m_tasks.push_back(item);
    }
    if (IsUiThread()) {
        // Earlier posts first, then this one: the order stays that of the FIFO.
        RunPending();
        std::lock_guard lock(m_lock);
        return item->ran;
    }
    Schedule();
    std::unique_lock lock(m_lock);
    m_done.wait(lock, [&] { return item->finished || IsClosing(); });
    return item->ran;
}

void CUiAdapter::SetClosing() {
    std::deque<std::shared_ptr<Task>> dropped;
    {
        std::lock_guard lock(m_lock);
        m_closing.store(true, std::memory_order_release);
        dropped.swap(m_tasks);
        for (auto& item : dropped) {
            item->finished = true;
        }
    }
    m_done.notify_all();
    // The closures (and their payloads) go outside the lock.
    dropped.clear();
}

void CUiAdapter::Schedule() {
    {
        std::lock_guard lock(m_lock);
        if (m_tasksScheduled) {
            return;
        }
        m_tasksScheduled = true;
    }
    std::weak_ptr<CUiAdapter*> alive = m_alive;
    m_loop->CallAfter([alive] {
        if (auto self = alive.lock()) {
            (*self)->RunPending();
        }
    });
}

void CUiAdapter::RunPending() {
    {
        std::lock_guard lock(m_lock);
        m_tasksScheduled = false;
    }
    for (;;) {
        std::shared_ptr<Task> item;
        {
            std::lock_guard lock(m_lock);
            if (m_tasks.empty()) {
                break;
            }
            item = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        try {
            item->run();
        } catch (...) {
            // A task's failure is its own; the next one still runs.
        }
        item->run = nullptr;
        {
            std::lock_guard lock(m_lock);
            item->ran = true;
            item->finished = true;
        }
        m_done.notify_all();
    }
    PumpQueue();
}

void CUiAdapter::PumpQueue() {
    if (!m_queue) {
        return;
    }
    m_queueScheduled = false;
    const std::optional<std::chrono::milliseconds> next = m_queue->DispatchPending();
    if (!next) {
        return;
    }
    if (next->count() == 0) {
        if (!m_queueScheduled.exchange(true)) {
            std::weak_ptr<CUiAdapter*> alive = m_alive;
            m_loop->CallAfter([alive] {
                if (auto self = alive.lock()) {
                    (*self)->PumpQueue();
                }
            });
        }
        return;
    }
    const long ms = static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, next->count()));
    if (!m_timer->IsRunning() || m_timer->GetInterval() > ms) {
        m_timer->StartOnce(static_cast<int>(ms));
    }
}

} // namespace kestrix
