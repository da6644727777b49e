/*
 * Checks the three kinds of work item that carry a code and a data value to a client: which thread
 * runs them, in what order, and what happens when the client, the pool or the message queue is
 * gone. An item is created with new and then left alone, since its constructor queues it and it is
 * freed without help from the test. Pool items run on the threads of the fixture's pool, while
 * message items run when their creator's thread delivers its messages, which is why many tests
 * pump a queue while they wait. Clients call Revoke in their destructors to cut themselves off
 * from items still pending.
 */
#include "PoolTestSupport.h"
#include "core/base/CKestrixException.h"
#include "core/pool/CThreadPoolClient.h"
#include "core/pool/CThreadPoolHolder.h"
#include "core/pool/CThreadPoolRequest.h"
#include "core/pool/CThreadPoolRequestMsg.h"
#include "core/pool/CThreadPoolRequestUI.h"
#include "platform/win/Event.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Thread.h"
#include "platform/win/Window.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

// A client that records each call: the code, the data and the thread.
class RecordingClient : public CThreadPoolClient {
public:
    struct Call {
        win::WPARAM code;
        win::LPARAM data;
        win::ThreadId thread;
    };

    explicit RecordingClient(std::function<void(win::WPARAM)> body = {})
        : m_body(std::move(body)) {}
    // Revoke has to come first here, while the members and the Execute override still exist. In
    // the base destructor it would be too late, because a running item could then use a destroyed
    // vector or mutex.
    ~RecordingClient() override { Revoke(); }

    void Execute(win::WPARAM code, win::LPARAM data) override {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_calls.push_back({code, data, win::GetCurrentThreadId()});
        }
        // Called after the lock is released, so a body that blocks or sleeps does not hold up a
        // test that polls Calls. The call is already recorded by then, even if the body throws.
        if (m_body) {
            m_body(code);
        }
    }

    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_calls;
    }

private:
    std::mutex m_lock;
    std::vector<Call> m_calls;
    std::function<void(win::WPARAM)> m_body;
};

// Delivers what is pending on this thread's queue until `done` holds.
bool PumpUntil(win::MessageQueue& queue, const std::function<bool()>& done) {
    // Messages are delivered on the calling thread, so this must run on the thread that owns the
    // queue. It answers false if the condition still fails after about 20 s.
    return Eventually([&] {
        queue.DispatchPending();
        return done();
    });
}

class WindowFn final : public win::Window {
public:
    explicit WindowFn(std::function<void(win::Message&)> fn)
        : m_fn(std::move(fn)) {}
    // The window is destroyed while m_fn still exists, since messages sent during destruction may
    // still reach WindowProc.
    ~WindowFn() override { Destroy(); }

protected:
    win::LRESULT WindowProc(win::Message& msg) override {
        m_fn(msg);
        return 0;
    }

private:
    std::function<void(win::Message&)> m_fn;
};

// Work items of both families, on a pool that belongs to the test.
class WorkItemTest : public ::testing::TestWithParam<Family> {
protected:
    void SetUp() override {
        pool = MakePool(GetParam());
        // Two threads: tests that need the pool fully occupied have to block exactly this many.
        ASSERT_EQ(pool->Initialize(nullptr, 2, 0, nullptr), S_OK);
    }
    void TearDown() override { pool->Shutdown(0); }

    bool IsNT() const { return GetParam() == Family::NT; }

    // Declared before the pool, so the family is set before SetUp makes the pool and is restored
    // after the pool is gone.
    ScopedFamily family{GetParam()};
    std::unique_ptr<CThreadPoolBase> pool;
};

INSTANTIATE_TEST_SUITE_P(Families, WorkItemTest, ::testing::Values(Family::NT, Family::Win9x),
                         [](const auto& param) { return FamilyName(param.param); });

TEST_P(WorkItemTest, PoolKindRunsOnAPoolThreadOnceWithItsCodeAndData) {
    RecordingClient client;
    new CThreadPoolRequest(&client, 42, -7, pool.get());
    ASSERT_TRUE(Eventually([&] { return client.Calls().size() == 1; }));
    const auto call = client.Calls().front();
    EXPECT_EQ(call.code, 42u);
    EXPECT_EQ(call.data, -7);
    EXPECT_NE(call.thread, win::GetCurrentThreadId());
    // Leaves time for a mistaken second run to show up before the count is checked again.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(client.Calls().size(), 1u);
}

TEST_P(WorkItemTest, EachKindRunsWhereItsFamilySays) {
    // The queue must exist before the items are created, because items bound for this thread
    // arrive as messages.
    win::MessageQueue queue;
    const win::ThreadId self = queue.GetThreadId();
    struct Case {
        std::string kind;
        bool onCreator;
    };
    // The UI kind runs on a pool thread under NT but on its creator's thread under Win9x; the Msg
    // kind runs on its creator's thread in both families.
    const Case cases[] = {{"UI", !IsNT()}, {"Msg", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        RecordingClient client;
        if (c.kind == "UI") {
            new CThreadPoolRequestUI(&client, 3, 30, pool.get());
        } else {
            new CThreadPoolRequestMsg(&client, 3, 30, pool.get());
        }
        if (c.onCreator) {
            // Nothing runs until this thread delivers its messages.
            std::this_thread::sleep_for(20ms);
            EXPECT_TRUE(client.Calls().empty());
        }
        // Pumping does no harm when the item runs on a pool thread: the loop then just polls until
        // the call is recorded.
        ASSERT_TRUE(PumpUntil(queue, [&] { return client.Calls().size() == 1; }));
        const auto call = client.Calls().front();
        EXPECT_EQ(call.code, 3u);
        EXPECT_EQ(call.data, 30);
        // Compares two truth values, so the same line covers both outcomes: same thread expected,
        // or a different one.
        EXPECT_EQ(call.thread == self, c.onCreator);
    }
}

// An item created inside a message handler must wait until that handler returns. The handler
// sleeps 20 ms before noting itself, so an item run at once or on another thread would be noted
// first and reverse the expected order.
TEST_P(WorkItemTest, MessageKindRunsInItsCreatorsThreadAfterTheCurrentMessage) {
    // The creator is a thread of its own with its own loop.
    std::vector<std::string> order;
    std::mutex orderLock;
    auto note = [&](std::string what) {
        std::lock_guard<std::mutex> lk(orderLock);
        order.push_back(std::move(what));
    };
    RecordingClient client([&](win::WPARAM) { note("item"); });
    win::Event ready(true);
    std::atomic<win::HWND> target{0};
    std::atomic<win::ThreadId> creator{0};
    win::Thread loop = win::Thread::Start([&] {
        win::MessageQueue queue;
        creator = queue.GetThreadId();
        WindowFn window([&](win::Message& msg) {
            if (msg.message == win::WM_USER + 1) {
                new CThreadPoolRequestMsg(&client, 1, 0);
                std::this_thread::sleep_for(20ms);
                note("handler");
            } else if (msg.message == win::WM_USER + 2) {
                win::PostQuitMessage(0);
            }
        });
        window.Create();
        target = window.GetHandle();
        // Signalled after the target is stored, so the test does not post to a window handle that
        // is still zero.
        ready.Set();
        return static_cast<DWORD>(queue.Run());
    });
    ASSERT_EQ(ready.Wait(20000), win::WAIT_OBJECT_0);
    ASSERT_TRUE(win::PostMessage(target, win::WM_USER + 1));
    ASSERT_TRUE(Eventually([&] { return client.Calls().size() == 1; }));
    // Quitting is requested only after the item has run; an earlier quit could end the loop with
    // the item still undelivered.
    ASSERT_TRUE(win::PostMessage(target, win::WM_USER + 2));
    ASSERT_EQ(loop.Wait(20000), win::WAIT_OBJECT_0);
    EXPECT_EQ(client.Calls().front().thread, creator.load());
    // The order is read without its lock, which is fine because the loop's thread has ended and
    // nothing else writes to it.
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "item"}));
}

// Items still waiting when their client is destroyed must be dropped quietly. The counter lives
// outside the client, so it can still be read once the client is gone.
TEST_P(WorkItemTest, AClientGoneBeforeItsItemRunsIsNotCalled) {
    win::MessageQueue queue;
    // Hold both pool threads so the pool-kind item waits in the queue.
    Gate gate;
    Rendezvous busy(2);
    RecordingClient holder([&](win::WPARAM) {
        busy.Arrive();
        gate.Wait();
    });
    // Two blocking items occupy both pool threads. Waiting for two arrivals proves that they are
    // running and not merely queued, so whatever is queued next stays put until the gate opens.
    new CThreadPoolRequest(&holder, 0, 0, pool.get());
    new CThreadPoolRequest(&holder, 0, 0, pool.get());
    ASSERT_TRUE(busy.WaitFor(2));

    std::atomic<int> calls{0};
    struct Counting : CThreadPoolClient {
        explicit Counting(std::atomic<int>& n)
            : count(n) {}
        ~Counting() override { Revoke(); }
        void Execute(win::WPARAM, win::LPARAM) override { count.fetch_add(1); }
        std::atomic<int>& count;
    };
    auto gone = std::make_unique<Counting>(calls);
    new CThreadPoolRequest(gone.get(), 0, 0, pool.get());
    new CThreadPoolRequestUI(gone.get(), 0, 0, pool.get());
    new CThreadPoolRequestMsg(gone.get(), 0, 0, pool.get());
    // Revokes the client while its three items are pending: none could have run yet, as the pool
    // is blocked and this thread has not pumped.
    gone.reset();

    // One witness goes behind the revoked items on each route. Under NT the pool queue holds the
    // pool and UI items; under Win9x the UI item waits among this thread's messages.
    RecordingClient witness;
    new CThreadPoolRequest(&witness, 0, 0, pool.get());
    new CThreadPoolRequestMsg(&witness, 0, 0, pool.get());
    gate.Open();
    // Items run in order, so once the witnesses ran the others had their turn.
    ASSERT_TRUE(PumpUntil(queue, [&] { return witness.Calls().size() == 2; }));
    EXPECT_EQ(calls.load(), 0);
}

// The client is destroyed while its item sleeps for 100 ms. The flag is set at the end of that
// sleep, so finding it true right after the reset shows that the destructor waited for the item.
TEST_P(WorkItemTest, DestroyingAClientWaitsForItsRunningItem) {
    Gate inside;
    std::atomic<bool> left{false};
    auto client = std::make_unique<RecordingClient>([&](win::WPARAM) {
        inside.Open();
        std::this_thread::sleep_for(100ms);
        left = true;
    });
    new CThreadPoolRequest(client.get(), 0, 0, pool.get());
    // Without this wait the reset could revoke the item before it started, and the flag would stay
    // false.
    ASSERT_TRUE(inside.Wait());
    client.reset();
    EXPECT_TRUE(left.load());
}

TEST_P(WorkItemTest, AClientMayEndItselfInsideItsItem) {
    std::atomic<bool> ended{false};
    struct SelfEnding : CThreadPoolClient {
        explicit SelfEnding(std::atomic<bool>& flag)
            : done(flag) {}
        ~SelfEnding() override {
            // Runs on the very thread that is executing the item. Waiting here for that item to
            // finish would block forever, so Revoke must recognise this case and return.
            Revoke();
            done = true;
        }
        void Execute(win::WPARAM, win::LPARAM) override { delete this; }
        std::atomic<bool>& done;
    };
    new CThreadPoolRequest(new SelfEnding(ended), 0, 0, pool.get());
    EXPECT_TRUE(Eventually([&] { return ended.load(); }));
}

TEST_P(WorkItemTest, AFailingClientDoesNotStopTheNextItem) {
    win::MessageQueue queue;
    // The two codes cover both routes and two kinds of exception: code 1 throws a pointer to
    // CKestrixException on a pool thread, and code 2 throws a standard exception while this thread
    // delivers its messages.
    RecordingClient failing([](win::WPARAM code) {
        if (code == 1) {
            throw new CKestrixException("Probe");
        }
        throw std::runtime_error("probe");
    });
    RecordingClient after;
    new CThreadPoolRequest(&failing, 1, 0, pool.get());
    new CThreadPoolRequestMsg(&failing, 2, 0);
    new CThreadPoolRequest(&after, 0, 0, pool.get());
    new CThreadPoolRequestMsg(&after, 0, 0);
    ASSERT_TRUE(PumpUntil(queue, [&] { return after.Calls().size() == 2; }));
    EXPECT_EQ(failing.Calls().size(), 2u);
}

// Covers each way in which an item can find nobody to run it. The constructor must cope by itself,
// as the test keeps no pointer with which to free the item.
TEST_P(WorkItemTest, ItemsNobodyCanRunAreNeverRun) {
    RecordingClient client;
    // No pool given and no application pool.
    new CThreadPoolRequest(&client, 0, 0);
    // A stopped pool.
    auto stopped = MakePool(GetParam());
    // This pool was made but not initialized, so it has no threads and refuses requests.
    new CThreadPoolRequest(&client, 0, 0, stopped.get());
    // A message-kind item on a thread without a message queue.
    win::Thread bare = win::Thread::Start([&] {
        new CThreadPoolRequestMsg(&client, 0, 0);
        // Fails for a different reason in each family: under NT the pool refuses it, and under
        // Win9x this thread has no queue to bring it back.
        new CThreadPoolRequestUI(&client, 0, 0, stopped.get());
        return DWORD{0};
    });
    ASSERT_EQ(bare.Wait(20000), win::WAIT_OBJECT_0);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(client.Calls().empty());
}

TEST_P(WorkItemTest, AMessageKindItemDroppedWithItsQueueIsFreedWithoutRunning) {
    RecordingClient client;
    std::atomic<win::HWND> itemWindow{0};
    win::Thread creator = win::Thread::Start([&] {
        win::MessageQueue queue;
        auto* item = new CThreadPoolRequestMsg(&client, 0, 0);
        // The item can be used after its construction only because it cannot run, and so cannot be
        // freed, until this thread delivers messages.
        itemWindow = item->GetTimerWindow();
        return DWORD{0}; // the queue closes without delivering anything
    });
    ASSERT_EQ(creator.Wait(20000), win::WAIT_OBJECT_0);
    EXPECT_NE(itemWindow.load(), 0u);
    EXPECT_FALSE(win::IsWindow(itemWindow.load())); // the item and its window are gone
    EXPECT_TRUE(client.Calls().empty());
}

// An item created without a pool looks for the application pool at that moment. The first item
// runs there; the second is created after the holder has destroyed its pool, so the count stays at
// 1.
TEST_P(WorkItemTest, WithoutAPoolItemsGoToTheApplicationPool) {
    CThreadPoolHolder application;
    ASSERT_TRUE(application.Create(2));
    CThreadPoolHolder::SetApplicationPool(&application);
    RecordingClient client;
    new CThreadPoolRequest(&client, 9, 0);
    EXPECT_TRUE(Eventually([&] { return client.Calls().size() == 1; }));
    application.Destroy();
    new CThreadPoolRequest(&client, 9, 0); // the application pool is gone
    // The holder is a local object, so its registration is withdrawn before it goes out of scope;
    // later tests would otherwise reach a dangling pointer.
    CThreadPoolHolder::SetApplicationPool(nullptr);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(client.Calls().size(), 1u);
}

} // namespace
} // namespace kestrix::test
