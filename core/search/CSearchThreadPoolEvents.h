#pragma once

#include "core/base/CNotifierEventsBase.h"

namespace kestrix {

class CSearchThreadPool;
class IThreadPoolRequest;

// Events of the search pool, fired on the thread that queues the request; the
// pool is the first argument.
class CSearchThreadPoolEvents : public CNotifierEventsBase {
public:
    virtual void OnRequestQueued(CSearchThreadPool* /*pool*/, IThreadPoolRequest* /*request*/) {}
};

} // namespace kestrix
