#include "core/pool/CThreadPoolWorker.h"

#include "core/base/CException.h"
#include "core/pool/IThreadPoolRequest.h"
#include "platform/com/ComPtr.h"

namespace kestrix {

void CThreadPoolWorker::Execute(IThreadPoolRequest* request, void* /*workerParam*/,
                                void* /*overlapped*/) {
    // The request's reference came with it and goes once it has run.
    const auto held = ComPtr<IThreadPoolRequest>::adopt(request);
    if (!held) {
        return;
    }
    try {
        request->Execute();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // A failing request must not end the pool thread.
    }
}

// Pool threads need no per-thread set-up here: the program's COM-style
// objects need no apartment, and windows belong to the UI thread alone.
bool CThreadPoolWorker::Initialize(void* /*workerParam*/) {
    return true;
}

void CThreadPoolWorker::Terminate(void* /*workerParam*/) {}

} // namespace kestrix
