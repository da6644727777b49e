#pragma once

#include "core/pool/CThreadPoolRequest.h"

namespace kestrix {

// A work item that always runs in the creating thread's message loop, after
// the message that thread is handling now; the thread must run a loop. On a
// thread without a message queue it cannot be queued and never runs.
class CThreadPoolRequestMsg final : public CThreadPoolRequest {
public:
    // `pool` is not used; it is taken so that all items are made alike.
    CThreadPoolRequestMsg(CThreadPoolClient* client, win::WPARAM code, win::LPARAM data,
                          IThreadPool* pool = nullptr);

protected:
    ~CThreadPoolRequestMsg() override;
    bool Submit(IThreadPool* pool) override;
};

} // namespace kestrix
