#include "core/search/CSearchThreadPool.h"

#include "core/pool/CThreadPoolBase.h" // the holder's pool type, complete for its constructor
#include "core/pool/IThreadPool.h"
#include "core/search/CSearchRequest.h"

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
    if (request == nullptr) {
        return false;
    }
    IThreadPool* const pool = GetPool();
    if (pool == nullptr) {
        request->Release();
        return false;
    }
    Fire([&](CSearchThreadPoolEvents* listener) { listener->OnRequestQueued(this, request); });
    if (SUCCEEDED(pool->QueueRequest(request))) {
        return true;
    }
    if (CSearchRequest* search = CSearchRequest::FromRequest(request)) {
        search->Cancel();
    }
    request->Release();
    return false;
}

} // namespace kestrix
