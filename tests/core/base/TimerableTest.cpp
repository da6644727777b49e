#include "core/base/CKestrixException.h"
#include "core/base/CTimerable.h"
#include "platform/win/MessageQueue.h"
#include "tests/platform/win/LoopThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using win::Event;
using win::Message;
using win::WAIT_OBJECT_0;

struct CountedException : CKestrixException {
    explicit CountedException(std::atomic<int>* deletedCount)
        : CKestrixException("OnTimer")
        , deleted(deletedCount) {}
    ~CountedException() override { ++*deleted; }
    std::atomic<int>* deleted;
};

class CRecordingOwner : public CTimerable {
public:
    ~CRecordingOwner() override { DestroyTimerWindow(); }

    void OnTimer(win::UINT_PTR id) override {
        timerThread = win::GetCurrentThreadId();
        timerId = id;
        win::KillTimer(GetTimerWindow(), id);
        if (throwFromTimer) {
            throw new CountedException(&exceptionsDeleted);
        }
        fired.Set();
    }
    void OnMessage(const Message* msg) override {
        messages.push_back(msg->message);
        if (auto* text = win::PayloadAs<std::string>(*msg)) {
            texts.push_back(*text);
        }
        if (msg->message == 0x4FF) {
            throw std::runtime_error("owner failure");
        }
    }

    std::atomic<win::ThreadId> timerThread{0};
    std::atomic<win::UINT_PTR> timerId{0};
    std::atomic<bool> throwFromTimer{false};
    std::atomic<int> exceptionsDeleted{0};
    Event fired{false, false};
    std::vector<win::UINT> messages;
    std::vector<std::string> texts;
};

// The owner's window lives on its own loop thread.
struct Timerable : ::testing::Test {
    void SetUp() override {
        loop = std::make_unique<win::test::LoopThread>(
            [this] { window = owner.CreateTimerWindow(); }, [this] { owner.DestroyTimerWindow(); });
    }
    void TearDown() override { loop.reset(); }

    CRecordingOwner owner;
    win::HWND window = 0;
    std::unique_ptr<win::test::LoopThread> loop;
};

TEST_F(Timerable, TimerArmedFromAnotherThreadFiresOnTheWindowsThread) {
    ASSERT_NE(window, 0u);
    EXPECT_EQ(owner.CreateTimerWindow(), window); // made once
    ASSERT_TRUE(owner.SetTimer(18, 5));
    ASSERT_EQ(owner.fired.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(owner.timerThread.load(), loop->Id());
    EXPECT_NE(owner.timerThread.load(), win::GetCurrentThreadId());
    EXPECT_EQ(owner.timerId.load(), 18u);
}

TEST_F(Timerable, MessagesFrom0x402UpReachOnMessage) {
    const win::UINT sent[] = {0x400, 0x401, 0x402, 0x4D0, 0x1101};
    for (const win::UINT m : sent) {
        // 0x401 asks for a timer of id 0 and period 0: kill it right after.
        ASSERT_TRUE(
            win::SendMessage(window, m, 0, 0, win::MakePayload<std::string>("p")).has_value());
        win::KillTimer(window, 0);
    }
    EXPECT_EQ(owner.messages, (std::vector<win::UINT>{0x402, 0x4D0, 0x1101}));
    EXPECT_EQ(owner.texts.size(), 3u);
    EXPECT_EQ(win::GetWindowThreadId(window), loop->Id());
}

TEST_F(Timerable, OwnerFailuresAreCaughtAndTheLoopGoesOn) {
    owner.throwFromTimer = true;
    ASSERT_TRUE(owner.SetTimer(3, 1));
    ASSERT_TRUE(win::SendMessage(window, 0x4FF).has_value());
    // The timer's CKestrixException was deleted once the tick ran.
    for (int i = 0; i < 1000 && owner.exceptionsDeleted.load() == 0; ++i) {
        win::SendMessage(window, 0x403);
    }
    EXPECT_EQ(owner.exceptionsDeleted.load(), 1);
    owner.throwFromTimer = false;
    ASSERT_TRUE(owner.SetTimer(4, 1));
    EXPECT_EQ(owner.fired.Wait(10000), WAIT_OBJECT_0);
}

// Without a message queue on the thread the window cannot be made, and a
// timer asked for there is refused rather than never firing.
TEST(TimerableWithoutLoop, WindowCannotBeMadeOnAThreadWithoutAQueue) {
    CRecordingOwner owner;
    win::HWND window = 1;
    bool armed = true;
    win::Thread bare = win::Thread::Start([&] {
        window = owner.CreateTimerWindow();
        armed = owner.SetTimer(1, 1);
        return win::DWORD{0};
    });
    bare.Wait(win::INFINITE);
    EXPECT_EQ(window, 0u);
    EXPECT_FALSE(armed);
    EXPECT_EQ(owner.GetTimerWindow(), 0u);
}

TEST(TimerableWithoutLoop, WindowIsAChildWithControlId1001) {
    win::MessageQueue queue;
    CRecordingOwner owner;
    ASSERT_NE(owner.CreateTimerWindow(), 0u);
    CWndTimerProcessor probe(&owner);
    EXPECT_EQ(probe.GetDlgCtrlID(), 1001);
    owner.DestroyTimerWindow();
    EXPECT_EQ(owner.GetTimerWindow(), 0u);
}

} // namespace
} // namespace kestrix
