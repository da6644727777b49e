#include "core/pool/CThreadPool.h"

#include "core/pool/CThreadPoolWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace kestrix {

// The queue that stands in for the completion port. A packet carries a
// request, or (request null) asks one thread to end.
class CThreadPool::Port final : public CThreadPoolBase::Shared {
public:
    // Requests still queued go while the port is whole.
    ~Port() override { StopTaking().clear(); }

    bool Push(IThreadPoolRequest* request) override {
        std::lock_guard<std::mutex> lk(m_lock);
        if (!m_taking) {
            return false;
        }
        m_packets.emplace_back(); // may throw: the reference stays with the caller
        m_packets.back().attach(request);
        m_ready.notify_one();
        return true;
    }

    void PostEndRequest() override {
        std::lock_guard<std::mutex> lk(m_lock);
        m_packets.emplace_back();
        m_ready.notify_one();
    }

    std::vector<ComPtr<IThreadPoolRequest>> StopTaking() override {
        std::vector<ComPtr<IThreadPoolRequest>> unrun;
        std::lock_guard<std::mutex> lk(m_lock);
        m_taking = false;
        std::deque<ComPtr<IThreadPoolRequest>> kept;
        for (ComPtr<IThreadPoolRequest>& packet : m_packets) {
            if (packet) {
                unrun.push_back(std::move(packet));
            } else {
                kept.emplace_back();
            }
        }
        m_packets.swap(kept);
        return unrun;
    }

    void Close() override {
        std::lock_guard<std::mutex> lk(m_lock);
        m_closed = true;
        m_ready.notify_all();
    }

protected:
    // On the pool thread.
    void Loop(CThreadPoolWorker& worker) override {
        for (;;) {
            ComPtr<IThreadPoolRequest> packet;
            {
                std::unique_lock<std::mutex> lk(m_lock);
                m_ready.wait(lk, [&] { return m_closed || !m_packets.empty(); });
                if (m_closed) {
                    return; // the wait on a closed port fails
                }
                packet = std::move(m_packets.front());
                m_packets.pop_front();
            }
            if (!packet) {
                if (TakeEndRequest()) {
                    return;
                }
                continue;
            }
            worker.Execute(packet.detach(), workerParam, nullptr);
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<ComPtr<IThreadPoolRequest>> m_packets; // a null packet ends one thread
    bool m_taking = true;
    bool m_closed = false;
};

CThreadPool::CThreadPool()
    : CThreadPoolBase(kJoinWait) {}

CThreadPool::~CThreadPool() = default;

std::shared_ptr<CThreadPoolBase::Shared> CThreadPool::MakeShared() {
    return std::make_shared<Port>();
}

} // namespace kestrix
