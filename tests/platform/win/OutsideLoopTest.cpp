#include "LoopThread.h"
#include "platform/win/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kestrix::win {
namespace {

using test::FnWindow;

// The queue is pumped the way the GUI toolkit pumps the UI thread: a wake-up
// schedules DispatchPending, which answers when to come back for timers.
struct OutsideLoop : ::testing::Test {
    OutsideLoop() {
        queue.SetWakeup([this] {
            ++wakeups;
            woke.Set();
        });
    }
    ~OutsideLoop() override { queue.SetWakeup(nullptr); }

    MessageQueue queue;
    std::atomic<int> wakeups{0};
    Event woke{false, false};
    std::vector<UINT> seen;
    FnWindow window{[this](Message& msg) -> LRESULT {
        seen.push_back(msg.message);
        if (msg.message == WM_USER + 1) {
            PostMessage(msg.hwnd, WM_USER + 2); // arrives during a dispatch
        }
        return static_cast<LRESULT>(msg.wParam);
    }};
};

TEST_F(OutsideLoop, APostFromAnotherThreadWakesTheLoopAndIsDispatched) {
    ASSERT_TRUE(window.Create());
    Thread poster = Thread::Start(
        [this] { return static_cast<DWORD>(PostMessage(window.GetHandle(), WM_USER)); });
    ASSERT_EQ(woke.Wait(10000), WAIT_OBJECT_0);
    poster.Wait(INFINITE);
    EXPECT_TRUE(seen.empty()); // nothing runs until the outside loop dispatches
    EXPECT_EQ(queue.DispatchPending(), std::nullopt);
    EXPECT_EQ(seen, std::vector<UINT>{WM_USER});
}

TEST_F(OutsideLoop, MessagesPostedDuringADispatchWaitForTheNextOne) {
    ASSERT_TRUE(window.Create());
    PostMessage(window.GetHandle(), WM_USER + 1);
    EXPECT_EQ(queue.DispatchPending(), std::chrono::milliseconds(0));
    EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 1});
    EXPECT_EQ(queue.DispatchPending(), std::nullopt);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_GE(wakeups.load(), 2);
}

TEST_F(OutsideLoop, SendFromAnotherThreadIsAnsweredByTheDispatch) {
    ASSERT_TRUE(window.Create());
    Thread sender = Thread::Start([this] {
        return static_cast<DWORD>(SendMessage(window.GetHandle(), WM_USER, 9).value_or(-1));
    });
    ASSERT_EQ(woke.Wait(10000), WAIT_OBJECT_0);
    queue.DispatchPending();
    ASSERT_EQ(sender.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(sender.GetExitCode(), 9u);
}

TEST_F(OutsideLoop, DispatchTellsWhenTheNextTimerIsDue) {
    ASSERT_TRUE(window.Create());
    ASSERT_TRUE(SetTimer(window.GetHandle(), 4, 30));
    EXPECT_GE(wakeups.load(), 1);
    const auto delay = queue.DispatchPending();
    ASSERT_TRUE(delay.has_value());
    EXPECT_GT(delay->count(), 0);
    EXPECT_LE(delay->count(), 30);
    EXPECT_TRUE(seen.empty());
    std::this_thread::sleep_for(*delay); // what the outside loop's timer does
    queue.DispatchPending();
    EXPECT_EQ(seen, std::vector<UINT>{WM_TIMER});
    EXPECT_TRUE(KillTimer(window.GetHandle(), 4));
    EXPECT_EQ(queue.DispatchPending(), std::nullopt);
}

// Two timers are due in one dispatch; the first one's handler kills the
// second, which then must not fire.
TEST(OutsideLoopTimers, TimerKilledByAnEarlierTickOfTheSameDispatchDoesNotFire) {
    MessageQueue queue;
    std::vector<WPARAM> fired;
    FnWindow window([&](Message& msg) -> LRESULT {
        if (msg.message == WM_TIMER) {
            fired.push_back(msg.wParam);
            KillTimer(msg.hwnd, 1);
            KillTimer(msg.hwnd, 2);
        }
        return 0;
    });
    ASSERT_TRUE(window.Create());
    ASSERT_TRUE(SetTimer(window.GetHandle(), 1, 1));
    ASSERT_TRUE(SetTimer(window.GetHandle(), 2, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // both due
    queue.DispatchPending();
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(OutsideLoop, QuitReachesTheThreadMessageHandlerAndClosesTheQueue) {
    std::vector<UINT> threadMessages;
    queue.SetThreadMessageHandler([&](Message& msg) { threadMessages.push_back(msg.message); });
    PostThreadMessage(queue.GetThreadId(), 0x4D0);
    PostQuitMessage(0);
    EXPECT_EQ(queue.DispatchPending(), std::nullopt);
    EXPECT_EQ(threadMessages, (std::vector<UINT>{0x4D0, WM_QUIT}));
    EXPECT_TRUE(queue.IsClosing());
}

} // namespace
} // namespace kestrix::win
