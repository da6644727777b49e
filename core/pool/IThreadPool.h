#pragma once

#include "core/pool/IThreadPoolRequest.h"
#include "platform/com/IUnknown.h"

namespace kestrix {

// Queues work on a pool. Callable from any thread.
class IThreadPool : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{0FEED10F-DF01-4485-B1AD-219D8AC0B103}");

    // On success the pool takes over the reference the request carries and
    // runs the requests in the order they were queued. On failure (E_POINTER
    // for a null request, E_FAIL when the pool is not running) the reference
    // stays with the caller.
    virtual HRESULT QueueRequest(IThreadPoolRequest* request) = 0;
};

} // namespace kestrix
