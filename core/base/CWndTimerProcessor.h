#pragma once

#include "platform/win/Window.h"

namespace kestrix {

class CTimerable;

// The hidden window of a CTimerable owner. It lives on the queue of the thread
// that created it; timers and messages of the owner run there.
class CWndTimerProcessor final : public win::Window {
public:
    static constexpr int kControlId = 1001;
    // wParam: timer id, lParam: period in ms; starts the timer on the window's
    // own thread.
    static constexpr win::UINT kStartTimer = 0x401;
    // Every message from here up goes to the owner's OnMessage.
    static constexpr win::UINT kFirstOwnerMessage = 0x402;

    explicit CWndTimerProcessor(CTimerable* owner)
        : m_owner(owner) {}
    ~CWndTimerProcessor() override { Destroy(); }

    int GetDlgCtrlID() const { return kControlId; }

protected:
    win::LRESULT WindowProc(win::Message& msg) override;

private:
    CTimerable* m_owner;
};

} // namespace kestrix
