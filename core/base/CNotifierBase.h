#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kestrix {

// The list machinery behind CNotifier<T>. Each list has its own lock, held
// only while the list is read or changed, never while a listener runs. A
// fan-out takes it once per batch of listeners, not once per listener, so a
// fan-out over L listeners costs O(L) and many threads can fan out over one
// long list without queuing on its lock.
class CNotifierBase {
public:
    CNotifierBase() = default;
    CNotifierBase(const CNotifierBase&) = delete;
    CNotifierBase& operator=(const CNotifierBase&) = delete;
    ~CNotifierBase();

    // A fan-out does nothing while this is false.
    std::atomic<bool> enabled{true};

    bool IsEnabled() const { return enabled.load(std::memory_order_acquire); }
    void SetEnabled(bool on) { enabled.store(on, std::memory_order_release); }

private:
    // A listed listener. A node removed while batched fan-outs run is retired,
    // not freed, until every fan-out that began before its removal has ended:
    // their batches may still hold it.
    struct Node {
        void* key;
        const CNotifierEventsBase* events;
        int sequence;
        std::uint64_t retiredAt = 0;      // under the lock
        std::atomic<bool> removed{false}; // set under the lock, read by fan-outs without it
        std::atomic<bool> damaged{false}; // its marker was found gone by a fan-out
    };

protected:
    // A thread inside a listener through this list: `inside` is the listener's
    // key while its callback runs. A step-by-step fan-out is named by its
    // position variable; a batched one has none.
    struct Hold {
        std::atomic<void*> inside{nullptr};
        std::thread::id thread;
        const int* position = nullptr;
        std::uint64_t startedAt = 0; // a batched fan-out's start on the list's clock
    };

    // One batched fan-out over the list, on the calling thread.
    class FanOut {
    public:
        explicit FanOut(CNotifierBase& list);
        ~FanOut();
        FanOut(const FanOut&) = delete;
        FanOut& operator=(const FanOut&) = delete;

        // Leaves the listener handed out before and hands out the next one
        // still listed; null at the end of the list.
        void* Next();

    private:
        static constexpr std::size_t kBatch = 128;
        void Leave();
        bool Refill();

        CNotifierBase& m_list;
        Hold m_hold;
        Node* m_batch[kBatch] = {};
        std::size_t m_count = 0;
        std::size_t m_next = 0;
        int m_lastSequence = 0;
    };

    int RegisterEntry(void* key, const CNotifierEventsBase* events);
    int UnregisterEntry(void* key);
    bool NextEntry(int& position, void*& key);
    void EndFanOut(const int& position);
    bool ContainsEntry(void* key) const;

private:
    // Under the lock.
    std::vector<Node*>::iterator FindNode(void* key);
    void RemoveNode(std::vector<Node*>::iterator at);
    void EndBatchedFanOut(Node* const* batch, std::size_t count);
    void ReleaseHold(const int* position);
    // Wakes Unregister calls waiting for a hold to be left.
    void NotifyLeft();

    mutable std::mutex m_lock;
    std::condition_variable m_left;
    std::atomic<int> m_waiters{0};            // threads inside UnregisterEntry waiting for a hold
    std::vector<Node*> m_nodes;               // listed, in rising sequence (order of registration)
    std::unordered_map<void*, Node*> m_byKey; // the same nodes
    std::vector<Node*> m_retired;             // removed while batched fan-outs ran, oldest first
    int m_batchedFanOuts = 0;
    std::uint64_t m_clock = 0; // counts fan-out starts and removals
    std::vector<Hold*> m_holds;
    int m_lastSequence = 0;
};

} // namespace kestrix
