/*
 * Checks the thread pool itself in both Windows families: sizing, queue order, failing requests,
 * time-outs, shutdown and deletion. Each test starts with a pool that is not yet initialized and
 * picks its own size. Requests are probes owned by the test, which count their runs and releases;
 * a release marks the point where the pool is done with a probe. Gates and rendezvous hold pool
 * threads in known places, so that the outcome does not rest on lucky timing.
 */
#include "PoolTestSupport.h"
#include "core/base/CKestrixException.h"
#include "core/pool/CThreadPoolBase.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

class ThreadPoolTest : public ::testing::TestWithParam<Family> {
protected:
    void SetUp() override { pool = MakePool(GetParam()); }
    void TearDown() override {
        // Tests that hand the pool to Dispose leave this pointer null, and there is then nothing
        // left to shut down.
        if (pool) {
            pool->Shutdown(0);
        }
    }

    int Size() {
        // Starts at a value that is no valid size, so a call that succeeds without writing a
        // result is noticed.
        int n = -1;
        EXPECT_EQ(pool->GetSize(&n), S_OK);
        return n;
    }

    // Queues `n` requests that all wait for each other: they finish only when
    // `n` threads serve them at the same time. Answers the threads they ran on.
    std::set<win::ThreadId> RunTogether(int n) {
        Rendezvous all(n);
        std::atomic<int> met{0};
        std::vector<std::unique_ptr<ProbeRequest>> probes;
        for (int i = 0; i < n; ++i) {
            probes.push_back(std::make_unique<ProbeRequest>([&] {
                if (all.Arrive()) {
                    met.fetch_add(1);
                }
            }));
            EXPECT_EQ(pool->QueueRequest(probes.back().get()), S_OK);
        }
        // The probes refer to the local rendezvous and counter, so all of them must be released
        // before this method returns. Polling for exactly 1 also means that a probe released twice
        // is not accepted.
        EXPECT_TRUE(Eventually([&] {
            for (const auto& p : probes) {
                if (p->releases.load() != 1) {
                    return false;
                }
            }
            return true;
        }));
        // Arrive answers false when its own wait times out, so this count shows that all n
        // requests really were running together.
        EXPECT_EQ(met.load(), n);
        std::set<win::ThreadId> threads;
        for (const auto& p : probes) {
            threads.insert(p->thread.load());
        }
        return threads;
    }

    std::unique_ptr<CThreadPoolBase> pool;
};

INSTANTIATE_TEST_SUITE_P(Families, ThreadPoolTest, ::testing::Values(Family::NT, Family::Win9x),
                         [](const auto& param) { return FamilyName(param.param); });

TEST_P(ThreadPoolTest, SizesCountByProcessorAndAllThreadsServe) {
    // The pool believes it runs on two processors.
    struct Case {
        int asked;
        int threads;
    };
    // A positive size is the number of threads itself, a negative one is multiplied by the
    // processors, so -2 gives 2 * 2 = 4, and zero gives 6 on this machine. Starting from 2, the
    // row order goes 6, 4, 7, 1, 2 and so makes the pool both grow and shrink.
    const Case cases[] = {{0, 6}, {-2, 4}, {7, 7}, {1, 1}, {-1, 2}};
    ASSERT_EQ(pool->Initialize(nullptr, 2, 0, nullptr), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(pool->SetSize(c.asked), S_OK);
        EXPECT_EQ(Size(), c.threads);
        EXPECT_EQ(RunTogether(c.threads).size(), static_cast<std::size_t>(c.threads));
    }
}

TEST_P(ThreadPoolTest, SettingTheCurrentSizeKeepsTheThreads) {
    ASSERT_EQ(pool->Initialize(nullptr, 3, 0, nullptr), S_OK);
    const std::set<win::ThreadId> before = RunTogether(3);
    EXPECT_EQ(pool->SetSize(3), S_OK);
    // Equal sets of thread ids show that the threads were kept, not ended and replaced by the same
    // number of new ones.
    EXPECT_EQ(RunTogether(3), before);
}

// The second call asks for 5 threads, so a size that is still 2 shows that the refused call had no
// effect.
TEST_P(ThreadPoolTest, InitialiseTwiceFailsAndChangesNothing) {
    ASSERT_EQ(pool->Initialize(nullptr, 2, 0, nullptr), S_OK);
    EXPECT_EQ(pool->Initialize(nullptr, 5, 0, nullptr),
              HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED));
    EXPECT_EQ(Size(), 2);
    EXPECT_EQ(RunTogether(2).size(), 2u);
}

TEST_P(ThreadPoolTest, ArgumentErrors) {
    EXPECT_EQ(pool->GetSize(nullptr), E_POINTER);
    EXPECT_EQ(pool->GetTimeout(nullptr), E_POINTER);
    EXPECT_EQ(pool->QueueRequest(nullptr), E_POINTER);
    int dummy = 0;
    // The last argument must be null. The refused call leaves the pool uninitialized, with no
    // threads and the default time-out, as the next checks show.
    EXPECT_EQ(pool->Initialize(nullptr, 1, 0, &dummy), E_INVALIDARG);
    EXPECT_EQ(Size(), 0);
    DWORD timeout = 0;
    EXPECT_EQ(pool->GetTimeout(&timeout), S_OK);
    EXPECT_EQ(timeout, CThreadPoolBase::kDefaultTimeout);
}

TEST_P(ThreadPoolTest, AnswersItsThreeInterfacesWithoutCounting) {
    void* p = nullptr;
    EXPECT_EQ(pool->QueryInterface(IThreadPool::iid, &p), S_OK);
    // The pool has several interface bases whose addresses can differ within the object, so each
    // answer is compared with the matching cast. IUnknown is answered through the IThreadPool
    // base.
    EXPECT_EQ(p, static_cast<IThreadPool*>(pool.get()));
    EXPECT_EQ(pool->QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_EQ(p, static_cast<IThreadPool*>(pool.get()));
    EXPECT_EQ(pool->QueryInterface(IThreadPoolConfig::iid, &p), S_OK);
    EXPECT_EQ(p, static_cast<IThreadPoolConfig*>(pool.get()));
    EXPECT_EQ(pool->QueryInterface(IManageThreadPool::iid, &p), S_OK);
    EXPECT_EQ(p, static_cast<IManageThreadPool*>(pool.get()));
    // The pointer still holds the previous answer here, so finding it null afterwards proves that
    // a failed query clears it.
    EXPECT_EQ(pool->QueryInterface(IThreadPoolRequest::iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // Both calls answer a constant 1 and Release deletes nothing: the pool's lifetime is governed
    // by its owner, not by a reference count.
    EXPECT_EQ(pool->AddRef(), 1u);
    EXPECT_EQ(static_cast<IManageThreadPool*>(pool.get())->Release(), 1u);
}

// With a single thread, the order of running is the order of taking from the queue. The blocker
// occupies that thread until all 50 requests are queued, so the order is tested on a full queue.
TEST_P(ThreadPoolTest, RunsRequestsInQueueOrder) {
    ASSERT_EQ(pool->Initialize(nullptr, 1, 0, nullptr), S_OK);
    Gate gate;
    ProbeRequest blocker([&] { gate.Wait(); });
    ASSERT_EQ(pool->QueueRequest(&blocker), S_OK);
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::unique_ptr<ProbeRequest>> probes;
    for (int i = 0; i < 50; ++i) {
        // The index is captured by value; by reference, each request would see the loop variable
        // after it had moved on.
        probes.push_back(std::make_unique<ProbeRequest>([&, i] {
            std::lock_guard<std::mutex> lk(orderLock);
            order.push_back(i);
        }));
        ASSERT_EQ(pool->QueueRequest(probes.back().get()), S_OK);
    }
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return probes.back()->releases.load() == 1; }));
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) {
        expected[i] = i;
    }
    std::lock_guard<std::mutex> lk(orderLock);
    EXPECT_EQ(order, expected);
}

TEST_P(ThreadPoolTest, EveryRequestFromManyThreadsRunsOnceOnAPoolThread) {
    ASSERT_EQ(pool->Initialize(nullptr, 3, 0, nullptr), S_OK);
    constexpr int kProducers = 4;
    constexpr int kEach = 200;
    // All probes are made before the producers start, so the threads read the vector without a
    // lock while nobody changes it.
    std::vector<std::unique_ptr<ProbeRequest>> probes;
    for (int i = 0; i < kProducers * kEach; ++i) {
        probes.push_back(std::make_unique<ProbeRequest>());
    }
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each producer has its own block of 200 probes: with t = 2 and i = 5 it queues
                // probe 405. No probe is queued twice, so a run count other than 1 is the pool's
                // doing.
                EXPECT_EQ(pool->QueueRequest(probes[t * kEach + i].get()), S_OK);
            }
        });
    }
    for (std::thread& t : producers) {
        t.join();
    }
    ASSERT_TRUE(Eventually([&] {
        for (const auto& p : probes) {
            if (p->releases.load() != 1) {
                return false;
            }
        }
        return true;
    }));
    for (const auto& p : probes) {
        EXPECT_EQ(p->runs.load(), 1);
        EXPECT_NE(p->thread.load(), win::GetCurrentThreadId());
    }
}

// The failures are a thrown pointer, a standard exception and a plain int, so the pool has to
// catch more than one family of types. With one thread, the last request runs only if the pool
// still serves after all three.
TEST_P(ThreadPoolTest, AFailingRequestIsReleasedOnceAndTheThreadGoesOn) {
    ASSERT_EQ(pool->Initialize(nullptr, 1, 0, nullptr), S_OK);
    const std::function<void()> failures[] = {
        [] { throw new CKestrixException("Probe"); },
        [] { throw std::runtime_error("probe"); },
        [] { throw 7; },
    };
    std::vector<std::unique_ptr<ProbeRequest>> probes;
    for (const auto& fail : failures) {
        probes.push_back(std::make_unique<ProbeRequest>(fail));
        ASSERT_EQ(pool->QueueRequest(probes.back().get()), S_OK);
    }
    ProbeRequest after;
    ASSERT_EQ(pool->QueueRequest(&after), S_OK);
    ASSERT_TRUE(Eventually([&] { return after.releases.load() == 1; }));
    for (const auto& p : probes) {
        EXPECT_EQ(p->runs.load(), 1);
        EXPECT_EQ(p->releases.load(), 1);
    }
    EXPECT_EQ(after.runs.load(), 1);
}

TEST_P(ThreadPoolTest, ShutdownReleasesQueuedRequestsWithoutRunningThem) {
    ASSERT_EQ(pool->Initialize(nullptr, 1, 0, nullptr), S_OK);
    Gate gate;
    ProbeRequest blocker([&] { gate.Wait(); });
    ASSERT_EQ(pool->QueueRequest(&blocker), S_OK);
    // The blocker must be running before the shutdown begins; if it were still queued, it would be
    // released without a run like the others.
    ASSERT_TRUE(Eventually([&] { return blocker.runs.load() == 1; }));
    std::vector<std::unique_ptr<ProbeRequest>> queued;
    for (int i = 0; i < 5; ++i) {
        queued.push_back(std::make_unique<ProbeRequest>());
        ASSERT_EQ(pool->QueueRequest(queued.back().get()), S_OK);
    }
    // Starts as an error, so the later check for S_OK can pass only if Shutdown stored its result.
    std::atomic<HRESULT> result{E_UNEXPECTED};
    // Shutdown waits for the running request, which waits for the gate that this thread opens.
    // Calling it here directly would hold up both until a time limit ran out.
    std::thread closer([&] { result = pool->Shutdown(20000); });
    // The queued requests go at once, while the running one still runs.
    EXPECT_TRUE(Eventually([&] { return queued.back()->releases.load() == 1; }));
    EXPECT_EQ(blocker.releases.load(), 0);
    gate.Open();
    closer.join();
    EXPECT_EQ(result.load(), S_OK);
    EXPECT_EQ(blocker.releases.load(), 1);
    for (const auto& p : queued) {
        EXPECT_EQ(p->runs.load(), 0);
        EXPECT_EQ(p->releases.load(), 1);
    }
    EXPECT_EQ(Size(), 0);
}

TEST_P(ThreadPoolTest, AStoppedPoolRefusesWorkAndLeavesItWithTheCaller) {
    ProbeRequest early;
    EXPECT_EQ(pool->QueueRequest(&early), E_FAIL);
    ASSERT_EQ(pool->Initialize(nullptr, 2, 0, nullptr), S_OK);
    EXPECT_EQ(pool->Shutdown(0), S_OK);
    EXPECT_EQ(pool->Shutdown(0), S_OK); // a second shutdown does nothing
    ProbeRequest late;
    EXPECT_EQ(pool->QueueRequest(&late), E_FAIL);
    // A refused request is not released by the pool, so the caller still owns it and has to free
    // it.
    EXPECT_EQ(early.releases.load() + late.releases.load(), 0);
    EXPECT_EQ(pool->SetSize(3), E_UNEXPECTED);
    // Stopped is uninitialised again: the pool can start once more.
    ASSERT_EQ(pool->Initialize(nullptr, 2, 0, nullptr), S_OK);
    EXPECT_EQ(RunTogether(2).size(), 2u);
}

// Shrinking asks a thread to end and waits for one to agree. With both threads blocked, the 100 ms
// pass, SetSize reports the time-out and the size stays 2. The request to end is still queued at
// that point and must not cost the pool a thread later.
TEST_P(ThreadPoolTest, AnEndRequestThatNoThreadTookInTimeIsIgnoredLater) {
    ASSERT_EQ(pool->Initialize(nullptr, 2, 0, nullptr), S_OK);
    ASSERT_EQ(pool->SetTimeout(100), S_OK);
    Gate gate;
    Rendezvous busy(2);
    ProbeRequest a([&] {
        busy.Arrive();
        gate.Wait();
    });
    ProbeRequest b([&] {
        busy.Arrive();
        gate.Wait();
    });
    ASSERT_EQ(pool->QueueRequest(&a), S_OK);
    ASSERT_EQ(pool->QueueRequest(&b), S_OK);
    ASSERT_TRUE(busy.WaitFor(2));
    // Both threads are busy: nobody announces an end within the time-out.
    EXPECT_EQ(pool->SetSize(1), HRESULT_FROM_WIN32(win::WAIT_TIMEOUT));
    EXPECT_EQ(Size(), 2);
    gate.Open();
    // The end request left behind is taken and ignored: both threads serve on.
    EXPECT_EQ(RunTogether(2).size(), 2u);
    // The second round shows that both threads are still there after the first has taken them past
    // the stale end request.
    EXPECT_EQ(RunTogether(2).size(), 2u);
    EXPECT_EQ(Size(), 2);
}

TEST_P(ThreadPoolTest, ShutdownKeepsToItsLimitAndLeavesABusyThreadToFinish) {
    std::atomic<bool> deleted{false};
    // Replaces the unused pool from SetUp with one that reports its deletion.
    pool = MakePool(GetParam(), [&] { deleted = true; });
    ASSERT_EQ(pool->Initialize(nullptr, 2, 0, nullptr), S_OK);
    // Dispose takes the owning pointer away, so the request needs a plain one. It stays valid
    // while the request runs, because the busy thread shares ownership of the pool.
    IThreadPool* kept = pool.get();
    Gate gate;
    // Starts as S_OK, so the E_FAIL expected at the end must come from the call made after the
    // shutdown.
    std::atomic<HRESULT> lateQueue{S_OK};
    ProbeRequest late;
    ProbeRequest stuck([&] {
        gate.Wait();
        // A straggler that still holds the pool may call it safely.
        lateQueue = kept->QueueRequest(&late);
    });
    ASSERT_EQ(pool->QueueRequest(&stuck), S_OK);
    ASSERT_TRUE(Eventually([&] { return stuck.runs.load() == 1; }));

    const auto begin = std::chrono::steady_clock::now();
    // Answers S_OK although one thread is still busy. The 10 s bound below is less than the gate's
    // own limit of 20 s, so passing it shows that the shutdown did not simply wait until the
    // request gave up.
    EXPECT_EQ(pool->Shutdown(200), S_OK);
    const auto took = std::chrono::steady_clock::now() - begin;
    // One idle thread ends at once; the busy one is given 200 ms and skipped.
    EXPECT_LT(took, 10s);
    EXPECT_EQ(Size(), 0);
    EXPECT_FALSE(gate.IsOpen());

    CThreadPoolBase::Dispose(std::move(pool));
    EXPECT_FALSE(deleted.load()); // the straggler still co-owns it
    gate.Open();
    // The last owner is the straggler, so the pool is deleted once that thread finishes, and the
    // test has to poll for it.
    EXPECT_TRUE(Eventually([&] { return deleted.load(); }));
    EXPECT_EQ(stuck.releases.load(), 1);
    EXPECT_EQ(lateQueue.load(), E_FAIL);
    EXPECT_EQ(late.releases.load(), 0);
}

TEST_P(ThreadPoolTest, DisposeDeletesAnIdlePoolAtOnce) {
    std::atomic<bool> deleted{false};
    pool = MakePool(GetParam(), [&] { deleted = true; });
    ASSERT_EQ(pool->Initialize(nullptr, 3, 0, nullptr), S_OK);
    EXPECT_EQ(RunTogether(3).size(), 3u);
    // No explicit shutdown comes first. All threads are idle, so none remains as a co-owner and
    // the deletion happens inside this call, which is why the flag is checked without polling.
    CThreadPoolBase::Dispose(std::move(pool));
    EXPECT_TRUE(deleted.load());
}

} // namespace
} // namespace kestrix::test
