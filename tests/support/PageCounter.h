#pragma once

#include "core/results/CResultsProcessorEvents.h"

#include <atomic>
#include <string>

namespace kestrix::test {

// Counts the pages the results thread announces (on the results thread).
class PageCounter : public CResultsProcessorEvents {
public:
    void OnResultsPageWritten(CResultsProcessor* /*processor*/,
                              const std::string& /*path*/) override {
        ++pages;
    }
    std::atomic<int> pages{0};
};

} // namespace kestrix::test
