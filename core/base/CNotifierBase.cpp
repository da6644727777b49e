#include "core/base/CNotifierBase.h"

#include <algorithm>

namespace kestrix {

// How a batched fan-out and Unregister meet without the lock: the fan-out
// publishes the listener it is about to enter (Hold::inside) and then reads
// whether it was removed; Unregister marks it removed and then reads the
// holds. Both sides use sequentially consistent operations, so at least one
// of them sees the other: either the fan-out skips the listener or Unregister
// waits for it to be left.

CNotifierBase::~CNotifierBase() {
    for (Node* node : m_nodes) {
        delete node;
    }
    for (Node* node : m_retired) {
        delete node;
    }
}

std::vector<CNotifierBase::Node*>::iterator CNotifierBase::FindNode(void* key) {
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end()) {
        return m_nodes.end();
    }
    return std::lower_bound(m_nodes.begin(), m_nodes.end(), found->second->sequence,
                            [](const Node* n, int sequence) { return n->sequence < sequence; });
}

int CNotifierBase::RegisterEntry(void* key, const CNotifierEventsBase* events) {
    std::lock_guard<std::mutex> lk(m_lock);
    const auto it = FindNode(key);
    if (it != m_nodes.end()) {
        return static_cast<int>(it - m_nodes.begin());
    }
    auto* node = new Node{key, events, ++m_lastSequence};
    m_nodes.push_back(node);
    m_byKey.emplace(key, node);
    return static_cast<int>(m_nodes.size() - 1);
}

void CNotifierBase::RemoveNode(std::vector<Node*>::iterator at) {
    Node* node = *at;
    m_nodes.erase(at);
    m_byKey.erase(node->key);
    node->removed.store(true, std::memory_order_seq_cst);
    if (m_batchedFanOuts > 0) {
        node->retiredAt = ++m_clock;
        m_retired.push_back(node);
    } else {
        delete node;
    }
}

int CNotifierBase::UnregisterEntry(void* key) {
    std::unique_lock<std::mutex> lk(m_lock);
    int index = -1;
    const auto it = FindNode(key);
    if (it != m_nodes.end()) {
        index = static_cast<int>(it - m_nodes.begin());
        RemoveNode(it);
    }
    const std::thread::id self = std::this_thread::get_id();
    const auto insideFrom = [&](bool own) {
        return std::any_of(m_holds.begin(), m_holds.end(), [&](const Hold* h) {
            return (h->thread == self) == own && h->inside.load(std::memory_order_seq_cst) == key;
        });
    };
    if (!insideFrom(true)) {
        // Also when it was not listed: it may have been unregistered from
        // its own callback while another thread was still inside it.
        m_waiters.fetch_add(1, std::memory_order_seq_cst);
        m_left.wait(lk, [&] { return !insideFrom(false); });
        m_waiters.fetch_sub(1, std::memory_order_seq_cst);
    }
    return index;
}

void CNotifierBase::NotifyLeft() {
    if (m_waiters.load(std::memory_order_seq_cst) > 0) {
        m_left.notify_all();
    }
}

void CNotifierBase::ReleaseHold(const int* position) {
    const std::thread::id self = std::this_thread::get_id();
    const auto it = std::find_if(m_holds.begin(), m_holds.end(), [&](const Hold* h) {
        return h->position == position && h->thread == self;
    });
    if (it == m_holds.end()) {
        return;
    }
    delete *it;
    m_holds.erase(it);
    NotifyLeft();
}

bool CNotifierBase::NextEntry(int& position, void*& key) {
    key = nullptr;
    std::lock_guard<std::mutex> lk(m_lock);
    ReleaseHold(&position);
    // Nodes are in rising sequence: the next one is the first past the
    // position, however the list changed since the last step.
    auto it = std::upper_bound(m_nodes.begin(), m_nodes.end(), position,
                               [](int sequence, const Node* n) { return sequence < n->sequence; });
    while (it != m_nodes.end() && !(*it)->events->HasMarker()) {
        const auto index = it - m_nodes.begin();
        RemoveNode(it);
        it = m_nodes.begin() + index;
    }
    if (it == m_nodes.end()) {
        return false;
    }
    key = (*it)->key;
    position = (*it)->sequence;
    auto* hold = new Hold;
    hold->inside.store(key, std::memory_order_seq_cst);
    hold->thread = std::this_thread::get_id();
    hold->position = &position;
    m_holds.push_back(hold);
    return true;
}

void CNotifierBase::EndFanOut(const int& position) {
    std::lock_guard<std::mutex> lk(m_lock);
    ReleaseHold(&position);
}

bool CNotifierBase::ContainsEntry(void* key) const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_byKey.count(key) != 0;
}

// --- Batched fan-out ---

void CNotifierBase::EndBatchedFanOut(Node* const* batch, std::size_t count) {
    // Entries whose marker a fan-out found gone are dropped here, under the lock.
    for (std::size_t i = 0; i < count; ++i) {
        Node* node = batch[i];
        if (node->damaged.load(std::memory_order_relaxed) &&
            !node->removed.load(std::memory_order_relaxed)) {
            RemoveNode(FindNode(node->key));
        }
    }
}

CNotifierBase::FanOut::FanOut(CNotifierBase& list)
    : m_list(list) {
    m_hold.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lk(m_list.m_lock);
    m_list.m_holds.push_back(&m_hold);
    ++m_list.m_batchedFanOuts;
    m_hold.startedAt = ++m_list.m_clock;
}

CNotifierBase::FanOut::~FanOut() {
    Leave();
    std::lock_guard<std::mutex> lk(m_list.m_lock);
    m_list.EndBatchedFanOut(m_batch, m_count);
    const auto it = std::find(m_list.m_holds.begin(), m_list.m_holds.end(), &m_hold);
    if (it != m_list.m_holds.end()) {
        m_list.m_holds.erase(it);
    }
    --m_list.m_batchedFanOuts;
    // Nodes retired before the oldest fan-out still running began are in no batch.
    std::uint64_t oldest = UINT64_MAX;
    for (const Hold* hold : m_list.m_holds) {
        if (hold->startedAt != 0) {
            oldest = std::min(oldest, hold->startedAt);
        }
    }
    std::vector<Node*>& retired = m_list.m_retired;
    std::size_t freed = 0;
    while (freed < retired.size() && retired[freed]->retiredAt < oldest) {
        delete retired[freed++];
    }
    retired.erase(retired.begin(), retired.begin() + static_cast<std::ptrdiff_t>(freed));
}

void CNotifierBase::FanOut::Leave() {
    if (m_hold.inside.load(std::memory_order_relaxed) == nullptr) {
        return;
    }
    m_hold.inside.store(nullptr, std::memory_order_seq_cst);
    if (m_list.m_waiters.load(std::memory_order_seq_cst) > 0) {
        // Taking the lock orders this wake-up after the waiter's check.
        std::lock_guard<std::mutex> lk(m_list.m_lock);
        m_list.m_left.notify_all();
    }
}

bool CNotifierBase::FanOut::Refill() {
    std::lock_guard<std::mutex> lk(m_list.m_lock);
    m_list.EndBatchedFanOut(m_batch, m_count);
    m_count = 0;
    m_next = 0;
    const std::vector<Node*>& nodes = m_list.m_nodes;
    auto it = std::upper_bound(nodes.begin(), nodes.end(), m_lastSequence,
                               [](int sequence, const Node* n) { return sequence < n->sequence; });
    for (; it != nodes.end() && m_count < kBatch; ++it) {
        m_batch[m_count++] = *it;
    }
    if (m_count == 0) {
        return false;
    }
    m_lastSequence = m_batch[m_count - 1]->sequence;
    return true;
}

void* CNotifierBase::FanOut::Next() {
    Leave();
    for (;;) {
        if (m_next == m_count && !Refill()) {
            return nullptr;
        }
        Node* node = m_batch[m_next++];
        m_hold.inside.store(node->key, std::memory_order_seq_cst);
        if (node->removed.load(std::memory_order_seq_cst)) {
            Leave();
            continue;
        }
        if (!node->events->HasMarker()) {
            node->damaged.store(true, std::memory_order_relaxed);
            Leave();
            continue;
        }
        return node->key;
    }
}

} // namespace kestrix
