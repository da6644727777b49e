#pragma once

namespace kestrix {

class IThreadPoolRequest;

// The per-thread worker of a pool: made on the pool thread when it starts and
// destroyed when it ends.
class CThreadPoolWorker {
public:
    CThreadPoolWorker() = default;
    CThreadPoolWorker(const CThreadPoolWorker&) = delete;
    CThreadPoolWorker& operator=(const CThreadPoolWorker&) = delete;
    virtual ~CThreadPoolWorker() = default;

    // Runs the request, then releases it, exactly once whatever the request
    // does; its failures are dropped so the thread goes on with the next one.
    virtual void Execute(IThreadPoolRequest* request, void* workerParam, void* overlapped);
    // Prepares the thread; false ends it before it takes any work.
    virtual bool Initialize(void* workerParam);
    virtual void Terminate(void* workerParam);
};

} // namespace kestrix
