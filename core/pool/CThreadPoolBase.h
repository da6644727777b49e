#pragma once

#include "core/pool/IManageThreadPool.h"
#include "core/pool/IThreadPool.h"
#include "core/pool/IThreadPoolConfig.h"
#include "platform/com/ComPtr.h"
#include "platform/win/Event.h"
#include "platform/win/Thread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrix {

class CThreadPoolWorker;

// What the two pool kinds share: the thread list, the start and end
// handshakes, sizing, and a shutdown that never ends a thread by force.
//
// The pool's threads never touch the pool object. They share a Shared part
// (the request queue, the events, the shutdown flag) and co-own it, so a
// thread left running by Shutdown finishes its request on state that is
// still there, then ends.
//
// AddRef and Release answer 1 and change nothing: a pool is deleted by its
// owner, through Dispose once it may have left threads running.
class CThreadPoolBase : public IThreadPool, public IThreadPoolConfig, public IManageThreadPool {
public:
    static constexpr DWORD kDefaultTimeout = 1000;

    CThreadPoolBase(const CThreadPoolBase&) = delete;
    CThreadPoolBase& operator=(const CThreadPoolBase&) = delete;
    // Shuts the pool down when it still runs.
    ~CThreadPoolBase() override;

    // IUnknown, for all three interface parts.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT QueueRequest(IThreadPoolRequest* request) override;

    HRESULT SetSize(int threads) override;
    HRESULT GetSize(int* threads) override;
    HRESULT SetTimeout(DWORD ms) override;
    HRESULT GetTimeout(DWORD* ms) override;

    HRESULT Initialize(void* workerParam, int threads, DWORD stackSize, void* completion) override;
    HRESULT Shutdown(DWORD longestWait) override;

    // Deletes a pool after Shutdown: at once, or, while a thread that Shutdown
    // left running still works (and may still call the pool), when the last
    // such thread ends.
    static void Dispose(std::unique_ptr<CThreadPoolBase> pool);

protected:
    // The part of a pool that its threads co-own.
    class Shared {
    public:
        Shared() = default;
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        virtual ~Shared();

        // Appends a request, taking over its reference; false (the reference left
        // with the caller) once the pool no longer takes any.
        virtual bool Push(IThreadPoolRequest* request) = 0;
        // Hands one thread the end request (the shutdown flag is set already).
        virtual void PostEndRequest() = 0;
        // Takes no more requests; answers the queued ones, which never run.
        virtual std::vector<ComPtr<IThreadPoolRequest>> StopTaking() = 0;
        // Ends every loop: idle threads at once, busy ones after their request.
        virtual void Close() = 0;
        // After a thread has announced its start, on the pool's thread.
        virtual void AfterStart(const win::Thread& /*thread*/) {}

        // The worker procedure of one pool thread. `start` is the start
        // handshake: the thread flips it from kStarting to kStarted, or ends
        // at once when the pool has given up on it (kAbandoned).
        DWORD Run(std::atomic<int>& start);

        // Exactly one thread takes each end request.
        bool TakeEndRequest() { return shutdownFlag.exchange(0) == 1; }

        std::atomic<LONG> shutdownFlag{0};
        win::Event threadEvent{false}; // automatic reset: one announcement each
        std::atomic<win::ThreadId> lastEnded{0};
        void* workerParam = nullptr;

    protected:
        // Serves requests until an end request is taken or the pool closes.
        virtual void Loop(CThreadPoolWorker& worker) = 0;

    private:
        friend class CThreadPoolBase;
        // A disposed pool that waits here for its last thread to let go.
        std::unique_ptr<CThreadPoolBase> m_parked;
    };

    static constexpr int kStarting = 0;
    static constexpr int kStarted = 1;
    static constexpr int kAbandoned = 2;

    // `joinWait`: how long a thread that announced its end is waited for.
    explicit CThreadPoolBase(DWORD joinWait);

    // A fresh shared part for one run of the pool (Initialize to Shutdown).
    virtual std::shared_ptr<Shared> MakeShared() = 0;
    // The processors that sizes are counted by.
    virtual int GetProcessorCount() const;

private:
    struct ThreadEntry {
        win::ThreadId id = 0;
        win::Thread thread;
    };

    std::shared_ptr<Shared> CurrentShared() const;
    int ThreadCountFor(int threads) const;
    HRESULT SetSizeLocked(int threads);
    HRESULT StartThread(Shared& shared, const std::shared_ptr<Shared>& owner);
    // S_OK when a thread ended or none took the request (`skipped`).
    HRESULT EndThread(Shared& shared, DWORD wait, bool& skipped);
    HRESULT ShutdownLocked(DWORD longestWait, std::vector<ComPtr<IThreadPoolRequest>>& unrun);

    std::vector<ThreadEntry> m_threads;
    std::atomic<int> m_count{0};
    std::mutex m_stateLock; // starts, ends and shutdown, one at a time
    DWORD m_stackSize = 0;  // kept; threads get the platform's default
    std::atomic<DWORD> m_timeout{kDefaultTimeout};
    const DWORD m_joinWait;

    mutable std::mutex m_sharedLock; // guards the two pointers below only
    std::shared_ptr<Shared> m_shared;
    std::weak_ptr<Shared> m_retired; // the last run's part, while threads hold it
};

} // namespace kestrix
