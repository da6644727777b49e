#pragma once

#include "platform/com/ComTypes.h"

#include <atomic>

namespace kestrix {

// The reference count of the program's COM-style objects: 1 at construction.
// Concrete classes that are freed at their last Release forward their
// IUnknown AddRef and Release here; objects that live as long as the program
// answer 1 from both instead.
class RefCount {
public:
    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;
    virtual ~RefCount() = default;

    // Answers the new count.
    ULONG AddRef() {
        return static_cast<ULONG>(m_refs.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    // Answers the new count; at 0 the object is deleted, on the calling thread.
    ULONG Release() {
        const LONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

protected:
    std::atomic<LONG> m_refs{1};
};

} // namespace kestrix
