#include "core/base/CWorkingThread.h"

#include "platform/win/MessageQueue.h"

namespace kestrix {

CWorkingThread::CWorkingThread()
    : evStop("evStop", true, false)
    , evDoIt("evDoIt", false, false) {}

CWorkingThread::~CWorkingThread() {
    CWorkingThread::Stop();
}

template <class F> bool CWorkingThread::Step(Control& control, F&& step) {
    std::lock_guard<std::mutex> lk(control.step);
    if (control.abandoned.load(std::memory_order_acquire)) {
        return false;
    }
    step();
    return true;
}

std::shared_ptr<CWorkingThread::Control>& CWorkingThread::ThreadControl() {
    thread_local std::shared_ptr<Control> control;
    return control;
}

win::DWORD CWorkingThread::Run() {
    // The thread's own copy: m_control belongs to whoever calls Start next.
    const std::shared_ptr<Control> control =
        ThreadControl() ? ThreadControl() : std::make_shared<Control>();
    win::DWORD timeout = 0;
    win::DWORD result = win::WAIT_TIMEOUT;
    bool go = false;
    if (!Step(*control, [&] {
            timeout = m_timeout.load();
            go = OnInit(timeout);
        })) {
        return result;
    }
    while (go) {
        bool waited = false;
        if (!Step(*control, [&] {
                GetTimeout(timeout);
                waited = Wait(result, timeout);
                AfterWait(timeout);
            })) {
            return result;
        }
        if (!waited) {
            break;
        }
        if (!Step(*control, [&] { go = Dispatch(result, timeout); })) {
            return result;
        }
    }
    Step(*control, [&] {
        win::DWORD code = 0;
        OnExit(result, code);
        control->exitCode = code;
    });
    return result;
}

bool CWorkingThread::OnTimeout(win::DWORD& /*timeout*/) {
    return true;
}

bool CWorkingThread::OnSignaled(CEventEx* /*event*/) {
    return true;
}

bool CWorkingThread::OnDoIt() {
    return true;
}

bool CWorkingThread::DoIt() {
    evDoIt.Reset();
    evDoIt.Set();
    return true;
}

bool CWorkingThread::OnInit(win::DWORD& /*timeout*/) {
    return true;
}

bool CWorkingThread::Wait(win::DWORD& result, win::DWORD timeout) {
    result = win::WaitForMultipleObjects({&evStop, &evDoIt}, timeout);
    switch (result) {
    case win::WAIT_OBJECT_0:
        return OnSignaled(&evStop);
    case win::WAIT_OBJECT_0 + 1:
        return OnSignaled(&evDoIt);
    case win::WAIT_TIMEOUT:
        return true;
    default:
        // A failed wait would fail again at once: end instead of spinning.
        return false;
    }
}

bool CWorkingThread::Dispatch(win::DWORD result, win::DWORD& timeout) {
    switch (result) {
    case win::WAIT_OBJECT_0:
        return false;
    case win::WAIT_OBJECT_0 + 1:
        return OnDoIt();
    case win::WAIT_TIMEOUT:
        return OnTimeout(timeout);
    default:
        return true;
    }
}

void CWorkingThread::OnExit(win::DWORD /*lastResult*/, win::DWORD& exitCode) {
    exitCode = 0;
}

void CWorkingThread::GetTimeout(win::DWORD& timeout) {
    timeout = m_timeout.load();
}

void CWorkingThread::AfterWait(win::DWORD /*timeout*/) {}

bool CWorkingThread::Start() {
    evStop.Reset();
    std::lock_guard<std::mutex> lk(m_threadLock);
    if (m_thread && m_thread.IsRunning()) {
        return true;
    }
    // A thread that has ended on its own is gone; start a fresh one.
    m_thread.Reset();
    m_control = std::make_shared<Control>();
    const std::shared_ptr<Control> control = m_control;
    m_thread = win::Thread::Start([this, control]() -> win::DWORD {
        {
            std::lock_guard<std::mutex> step(control->step);
            if (control->abandoned.load(std::memory_order_acquire)) {
                return 0;
            }
        }
        ThreadControl() = control;
        Run();
        ThreadControl().reset();
        return control->exitCode;
    });
    if (!m_thread) {
        return false;
    }
    win::PostThreadMessage(m_thread.GetId(), win::WM_USER);
    return true;
}

bool CWorkingThread::Stop() {
    std::lock_guard<std::mutex> lk(m_threadLock);
    if (!m_thread) {
        return true;
    }
    evStop.Reset();
    evStop.Set();
    if (m_thread.GetId() == win::GetCurrentThreadId()) {
        return true; // the loop ends at its next wait
    }
    if (m_thread.Wait(kStopWaitMs) != win::WAIT_OBJECT_0) {
        // Not ended in time: it is left to finish. Between steps it sees the
        // flag at once; inside a step it sees it when that step returns.
        m_control->abandoned.store(true, std::memory_order_release);
    }
    m_thread.Reset();
    return true;
}

win::DWORD CWorkingThread::SetTimeout(win::DWORD ms) {
    return m_timeout.exchange(ms);
}

bool CWorkingThread::IsRunning() const {
    std::lock_guard<std::mutex> lk(m_threadLock);
    return m_thread && m_thread.IsRunning();
}

win::ThreadId CWorkingThread::GetThreadId() const {
    std::lock_guard<std::mutex> lk(m_threadLock);
    return m_thread.GetId();
}

} // namespace kestrix
