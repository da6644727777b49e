#include "core/base/CNotifierBase.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace kestrix {

namespace {

// The module's one listener lock, for every list of the program. Built before
// any code of the program runs and never destroyed, so lists in static
// objects may use it at exit.
struct ListenerLock {
    std::mutex mutex;
    std::condition_variable holdReleased;
    int waiters = 0; // threads inside UnregisterEntry waiting for a hold
};

ListenerLock& Lock() {
    static ListenerLock* lock = new ListenerLock;
    return *lock;
}

} // namespace

int CNotifierBase::RegisterEntry(void* key, const CNotifierEventsBase* events) {
    std::lock_guard<std::mutex> lk(Lock().mutex);
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.key == key; });
    if (it != m_entries.end()) {
        return static_cast<int>(it - m_entries.begin());
    }
    m_entries.push_back({key, events, ++m_lastSequence});
    return static_cast<int>(m_entries.size() - 1);
}

int CNotifierBase::UnregisterEntry(void* key) {
    ListenerLock& lock = Lock();
    std::unique_lock<std::mutex> lk(lock.mutex);
    int index = -1;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.key == key; });
    if (it != m_entries.end()) {
        index = static_cast<int>(it - m_entries.begin());
        m_entries.erase(it);
    }
    const std::thread::id self = std::this_thread::get_id();
    const bool calledFromInside = std::any_of(m_holds.begin(), m_holds.end(), [&](const Hold& h) {
        return h.key == key && h.thread == self;
    });
    if (!calledFromInside) {
        // Also when it was not listed: it may have been unregistered from
        // its own callback while another thread was still inside it.
        ++lock.waiters;
        lock.holdReleased.wait(lk, [&] {
            return std::none_of(m_holds.begin(), m_holds.end(),
                                [&](const Hold& h) { return h.key == key && h.thread != self; });
        });
        --lock.waiters;
    }
    return index;
}

void CNotifierBase::ReleaseHold(const int* position) {
    const std::thread::id self = std::this_thread::get_id();
    const auto it = std::find_if(m_holds.begin(), m_holds.end(), [&](const Hold& h) {
        return h.position == position && h.thread == self;
    });
    if (it == m_holds.end()) {
        return;
    }
    m_holds.erase(it);
    if (Lock().waiters > 0) {
        Lock().holdReleased.notify_all();
    }
}

bool CNotifierBase::NextEntry(int& position, void*& key) {
    key = nullptr;
    std::lock_guard<std::mutex> lk(Lock().mutex);
    ReleaseHold(&position);
    // Entries are in rising sequence: the next one is the first past the
    // position, however the list changed since the last step.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.sequence > position; });
    while (it != m_entries.end() && !it->events->HasMarker()) {
        it = m_entries.erase(it);
    }
    if (it == m_entries.end()) {
        return false;
    }
    key = it->key;
    position = it->sequence;
    m_holds.push_back({&position, std::this_thread::get_id(), key});
    return true;
}

void CNotifierBase::EndFanOut(const int& position) {
    std::lock_guard<std::mutex> lk(Lock().mutex);
    ReleaseHold(&position);
}

bool CNotifierBase::ContainsEntry(void* key) const {
    std::lock_guard<std::mutex> lk(Lock().mutex);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.key == key; });
}

} // namespace kestrix
