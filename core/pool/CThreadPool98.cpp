#include "core/pool/CThreadPool98.h"

#include "core/pool/CThreadPoolWorker.h"
#include "platform/win/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrix {

class CThreadPool98::Queue final : public CThreadPoolBase::Shared {
public:
    // Requests still queued go while the queue is whole.
    ~Queue() override { StopTaking().clear(); }

    bool Push(IThreadPoolRequest* request) override {
        std::lock_guard<std::mutex> lk(m_queueLock);
        if (!m_taking) {
            return false;
        }
        m_requests.emplace_back(); // may throw: the reference stays with the caller
        m_requests.back().attach(request);
        m_requestEvent.Set();
        return true;
    }

    void PostEndRequest() override { m_shutdownEvent.Set(); }

    std::vector<ComPtr<IThreadPoolRequest>> StopTaking() override {
        std::lock_guard<std::mutex> lk(m_queueLock);
        m_taking = false;
        std::vector<ComPtr<IThreadPoolRequest>> unrun(std::make_move_iterator(m_requests.begin()),
                                                      std::make_move_iterator(m_requests.end()));
        m_requests.clear();
        return unrun;
    }

    void Close() override {
        m_closed.store(true);
        m_requestEvent.Set(); // manual reset: wakes every thread
    }

    // The new thread makes its message queue right after its announcement.
    void AfterStart(const win::Thread& thread) override {
        while (!win::PostThreadMessage(thread.GetId(), win::WM_USER) && thread.IsRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPostRetryMs));
        }
    }

protected:
    // On the pool thread.
    void Loop(CThreadPoolWorker& worker) override {
        // Never pumped; it lets the pool (and work items) post to this thread.
        win::MessageQueue messages;
        for (;;) {
            const DWORD woke =
                win::WaitForMultipleObjects({&m_shutdownEvent, &m_requestEvent}, win::INFINITE);
            if (m_closed.load()) {
                return;
            }
            if (woke == win::WAIT_OBJECT_0) {
                if (TakeEndRequest()) {
                    return;
                }
                continue;
            }
            if (woke != win::WAIT_OBJECT_0 + 1) {
                return;
            }
            ComPtr<IThreadPoolRequest> request;
            {
                std::lock_guard<std::mutex> lk(m_queueLock);
                if (m_requests.empty()) {
                    m_requestEvent.Reset();
                } else {
                    request = std::move(m_requests.front());
                    m_requests.pop_front();
                }
            }
            if (request) {
                worker.Execute(request.detach(), workerParam, nullptr);
            }
        }
    }

private:
    std::mutex m_queueLock;
    std::deque<ComPtr<IThreadPoolRequest>> m_requests;
    bool m_taking = true;
    std::atomic<bool> m_closed{false};
    win::Event m_requestEvent{true};
    win::Event m_shutdownEvent{false};
};

CThreadPool98::CThreadPool98()
    : CThreadPoolBase(kJoinWait) {}

CThreadPool98::~CThreadPool98() = default;

std::shared_ptr<CThreadPoolBase::Shared> CThreadPool98::MakeShared() {
    return std::make_shared<Queue>();
}

} // namespace kestrix
