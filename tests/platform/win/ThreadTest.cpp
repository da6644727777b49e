#include "platform/win/Thread.h"

#include "platform/win/Event.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kestrix::win {
namespace {

TEST(Thread, RunsBodyAndKeepsItsExitCode) {
    ThreadId seen = 0;
    Thread thread = Thread::Start([&] {
        seen = GetCurrentThreadId();
        return DWORD{42};
    });
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen, thread.GetId());
    EXPECT_NE(seen, GetCurrentThreadId());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetExitCode(), 42u);
}

TEST(Thread, WaitTimesOutWhileTheBodyRuns) {
    Event release(true);
    Thread thread = Thread::Start([&] { return release.Wait(INFINITE); });
    EXPECT_EQ(thread.Wait(10), WAIT_TIMEOUT);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.GetExitCode().has_value());
    release.Set();
    EXPECT_EQ(thread.Wait(INFINITE), WAIT_OBJECT_0);
}

TEST(Thread, AnEscapingExceptionEndsTheThreadWithAFailureCode) {
    Thread thread = Thread::Start([]() -> DWORD { throw std::runtime_error("boom"); });
    EXPECT_EQ(thread.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(thread.GetExitCode(), 0xFFFFFFFFu);
}

// A copy of the handle stays valid after the first one is dropped, and a
// thread whose every handle is dropped still finishes.
TEST(Thread, HandlesAreSharedAndDroppingThemLeavesTheThreadRunning) {
    Event release(true);
    Event finished(true);
    Thread copy;
    {
        Thread first = Thread::Start([&] {
            release.Wait(INFINITE);
            return DWORD{7};
        });
        copy = first;
    }
    release.Set();
    EXPECT_EQ(copy.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(copy.GetExitCode(), 7u);

    Event done(true);
    Thread::Start([done]() mutable {
        done.Set();
        return DWORD{0};
    }).Reset();
    EXPECT_EQ(done.Wait(10000), WAIT_OBJECT_0);
}

TEST(Thread, EmptyHandleAndSelfWait) {
    Thread none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Wait(0), WAIT_FAILED);
    EXPECT_EQ(none.GetId(), 0u);

    Thread self;
    Event go(true);
    DWORD selfWait = 0;
    self = Thread::Start([&] {
        go.Wait(INFINITE);
        selfWait = self.Wait(INFINITE);
        return DWORD{0};
    });
    go.Set();
    self.Wait(INFINITE);
    EXPECT_EQ(selfWait, WAIT_FAILED);
}

} // namespace
} // namespace kestrix::win
