#pragma once

#include "core/pool/CThreadPoolBase.h"

namespace kestrix {

// The pool of the NT family. Its threads take requests and end requests from
// one first-in first-out queue (in place of a completion port): an
// end request ends the thread that takes it only while an end is asked for,
// and is ignored otherwise. A thread that announced its end is waited for up
// to 60 s.
class CThreadPool : public CThreadPoolBase {
public:
    static constexpr DWORD kJoinWait = 60000;

    CThreadPool();
    ~CThreadPool() override;

protected:
    std::shared_ptr<Shared> MakeShared() override;

private:
    class Port;
};

} // namespace kestrix
