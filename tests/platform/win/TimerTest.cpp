#include "LoopThread.h"
#include "platform/win/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace kestrix::win {
namespace {

using test::FnWindow;
using test::LoopThread;

// A window on a loop thread whose handler the test sets before arming timers.
struct TimerFixture : ::testing::Test {
    void Start(FnWindow::Handler handler) {
        loop = std::make_unique<LoopThread>(
            [this, handler] {
                window = std::make_unique<FnWindow>(handler);
                window->Create();
            },
            [this] { window.reset(); });
        hwnd = window->GetHandle();
    }
    void TearDown() override { loop.reset(); }

    std::unique_ptr<FnWindow> window;
    std::unique_ptr<LoopThread> loop;
    HWND hwnd = 0;
};

TEST_F(TimerFixture, TimerSetFromAnotherThreadFiresOnTheWindowsThread) {
    Event fired(true);
    std::atomic<ThreadId> firedOn{0};
    std::atomic<UINT_PTR> firedId{0};
    Start([&](Message& msg) -> LRESULT {
        if (msg.message == WM_TIMER) {
            firedOn = GetCurrentThreadId();
            firedId = msg.wParam;
            KillTimer(msg.hwnd, msg.wParam);
            fired.Set();
        }
        return 0;
    });
    ASSERT_TRUE(SetTimer(hwnd, 17, 5));
    ASSERT_EQ(fired.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(firedOn.load(), loop->Id());
    EXPECT_EQ(firedId.load(), 17u);
    EXPECT_FALSE(KillTimer(hwnd, 17)); // killed by its handler already
}

TEST_F(TimerFixture, KilledTimerNeverFiresAgain) {
    std::atomic<int> ticks{0};
    std::atomic<bool> killed{false};
    std::atomic<int> lateTicks{0};
    Event running(true);
    Start([&](Message& msg) -> LRESULT {
        if (msg.message == WM_TIMER) {
            if (killed) {
                ++lateTicks;
            }
            if (++ticks == 3) {
                running.Set();
            }
        }
        return 0;
    });
    ASSERT_TRUE(SetTimer(hwnd, 1, 1));
    ASSERT_EQ(running.Wait(10000), WAIT_OBJECT_0);
    EXPECT_TRUE(KillTimer(hwnd, 1));
    killed = true;
    // Leave a late tick every chance to show up, then let the loop go round.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(SendMessage(hwnd, WM_USER).has_value());
    EXPECT_EQ(lateTicks.load(), 0);
}

TEST_F(TimerFixture, PeriodIsThatOfTheLastSettingUntilTheKill) {
    Start([](Message&) -> LRESULT { return 0; });
    EXPECT_EQ(GetTimerPeriod(hwnd, 3), 0u);
    ASSERT_TRUE(SetTimer(hwnd, 3, 600000));
    EXPECT_EQ(GetTimerPeriod(hwnd, 3), 600000u);
    EXPECT_EQ(GetTimerPeriod(hwnd, 4), 0u);
    ASSERT_TRUE(SetTimer(hwnd, 3, 250));
    EXPECT_EQ(GetTimerPeriod(hwnd, 3), 250u);
    EXPECT_TRUE(KillTimer(hwnd, 3));
    EXPECT_EQ(GetTimerPeriod(hwnd, 3), 0u);
    EXPECT_EQ(GetTimerPeriod(0, 3), 0u);
}

// A kill from another thread waits for a firing in progress to end.
TEST_F(TimerFixture, KillFromAnotherThreadWaitsForTheRunningTick) {
    Event inside(true), release(true);
    std::atomic<bool> killReturned{false};
    std::atomic<bool> killReturnedDuringTick{false};
    std::atomic<int> ticks{0};
    Start([&](Message& msg) -> LRESULT {
        if (msg.message == WM_TIMER && ++ticks == 1) {
            inside.Set();
            release.Wait(10000);
            killReturnedDuringTick = killReturned.load();
        }
        return 0;
    });
    ASSERT_TRUE(SetTimer(hwnd, 2, 1));
    ASSERT_EQ(inside.Wait(10000), WAIT_OBJECT_0);
    Thread killer = Thread::Start([&] {
        const bool existed = KillTimer(hwnd, 2);
        killReturned = true;
        return static_cast<DWORD>(existed);
    });
    EXPECT_EQ(killer.Wait(50), WAIT_TIMEOUT);
    release.Set();
    ASSERT_EQ(killer.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(killer.GetExitCode(), 1u);
    EXPECT_TRUE(SendMessage(hwnd, WM_USER).has_value());
    EXPECT_FALSE(killReturnedDuringTick);
    EXPECT_EQ(ticks.load(), 1);
}

TEST_F(TimerFixture, SettingATimerAgainRestartsItWithTheNewPeriod) {
    Event fired(true);
    Start([&](Message& msg) -> LRESULT {
        if (msg.message == WM_TIMER) {
            KillTimer(msg.hwnd, msg.wParam);
            fired.Set();
        }
        return 0;
    });
    ASSERT_TRUE(SetTimer(hwnd, 5, 600000));
    ASSERT_TRUE(SetTimer(hwnd, 5, 1));
    EXPECT_EQ(fired.Wait(10000), WAIT_OBJECT_0);
}

TEST_F(TimerFixture, DestroyedWindowHasNoTimers) {
    std::atomic<int> ticks{0};
    Start([&](Message& msg) -> LRESULT {
        if (msg.message == WM_TIMER) {
            ++ticks;
        }
        return 0;
    });
    ASSERT_TRUE(SetTimer(hwnd, 1, 1));
    window->Destroy();
    const int atDestroy = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.load(), atDestroy);
    EXPECT_FALSE(SetTimer(hwnd, 1, 1));
    EXPECT_FALSE(KillTimer(hwnd, 1));
}

// A handler that keeps posting to itself must not keep a due timer from
// firing, and the timer must not keep posts from running.
TEST(Timer, TimersAndPostsTakeTurns) {
    MessageQueue queue;
    int posts = 0;
    int ticks = 0;
    FnWindow window([&](Message& msg) -> LRESULT {
        if (msg.message == WM_USER) {
            ++posts;
            if (posts < 200000) {
                PostMessage(msg.hwnd, WM_USER);
            } else {
                PostQuitMessage(1); // the timer never got its turn
            }
        } else if (msg.message == WM_TIMER && ++ticks == 3) {
            PostQuitMessage(0);
        }
        return 0;
    });
    ASSERT_TRUE(window.Create());
    PostMessage(window.GetHandle(), WM_USER);
    ASSERT_TRUE(SetTimer(window.GetHandle(), 1, 1));
    EXPECT_EQ(queue.Run(), 0);
    EXPECT_GT(posts, 0);
}

} // namespace
} // namespace kestrix::win
