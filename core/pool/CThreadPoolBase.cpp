#include "core/pool/CThreadPoolBase.h"

#include "core/pool/CThreadPoolWorker.h"

#include <algorithm>
#include <climits>
#include <new>
#include <thread>

namespace kestrix {

// ---------------------------------------------------------------- Shared

CThreadPoolBase::Shared::~Shared() = default;

// On the pool thread.
DWORD CThreadPoolBase::Shared::Run(std::atomic<int>& start) {
    auto worker = std::make_unique<CThreadPoolWorker>();
    if (!worker->Initialize(workerParam)) {
        return 1;
    }
    int expected = kStarting;
    if (!start.compare_exchange_strong(expected, kStarted)) {
        // The pool stopped waiting for this thread and did not list it.
        return 1;
    }
    threadEvent.Set();
    Loop(*worker);
    worker->Terminate(workerParam);
    worker.reset();
    lastEnded.store(win::GetCurrentThreadId());
    threadEvent.Set();
    return 0;
}

// ---------------------------------------------------------------- the pool

CThreadPoolBase::CThreadPoolBase(DWORD joinWait)
    : m_joinWait(joinWait) {}

CThreadPoolBase::~CThreadPoolBase() {
    Shutdown(0);
}

HRESULT CThreadPoolBase::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IThreadPool::iid) {
        *ppv = static_cast<IThreadPool*>(this);
    } else if (riid == IThreadPoolConfig::iid) {
        *ppv = static_cast<IThreadPoolConfig*>(this);
    } else if (riid == IManageThreadPool::iid) {
        *ppv = static_cast<IManageThreadPool*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

std::shared_ptr<CThreadPoolBase::Shared> CThreadPoolBase::CurrentShared() const {
    std::lock_guard<std::mutex> lk(m_sharedLock);
    return m_shared;
}

HRESULT CThreadPoolBase::QueueRequest(IThreadPoolRequest* request) {
    if (request == nullptr) {
        return E_POINTER;
    }
    const std::shared_ptr<Shared> shared = CurrentShared();
    if (!shared) {
        return E_FAIL;
    }
    try {
        return shared->Push(request) ? S_OK : E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

int CThreadPoolBase::GetProcessorCount() const {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, INT_MAX));
}

int CThreadPoolBase::ThreadCountFor(int threads) const {
    if (threads > 0) {
        return threads;
    }
    const long long perProcessor = threads == 0 ? 3 : -static_cast<long long>(threads);
    return static_cast<int>(std::min<long long>(perProcessor * GetProcessorCount(), INT_MAX));
}

HRESULT CThreadPoolBase::SetSize(int threads) {
    std::lock_guard<std::mutex> lk(m_stateLock);
    return SetSizeLocked(threads);
}

HRESULT CThreadPoolBase::SetSizeLocked(int threads) {
    const std::shared_ptr<Shared> shared = CurrentShared();
    if (!shared) {
        return E_UNEXPECTED;
    }
    const int target = ThreadCountFor(threads);
    while (static_cast<int>(m_threads.size()) < target) {
        const HRESULT hr = StartThread(*shared, shared);
        if (FAILED(hr)) {
            return hr;
        }
    }
    HRESULT result = S_OK;
    const int surplus = static_cast<int>(m_threads.size()) - target;
    for (int i = 0; i < surplus; ++i) {
        bool skipped = false;
        const HRESULT hr = EndThread(*shared, m_timeout.load(), skipped);
        if (FAILED(hr)) {
            return hr;
        }
        if (skipped) {
            result = HRESULT_FROM_WIN32(win::WAIT_TIMEOUT);
        }
    }
    return result;
}

HRESULT CThreadPoolBase::StartThread(Shared& shared, const std::shared_ptr<Shared>& owner) {
    shared.threadEvent.Reset();
    auto start = std::make_shared<std::atomic<int>>(kStarting);
    // On the new thread: it co-owns the shared part and its handshake.
    win::Thread thread = win::Thread::Start([owner, start] { return owner->Run(*start); });
    if (!thread) {
        return E_OUTOFMEMORY;
    }
    if (shared.threadEvent.Wait(m_timeout.load()) != win::WAIT_OBJECT_0) {
        int expected = kStarting;
        if (start->compare_exchange_strong(expected, kAbandoned)) {
            // It ends by itself as soon as it gets this far.
            return HRESULT_FROM_WIN32(win::WAIT_TIMEOUT);
        }
        // It started just now; its announcement follows at once.
        shared.threadEvent.Wait(m_joinWait);
    }
    m_threads.push_back({thread.GetId(), thread});
    m_count.store(static_cast<int>(m_threads.size()));
    shared.AfterStart(thread);
    return S_OK;
}

HRESULT CThreadPoolBase::EndThread(Shared& shared, DWORD wait, bool& skipped) {
    skipped = false;
    shared.threadEvent.Reset();
    shared.lastEnded.store(0);
    shared.shutdownFlag.exchange(1);
    shared.PostEndRequest();
    if (shared.threadEvent.Wait(wait) != win::WAIT_OBJECT_0) {
        if (shared.shutdownFlag.exchange(0) == 1) {
            // Every thread is busy; the request left behind is ignored by the
            // thread that takes it.
            skipped = true;
            return S_OK;
        }
        // A thread took it meanwhile and is about to announce its end.
        if (shared.threadEvent.Wait(m_joinWait) != win::WAIT_OBJECT_0) {
            return E_FAIL;
        }
    }
    const win::ThreadId ended = shared.lastEnded.load();
    const auto it = std::find_if(m_threads.begin(), m_threads.end(),
                                 [&](const ThreadEntry& e) { return e.id == ended; });
    if (it == m_threads.end()) {
        skipped = true;
        return S_OK;
    }
    if (it->thread.Wait(m_joinWait) != win::WAIT_OBJECT_0) {
        return E_FAIL;
    }
    m_threads.erase(it);
    m_count.store(static_cast<int>(m_threads.size()));
    return S_OK;
}

HRESULT CThreadPoolBase::GetSize(int* threads) {
    if (threads == nullptr) {
        return E_POINTER;
    }
    *threads = m_count.load();
    return S_OK;
}

HRESULT CThreadPoolBase::SetTimeout(DWORD ms) {
    m_timeout.store(ms);
    return S_OK;
}

HRESULT CThreadPoolBase::GetTimeout(DWORD* ms) {
    if (ms == nullptr) {
        return E_POINTER;
    }
    *ms = m_timeout.load();
    return S_OK;
}

HRESULT CThreadPoolBase::Initialize(void* workerParam, int threads, DWORD stackSize,
                                    void* completion) {
    // Requests that never ran are released here, outside the lock.
    std::vector<ComPtr<IThreadPoolRequest>> unrun;
    HRESULT hr = S_OK;
    {
        std::lock_guard<std::mutex> lk(m_stateLock);
        if (CurrentShared()) {
            return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
        }
        if (completion != nullptr) {
            return E_INVALIDARG;
        }
        std::shared_ptr<Shared> shared;
        try {
            shared = MakeShared();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        shared->workerParam = workerParam;
        m_stackSize = stackSize;
        {
            std::lock_guard<std::mutex> slk(m_sharedLock);
            m_shared = std::move(shared);
        }
        hr = SetSizeLocked(threads);
        if (FAILED(hr)) {
            ShutdownLocked(m_timeout.load(), unrun);
        }
    }
    unrun.clear();
    return hr;
}

HRESULT CThreadPoolBase::Shutdown(DWORD longestWait) {
    // Requests that have not started never will: they go at once, before the
    // wait for busy threads, and outside the lock, as a request's destructor
    // may call back into the pool.
    if (const std::shared_ptr<Shared> shared = CurrentShared()) {
        shared->StopTaking().clear();
    }
    std::vector<ComPtr<IThreadPoolRequest>> unrun;
    HRESULT hr = S_OK;
    {
        std::lock_guard<std::mutex> lk(m_stateLock);
        hr = ShutdownLocked(longestWait, unrun);
    }
    unrun.clear();
    return hr;
}

HRESULT CThreadPoolBase::ShutdownLocked(DWORD longestWait,
                                        std::vector<ComPtr<IThreadPoolRequest>>& unrun) {
    const std::shared_ptr<Shared> shared = CurrentShared();
    if (!shared) {
        return S_OK;
    }
    const DWORD wait = longestWait == 0 ? m_timeout.load() : longestWait;
    // The threads' end requests are then the next thing each idle thread takes.
    unrun = shared->StopTaking();
    HRESULT hr = S_OK;
    const std::size_t asks = m_threads.size();
    for (std::size_t i = 0; i < asks && !m_threads.empty(); ++i) {
        bool skipped = false;
        hr = EndThread(*shared, wait, skipped);
        if (FAILED(hr)) {
            break;
        }
    }
    // Threads still listed are busy: they are left to finish their request
    // on the shared part they co-own, and Close ends their loops after it.
    shared->Close();
    m_threads.clear();
    m_count.store(0);
    std::lock_guard<std::mutex> slk(m_sharedLock);
    m_retired = m_shared;
    m_shared.reset();
    return hr;
}

void CThreadPoolBase::Dispose(std::unique_ptr<CThreadPoolBase> pool) {
    if (!pool) {
        return;
    }
    pool->Shutdown(0);
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard<std::mutex> lk(pool->m_sharedLock);
        shared = pool->m_retired.lock();
    }
    if (!shared) {
        return; // no thread holds the pool's state: deleted here
    }
    // Deleted with the shared part, by whichever thread lets go of it last
    // (possibly this one, on return).
    shared->m_parked = std::move(pool);
}

} // namespace kestrix
