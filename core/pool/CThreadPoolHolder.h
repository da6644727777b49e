#pragma once

#include "core/pool/IThreadPool.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace kestrix {

class CThreadPoolBase;

// The owner of one pool: the pool of the family the configuration object
// names, made by Create and shut down by Destroy.
class CThreadPoolHolder {
public:
    // How long Destroy gives each thread to end.
    static constexpr DWORD kShutdownWait = 7000;

    CThreadPoolHolder();
    CThreadPoolHolder(const CThreadPoolHolder&) = delete;
    CThreadPoolHolder& operator=(const CThreadPoolHolder&) = delete;
    // Destroy.
    virtual ~CThreadPoolHolder();

    // Makes the pool and starts `threads` threads (0: three per processor,
    // negative n: -n per processor); nothing when a pool exists. Always true:
    // a pool that failed to start is kept and refuses all work.
    virtual bool Create(int threads);
    // Shuts the pool down (kShutdownWait per thread) and forgets it; from
    // then on GetPool answers null. Threads still busy finish on their own.
    virtual void Destroy();

    // Null before Create and after Destroy. Any thread may ask.
    IThreadPool* GetPool() const { return m_pPool.load(std::memory_order_acquire); }

    // The holder of the application pool, on which work items without a pool
    // of their own are queued. Set once during start-up, before other threads
    // queue work; it must outlive them.
    static void SetApplicationPool(CThreadPoolHolder* holder);
    static IThreadPool* GetApplicationPool();

private:
    std::mutex m_lock; // Create against Destroy
    std::unique_ptr<CThreadPoolBase> m_owned;
    std::atomic<IThreadPool*> m_pPool{nullptr};
};

} // namespace kestrix
