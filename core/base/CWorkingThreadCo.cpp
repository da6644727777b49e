#include "core/base/CWorkingThreadCo.h"

namespace kestrix {

bool CWorkingThreadCo::OnInit(win::DWORD& timeout) {
    return CWorkingThread::OnInit(timeout);
}

void CWorkingThreadCo::OnExit(win::DWORD lastResult, win::DWORD& exitCode) {
    CWorkingThread::OnExit(lastResult, exitCode);
}

} // namespace kestrix
