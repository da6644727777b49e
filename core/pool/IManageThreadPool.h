#pragma once

#include "platform/com/IUnknown.h"

namespace kestrix {

// Starting and stopping a pool.
class IManageThreadPool : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{CA82C797-2AB9-410C-B824-64F092B6A4EA}");

    // Starts `threads` threads (counted as IThreadPoolConfig::SetSize counts)
    // that hand `workerParam` to their workers. `stackSize` 0 is the
    // platform's default. There are no completion ports to share here:
    // `completion` must be null (E_INVALIDARG otherwise). An initialised pool
    // answers HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED) and changes
    // nothing; any other failure undoes the start and is returned.
    virtual HRESULT Initialize(void* workerParam, int threads, DWORD stackSize,
                               void* completion) = 0;
    // Releases the requests still queued without running them and asks every
    // thread to end, giving each `longestWait` ms (0: the time-out) to
    // announce it. A thread that does not is never killed: it is left to
    // finish its request and then ends. A second shutdown does nothing.
    virtual HRESULT Shutdown(DWORD longestWait) = 0;
};

} // namespace kestrix
