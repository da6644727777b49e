#pragma once

#include "core/pool/CThreadPoolBase.h"

namespace kestrix {

// The pool of the 9x family: a first-in first-out request queue under its own
// lock, a request event (manual reset, set while requests may be queued) and
// a shutdown event (automatic reset, one end request per set). Each thread
// owns a message queue, made once it has announced its start; the pool posts
// WM_USER to the new thread until that queue takes it. A thread that
// announced its end is waited for up to 6 s.
class CThreadPool98 : public CThreadPoolBase {
public:
    static constexpr DWORD kJoinWait = 6000;
    static constexpr DWORD kPostRetryMs = 20;

    CThreadPool98();
    ~CThreadPool98() override;

protected:
    std::shared_ptr<Shared> MakeShared() override;

private:
    class Queue;
};

} // namespace kestrix
