#pragma once

#include "core/pool/CThreadPoolRequest.h"

namespace kestrix {

// A work item for work that touches what the creating thread owns: on the NT
// family it runs on a pool thread like CThreadPoolRequest, on the 9x family
// in the creating thread's message loop (which that thread must run).
class CThreadPoolRequestUI final : public CThreadPoolRequest {
public:
    CThreadPoolRequestUI(CThreadPoolClient* client, win::WPARAM code, win::LPARAM data,
                         IThreadPool* pool = nullptr);

protected:
    ~CThreadPoolRequestUI() override;
    bool Submit(IThreadPool* pool) override;
};

} // namespace kestrix
