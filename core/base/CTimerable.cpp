#include "core/base/CTimerable.h"

#include "core/base/CException.h"
#include "platform/win/MessageQueue.h"

namespace kestrix {

CTimerable::~CTimerable() {
    DestroyTimerWindow();
}

void CTimerable::OnTimer(win::UINT_PTR /*id*/) {}

void CTimerable::OnMessage(const win::Message* /*msg*/) {}

win::HWND CTimerable::CreateTimerWindow() {
    std::lock_guard<std::mutex> lk(m_windowLock);
    if (m_wndTimer.GetHandle() == 0) {
        m_wndTimer.Create();
    }
    return m_wndTimer.GetHandle();
}

bool CTimerable::SetTimer(win::UINT id, win::UINT periodMs) {
    const win::HWND hwnd = CreateTimerWindow();
    return hwnd != 0 && win::PostMessage(hwnd, CWndTimerProcessor::kStartTimer, id,
                                         static_cast<win::LPARAM>(periodMs));
}

void CTimerable::DestroyTimerWindow() {
    // Not under m_windowLock: Destroy waits for a running OnTimer, which may
    // itself re-arm a timer through SetTimer.
    m_wndTimer.Destroy();
}

win::LRESULT CWndTimerProcessor::WindowProc(win::Message& msg) {
    try {
        if (msg.message == win::WM_TIMER) {
            m_owner->OnTimer(msg.wParam);
        } else if (msg.message == kStartTimer) {
            win::SetTimer(GetHandle(), msg.wParam, static_cast<win::UINT>(msg.lParam));
        } else if (msg.message >= kFirstOwnerMessage) {
            m_owner->OnMessage(&msg);
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // A failing owner must not take the thread's loop down.
    }
    return 0;
}

} // namespace kestrix
