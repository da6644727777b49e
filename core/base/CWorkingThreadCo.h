#pragma once

#include "core/base/CWorkingThread.h"

namespace kestrix {

// A worker thread prepared for the program's COM-style objects. They need no
// per-thread set-up here, so it behaves as CWorkingThread.
class CWorkingThreadCo : public CWorkingThread {
public:
    bool OnInit(win::DWORD& timeout) override;
    void OnExit(win::DWORD lastResult, win::DWORD& exitCode) override;
};

} // namespace kestrix
