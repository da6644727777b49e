#pragma once

#include "core/base/CNotifier.h"
#include "core/pool/CThreadPoolHolder.h"
#include "core/search/CSearchThreadPoolEvents.h"

namespace kestrix {

class IThreadPoolRequest;

// The pool on which the site requests of the searches run, with listeners that hear of
// every request before it is queued, so that they can join its events in time.
class CSearchThreadPool : public CThreadPoolHolder, public CNotifier<CSearchThreadPoolEvents> {
public:
    // Threads of the pool on the two Windows families.
    static constexpr int kThreadsNT = 7;
    static constexpr int kThreads9x = 4;

    // `resultsListener`: the results thread, made a listener here, once; may be null.
    explicit CSearchThreadPool(CSearchThreadPoolEvents* resultsListener = nullptr);
    ~CSearchThreadPool() override;

    // Tells every listener (OnRequestQueued, on the calling thread), then queues the
    // request. Takes over the caller's reference in every case: without a pool the
    // request is released unannounced; one the pool refuses after the announcement is
    // cancelled (it reports its start and end, having done nothing) and released. True
    // when the pool took it.
    virtual bool QueueRequest(IThreadPoolRequest* request);
};

} // namespace kestrix
