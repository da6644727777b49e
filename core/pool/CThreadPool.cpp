#include "core/pool/CThreadPool.h"

#include "core/pool/CThreadPoolWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kestrix {

// The queue that stands in for the completion port. A packet carries a
// request, or (request null) asks one thread to end.
class CThreadPool::Port final : public CThreadPoolBase::Shared {
public:
    ~Port() override {
        for (IThreadPoolRequest* request : StopTaking()) {
            request->Release();
        }
    }

    bool Push(IThreadPoolRequest* request) override {
        std::lock_guard<std::mutex> lk(m_lock);
        if (!m_taking) {
            return false;
        }
        m_packets.push_back(request);
        m_ready.notify_one();
        return true;
    }

    void PostEndRequest() override {
        std::lock_guard<std::mutex> lk(m_lock);
        m_packets.push_back(nullptr);
        m_ready.notify_one();
    }

    std::vector<IThreadPoolRequest*> StopTaking() override {
        std::vector<IThreadPoolRequest*> unrun;
        std::lock_guard<std::mutex> lk(m_lock);
        m_taking = false;
        std::deque<IThreadPoolRequest*> kept;
        for (IThreadPoolRequest* packet : m_packets) {
            if (packet != nullptr) {
                unrun.push_back(packet);
            } else {
                kept.push_back(nullptr);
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
            IThreadPoolRequest* packet = nullptr;
            {
                std::unique_lock<std::mutex> lk(m_lock);
                m_ready.wait(lk, [&] { return m_closed || !m_packets.empty(); });
                if (m_closed) {
                    return; // the wait on a closed port fails
                }
                packet = m_packets.front();
                m_packets.pop_front();
            }
            if (packet == nullptr) {
                if (TakeEndRequest()) {
                    return;
                }
                continue;
            }
            worker.Execute(packet, workerParam, nullptr);
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<IThreadPoolRequest*> m_packets;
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
