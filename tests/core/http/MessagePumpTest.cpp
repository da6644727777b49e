/*
 * Checks that a timed wait goes on delivering posted messages and window timers to the calling
 * thread, yet still lasts its full time, and that it also works on a thread that has no message
 * queue.
 */
#include "core/http/MessagePump.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace kestrix {
namespace {

using Clock = std::chrono::steady_clock;

struct RecordingWindow : win::Window {
    ~RecordingWindow() override { Destroy(); }
    win::LRESULT WindowProc(win::Message& msg) override {
        seen.push_back(msg.message);
        if (msg.message == win::WM_TIMER) {
            // A window timer repeats until it is killed, so without this the 10 ms timer would be
            // recorded many times during the 200 ms wait.
            win::KillTimer(GetHandle(), msg.wParam);
        }
        return 0;
    }
    std::vector<win::UINT> seen;
};

TEST(WaitWithMessages, DeliversPostsAndTimersWhileItWaits) {
    win::MessageQueue queue;
    RecordingWindow window;
    ASSERT_TRUE(window.Create());
    ASSERT_TRUE(win::PostMessage(window.GetHandle(), win::WM_USER + 1));
    ASSERT_TRUE(win::SetTimer(window.GetHandle(), 7, 10));

    const Clock::time_point start = Clock::now();
    WaitWithMessages(200);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
    // Which comes first depends on when the timer fell due.
    std::sort(window.seen.begin(), window.seen.end());
    // WM_TIMER is the smaller number, so it sorts first; comparing whole vectors also rules out a
    // message delivered twice.
    EXPECT_EQ(window.seen, (std::vector<win::UINT>{win::WM_TIMER, win::WM_USER + 1}));
}

TEST(WaitWithMessages, WaitsOnAThreadWithoutAQueue) {
    ASSERT_FALSE(win::MessageQueue::CurrentThreadHasQueue());
    const Clock::time_point start = Clock::now();
    WaitWithMessages(30);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

} // namespace
} // namespace kestrix
