#include "platform/win/Event.h"

#include "platform/win/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace kestrix::win {
namespace {

TEST(Event, WaitAnyAnswersTheFirstSetEventInListOrder) {
    struct Case {
        const char* name;
        std::vector<int> set; // indices set before the wait
        DWORD expected;
    };
    const Case cases[] = {
        {"none set", {}, WAIT_TIMEOUT},
        {"first", {0}, WAIT_OBJECT_0},
        {"last", {2}, WAIT_OBJECT_0 + 2},
        {"two set: lower index wins", {2, 1}, WAIT_OBJECT_0 + 1},
    };
    for (const Case& c : cases) {
        for (const DWORD timeout : {DWORD{0}, DWORD{20}}) {
            Event a(true), b(false), d(true);
            Event* all[] = {&a, &b, &d};
            for (int i : c.set) {
                all[i]->Set();
            }
            EXPECT_EQ(WaitForMultipleObjects({&a, &b, &d}, timeout), c.expected)
                << c.name << ", time-out " << timeout;
        }
    }
}

TEST(Event, WaitFailsForNoEventsOrANullOne) {
    Event a;
    EXPECT_EQ(WaitForMultipleObjects(std::span<const Event* const>(), 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects({&a, nullptr}, 0), WAIT_FAILED);
}

TEST(Event, AutoResetIsConsumedByOneWaitManualStaysSet) {
    Event autoEvent(false, true);
    EXPECT_EQ(autoEvent.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(autoEvent.Wait(0), WAIT_TIMEOUT);

    Event manual(true, true);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    manual.Reset();
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
}

// Two threads wait on one auto-reset event: each Set releases exactly one.
TEST(Event, AutoResetSetWakesExactlyOneWaiter) {
    Event event(false, false);
    Event started(true, false);
    std::atomic<int> waiting{0};
    std::atomic<int> released{0};
    Event anyReleased(false, false);
    auto waiter = [&] {
        ++waiting;
        if (waiting == 2) {
            started.Set();
        }
        if (event.Wait(10000) == WAIT_OBJECT_0) {
            ++released;
            anyReleased.Set();
        }
        return DWORD{0};
    };
    Thread t1 = Thread::Start(waiter);
    Thread t2 = Thread::Start(waiter);
    ASSERT_EQ(started.Wait(10000), WAIT_OBJECT_0);

    event.Set();
    ASSERT_EQ(anyReleased.Wait(10000), WAIT_OBJECT_0);
    // The other waiter must not have been released by the same Set.
    EXPECT_EQ(WaitForMultipleObjects({&event}, 0), WAIT_TIMEOUT);
    const bool oneStillWaiting = t1.Wait(50) == WAIT_TIMEOUT || t2.Wait(50) == WAIT_TIMEOUT;
    EXPECT_TRUE(oneStillWaiting);
    EXPECT_EQ(released.load(), 1);

    event.Set();
    EXPECT_EQ(t1.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(t2.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(released.load(), 2);
}

TEST(Event, ManualResetSetReleasesEveryWaiter) {
    Event gate(true, false);
    std::vector<Thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.push_back(Thread::Start([&] { return gate.Wait(10000); }));
    }
    gate.Set();
    for (Thread& t : threads) {
        EXPECT_EQ(t.Wait(10000), WAIT_OBJECT_0);
        EXPECT_EQ(t.GetExitCode(), WAIT_OBJECT_0);
    }
}

TEST(Event, WaitAnyWakesForAnEventSetByAnotherThread) {
    Event first(false), second(false);
    Thread setter = Thread::Start([&] {
        second.Set();
        return DWORD{0};
    });
    EXPECT_EQ(WaitForMultipleObjects({&first, &second}, 10000), WAIT_OBJECT_0 + 1);
    setter.Wait(INFINITE);
}

// Copies share the event: a waiter holding a copy outlives the original.
TEST(Event, CopiesReferToTheSameEvent) {
    Event copy(false);
    {
        Event original(true);
        copy = original;
        original.Set();
        EXPECT_TRUE(copy == original);
    }
    EXPECT_EQ(copy.Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(copy.IsManualReset());
}

} // namespace
} // namespace kestrix::win
