#include "core/search/CSearchThreadPool.h"

#include "core/pool/CThreadPoolBase.h" // the holder's pool type, complete for its constructor
#include "core/pool/IThreadPool.h"
#include "core/search/CSearchRequest.h"
#include "platform/com/ComPtr.h"

namespace kestrix {

CSearchThreadPool::CSearchThreadPool(CSearchThreadPoolEvents* resultsListener) {
    if (resultsListener != nullptr) {
        Register(resultsListener);
    }
}

CSearchThreadPool::~CSearchThreadPool() {
    Destroy();
}

bool CSearchThreadPool::QueueRequest(IThreadPoolRequest* request) {
    // The request's reference is the pool's once queued, else it goes here.
    auto held = ComPtr<IThreadPoolRequest>::adopt(request);
    if (!held) {
        return false;
    }
    IThreadPool* const pool = GetPool();
    if (pool == nullptr) {
        return false;
    }
    Fire([&](CSearchThreadPoolEvents* listener) { listener->OnRequestQueued(this, request); });
    if (SUCCEEDED(pool->QueueRequest(request))) {
        (void)held.detach();
        return true;
    }
    if (CSearchRequest* search = CSearchRequest::FromRequest(request)) {
        search->Cancel();
    }
    return false;
}

} // namespace kestrix
