#pragma once

#include "core/config/CConfigData.h"
#include "core/pool/CThreadPool.h"
#include "core/pool/CThreadPool98.h"
#include "core/pool/IThreadPoolRequest.h"
#include "platform/win/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kestrix::test {

enum class Family { NT, Win9x };

inline std::string FamilyName(Family family) {
    return family == Family::NT ? "NT" : "Win9x";
}

// Selects the Windows family for one test and restores NT afterwards.
class ScopedFamily {
public:
    explicit ScopedFamily(Family family) { GetConfigData().SetNT(family == Family::NT); }
    ~ScopedFamily() { GetConfigData().SetNT(true); }
    ScopedFamily(const ScopedFamily&) = delete;
    ScopedFamily& operator=(const ScopedFamily&) = delete;
};

// A pool that counts by a machine with two processors and reports its own
// deletion (which may happen on one of its threads).
template <class Pool> class TwoProcessorPool : public Pool {
public:
    explicit TwoProcessorPool(std::function<void()> onDeleted = {})
        : m_onDeleted(std::move(onDeleted)) {}
    ~TwoProcessorPool() override {
        if (m_onDeleted) {
            m_onDeleted();
        }
    }

protected:
    int GetProcessorCount() const override { return 2; }

private:
    std::function<void()> m_onDeleted;
};

inline std::unique_ptr<CThreadPoolBase> MakePool(Family family,
                                                 std::function<void()> onDeleted = {}) {
    if (family == Family::NT) {
        return std::make_unique<TwoProcessorPool<CThreadPool>>(std::move(onDeleted));
    }
    return std::make_unique<TwoProcessorPool<CThreadPool98>>(std::move(onDeleted));
}

// A flag that threads wait for, with generous time-outs so that a fault
// fails the test instead of hanging it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    bool Wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, limit, [&] { return m_open; });
    }
    bool IsOpen() {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Counts arrivals; Arrive waits until `n` have arrived (proving that many
// threads work at once).
class Rendezvous {
public:
    explicit Rendezvous(int n)
        : m_n(n) {}
    bool Arrive() {
        std::unique_lock<std::mutex> lk(m_mutex);
        ++m_arrived;
        m_cv.notify_all();
        return m_cv.wait_for(lk, std::chrono::seconds(20), [&] { return m_arrived >= m_n; });
    }
    // Waits until at least `count` have arrived, without arriving.
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, std::chrono::seconds(20), [&] { return m_arrived >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_n;
    int m_arrived = 0;
};

// A request that the test owns: it runs a function and counts its runs and
// releases, but is never deleted by the pool.
class ProbeRequest final : public IThreadPoolRequest {
public:
    ProbeRequest() = default;
    explicit ProbeRequest(std::function<void()> body)
        : m_body(std::move(body)) {}
    ~ProbeRequest() override = default;

    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override {
        releases.fetch_add(1);
        return 1;
    }
    HRESULT Execute() override {
        thread.store(win::GetCurrentThreadId());
        runs.fetch_add(1);
        if (m_body) {
            m_body();
        }
        return S_OK;
    }

    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    std::atomic<win::ThreadId> thread{0};

private:
    std::function<void()> m_body;
};

// Polls `condition` for up to 20 s.
inline bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace kestrix::test
