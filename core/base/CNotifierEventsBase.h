#pragma once

#include <atomic>
#include <cstdint>

namespace kestrix {

// Base of every event interface: a class of virtual operations with empty
// defaults that listeners override. The marker is a debug check: a fan-out
// drops an entry whose marker is gone. It is no lifetime guarantee; that comes
// from unregistering before destruction (CNotifier::Unregister waits for
// calls in progress).
class CNotifierEventsBase {
public:
    static constexpr std::uint32_t kMarker = 0xF0F0;

    CNotifierEventsBase() = default;
    CNotifierEventsBase(const CNotifierEventsBase&) {}
    CNotifierEventsBase& operator=(const CNotifierEventsBase&) { return *this; }
    virtual ~CNotifierEventsBase() { m_marker.store(0, std::memory_order_relaxed); }

    bool HasMarker() const { return m_marker.load(std::memory_order_relaxed) == kMarker; }

protected:
    std::atomic<std::uint32_t> m_marker{kMarker};
};

} // namespace kestrix
