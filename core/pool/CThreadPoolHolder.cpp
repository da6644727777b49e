#include "core/pool/CThreadPoolHolder.h"

#include "core/base/CException.h"
#include "core/config/CConfigData.h"
#include "core/pool/CThreadPool.h"
#include "core/pool/CThreadPool98.h"

namespace kestrix {

namespace {
std::atomic<CThreadPoolHolder*> g_applicationPool{nullptr};
}

// Out of line: the owned pool's type is complete only here.
CThreadPoolHolder::CThreadPoolHolder() = default;

CThreadPoolHolder::~CThreadPoolHolder() {
    CThreadPoolHolder::Destroy();
}

bool CThreadPoolHolder::Create(int threads) {
    std::lock_guard<std::mutex> lk(m_lock);
    if (m_owned) {
        return true;
    }
    std::unique_ptr<CThreadPoolBase> pool;
    if (GetConfigData().IsNT()) {
        pool = std::make_unique<CThreadPool>();
    } else {
        pool = std::make_unique<CThreadPool98>();
    }
    pool->Initialize(nullptr, threads, 0, nullptr);
    m_pPool.store(pool.get(), std::memory_order_release);
    m_owned = std::move(pool);
    return true;
}

void CThreadPoolHolder::Destroy() {
    std::unique_ptr<CThreadPoolBase> pool;
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_pPool.store(nullptr, std::memory_order_release);
        pool = std::move(m_owned);
    }
    if (!pool) {
        return;
    }
    try {
        pool->Shutdown(kShutdownWait);
        CThreadPoolBase::Dispose(std::move(pool));
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // Shutting down must not fail the owner's own shut-down.
    }
}

void CThreadPoolHolder::SetApplicationPool(CThreadPoolHolder* holder) {
    g_applicationPool.store(holder, std::memory_order_release);
}

IThreadPool* CThreadPoolHolder::GetApplicationPool() {
    CThreadPoolHolder* holder = g_applicationPool.load(std::memory_order_acquire);
    return holder != nullptr ? holder->GetPool() : nullptr;
}

} // namespace kestrix
