#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kestrix {

// The list machinery behind CNotifier<T>, shared by every list of the module
// under one listener lock. The lock is held only while a list is read or
// changed, never while a listener runs.
class CNotifierBase {
public:
    CNotifierBase() = default;
    CNotifierBase(const CNotifierBase&) = delete;
    CNotifierBase& operator=(const CNotifierBase&) = delete;
    ~CNotifierBase() = default;

    // A fan-out does nothing while this is false.
    std::atomic<bool> enabled{true};

    bool IsEnabled() const { return enabled.load(std::memory_order_acquire); }
    void SetEnabled(bool on) { enabled.store(on, std::memory_order_release); }

protected:
    int RegisterEntry(void* key, const CNotifierEventsBase* events);
    int UnregisterEntry(void* key);
    bool NextEntry(int& position, void*& key);
    void EndFanOut(const int& position);
    bool ContainsEntry(void* key) const;

private:
    struct Entry {
        void* key;
        const CNotifierEventsBase* events;
        int sequence;
    };
    // A listener handed out to a fan-out and not yet left: the fan-out is
    // named by its position variable and its thread.
    struct Hold {
        const int* position;
        std::thread::id thread;
        void* key;
    };
    void ReleaseHold(const int* position);

    std::vector<Entry> m_entries; // in order of registration
    std::vector<Hold> m_holds;
    int m_lastSequence = 0;
};

} // namespace kestrix
