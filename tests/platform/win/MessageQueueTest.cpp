#include "platform/win/MessageQueue.h"

#include "LoopThread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix::win {
namespace {

using test::FnWindow;
using test::LoopThread;
using test::Tracked;

TEST(MessageQueue, PostedMessagesRunInOrderOnTheWindowsThread) {
    std::vector<UINT> seen;
    std::vector<std::string> texts;
    ThreadId handlerThread = 0;
    std::unique_ptr<FnWindow> window;
    LoopThread loop(
        [&] {
            window = std::make_unique<FnWindow>([&](Message& msg) -> LRESULT {
                handlerThread = GetCurrentThreadId();
                seen.push_back(msg.message);
                if (auto* text = PayloadAs<std::string>(msg)) {
                    texts.push_back(std::move(*text));
                }
                return 0;
            });
            ASSERT_TRUE(window->Create());
        },
        [&] { window.reset(); });
    const HWND hwnd = window->GetHandle();
    EXPECT_EQ(GetWindowThreadId(hwnd), loop.Id());

    for (UINT m = WM_USER; m < WM_USER + 5; ++m) {
        EXPECT_TRUE(PostMessage(hwnd, m, 0, 0, MakePayload<std::string>("t" + std::to_string(m))));
    }
    const ThreadId loopThread = loop.GetThread().GetId();
    loop.Quit();
    EXPECT_EQ(seen,
              (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
    EXPECT_EQ(texts.front(), "t1024");
    EXPECT_EQ(handlerThread, loopThread);
}

TEST(MessageQueue, WindowNeedsAQueueOnItsThread) {
    bool created = true;
    Thread bare = Thread::Start([&] {
        FnWindow window(nullptr);
        created = window.Create();
        return DWORD{0};
    });
    bare.Wait(INFINITE);
    EXPECT_FALSE(created);
    EXPECT_FALSE(PostThreadMessage(bare.GetId(), WM_USER));
}

TEST(MessageQueue, OneQueuePerThread) {
    MessageQueue queue;
    EXPECT_TRUE(MessageQueue::CurrentThreadHasQueue());
    EXPECT_THROW(MessageQueue second, std::logic_error);
}

TEST(MessageQueue, SendAnswersFromTheReceiversThread) {
    std::unique_ptr<FnWindow> window;
    LoopThread loop(
        [&] {
            window = std::make_unique<FnWindow>([&](Message& msg) -> LRESULT {
                return static_cast<LRESULT>(msg.wParam * 2 + GetCurrentThreadId() * 0);
            });
            window->Create();
        },
        [&] { window.reset(); });
    EXPECT_EQ(SendMessage(window->GetHandle(), WM_USER, 21), 42);
    EXPECT_FALSE(SendMessage(0, WM_USER).has_value());
}

// A thread that is itself waiting in a send still answers what is sent to it,
// so two threads sending to each other do not lock up.
TEST(MessageQueue, SendersAnswerSendsWhileTheyWait) {
    std::unique_ptr<FnWindow> a, b;
    std::atomic<HWND> bHandle{0};
    LoopThread loopB(
        [&] {
            b = std::make_unique<FnWindow>([&](Message& msg) -> LRESULT {
                if (msg.message == WM_USER) {
                    // Call back into A while A waits for this answer.
                    return *SendMessage(static_cast<HWND>(msg.wParam), WM_USER + 1) + 1;
                }
                return 0;
            });
            b->Create();
            bHandle = b->GetHandle();
        },
        [&] { b.reset(); });

    MessageQueue queueA;
    a = std::make_unique<FnWindow>([](Message&) -> LRESULT { return 10; });
    ASSERT_TRUE(a->Create());
    EXPECT_EQ(SendMessage(bHandle, WM_USER, a->GetHandle()), 11);
    a.reset();
}

// The receiver's loop has taken WM_QUIT, but its thread lives on: a send must
// not wait for it.
TEST(MessageQueue, SendToAClosingReceiverReturnsAtOnce) {
    std::unique_ptr<FnWindow> window;
    Event loopEnded(true), release(true);
    std::atomic<HWND> hwnd{0};
    Thread receiver = Thread::Start([&] {
        MessageQueue queue;
        window = std::make_unique<FnWindow>([](Message&) -> LRESULT { return 1; });
        window->Create();
        hwnd = window->GetHandle();
        PostQuitMessage(3);
        const int code = queue.Run();
        loopEnded.Set();
        release.Wait(INFINITE); // alive, but never reading its queue again
        window.reset();
        return static_cast<DWORD>(code);
    });
    ASSERT_EQ(loopEnded.Wait(10000), WAIT_OBJECT_0);
    EXPECT_FALSE(SendMessage(hwnd, WM_USER).has_value());
    EXPECT_FALSE(PostMessage(hwnd, WM_USER));
    release.Set();
    receiver.Wait(INFINITE);
    EXPECT_EQ(receiver.GetExitCode(), 3u);
}

// A send already waiting when the receiver closes gets no answer instead of
// waiting for ever.
TEST(MessageQueue, PendingSendFailsWhenTheReceiverCloses) {
    std::unique_ptr<FnWindow> window;
    Event created(true), sendQueued(true);
    std::atomic<HWND> hwnd{0};
    Thread receiver = Thread::Start([&] {
        auto queue = std::make_unique<MessageQueue>();
        // The wake-up tells that the send is in the queue.
        queue->SetWakeup([&] { sendQueued.Set(); });
        window = std::make_unique<FnWindow>([](Message&) -> LRESULT { return 1; });
        window->Create();
        hwnd = window->GetHandle();
        created.Set();
        sendQueued.Wait(INFINITE);
        queue.reset(); // closes without ever reading
        window.reset();
        return DWORD{0};
    });
    created.Wait(INFINITE);
    EXPECT_FALSE(SendMessage(hwnd, WM_USER).has_value());
    receiver.Wait(INFINITE);
}

TEST(MessageQueue, PayloadsAreFreedWhenMessagesAreDropped) {
    auto freed = std::make_shared<int>(0);
    auto tracked = [&] {
        return MakePayload<Tracked>(freed);
    };

    // Delivered: freed after the handler ran, on the receiver's thread.
    {
        std::unique_ptr<FnWindow> window;
        int freedDuringHandler = -1;
        LoopThread loop(
            [&] {
                window = std::make_unique<FnWindow>([&](Message&) -> LRESULT {
                    freedDuringHandler = *freed;
                    return 0;
                });
                window->Create();
            },
            [&] { window.reset(); });
        EXPECT_TRUE(PostMessage(window->GetHandle(), WM_USER, 0, 0, tracked()));
        EXPECT_TRUE(SendMessage(window->GetHandle(), WM_USER, 0, 0, tracked()).has_value());
        loop.Quit();
        EXPECT_EQ(freedDuringHandler, 1); // the posted one was freed before the send ran
        EXPECT_EQ(*freed, 2);
    }

    *freed = 0;
    // Refused: no such window, a destroyed window, no such thread.
    EXPECT_FALSE(PostMessage(0, WM_USER, 0, 0, tracked()));
    {
        MessageQueue queue;
        FnWindow window(nullptr);
        window.Create();
        const HWND gone = window.GetHandle();
        window.Destroy();
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0, tracked()));
    }
    EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, WM_USER, 0, 0, tracked()));
    EXPECT_EQ(*freed, 3);

    *freed = 0;
    // Queued for a window destroyed before delivery, and queued when the
    // queue itself goes.
    {
        MessageQueue queue;
        FnWindow window(nullptr);
        window.Create();
        EXPECT_TRUE(PostMessage(window.GetHandle(), WM_USER, 0, 0, tracked()));
        EXPECT_TRUE(PostThreadMessage(queue.GetThreadId(), WM_USER, 0, 0, tracked()));
        window.Destroy();
        PostQuitMessage(0);
        EXPECT_TRUE(PostThreadMessage(queue.GetThreadId(), WM_USER, 0, 0, tracked()));
        EXPECT_EQ(queue.Run(), 0); // drops the first, skips the thread message, quits
        EXPECT_EQ(*freed, 3);
    }
}

// A thread that waits with DispatchMessagesFor still answers sends and runs
// its posted messages, but leaves WM_QUIT to its loop.
TEST(MessageQueue, WaitingWithMessagesDeliversThemAndLeavesQuit) {
    MessageQueue queue;
    Event sendQueued(true);
    queue.SetWakeup([&] { sendQueued.Set(); });
    std::vector<UINT> seen;
    FnWindow window([&](Message& msg) -> LRESULT {
        seen.push_back(msg.message);
        return 5;
    });
    ASSERT_TRUE(window.Create());
    const HWND hwnd = window.GetHandle();
    Thread sender = Thread::Start(
        [&] { return static_cast<DWORD>(SendMessage(hwnd, WM_USER + 7).value_or(-1)); });
    ASSERT_EQ(sendQueued.Wait(10000), WAIT_OBJECT_0);
    queue.SetWakeup(nullptr);
    PostMessage(hwnd, WM_USER);
    PostQuitMessage(2);
    PostMessage(hwnd, WM_USER + 1);

    const auto start = std::chrono::steady_clock::now();
    DispatchMessagesFor(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 7, WM_USER}));
    ASSERT_EQ(sender.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(sender.GetExitCode(), 5u);
    EXPECT_EQ(queue.Run(), 2);
    EXPECT_EQ(seen.size(), 2u); // what came after WM_QUIT is dropped with the queue
}

TEST(MessageQueue, ThreadMessagesAndQuitCode) {
    MessageQueue queue;
    std::vector<UINT> threadMessages;
    queue.SetThreadMessageHandler([&](Message& msg) { threadMessages.push_back(msg.message); });
    EXPECT_TRUE(PostThreadMessage(queue.GetThreadId(), 0x4D0));
    Message msg;
    ASSERT_TRUE(queue.GetMessage(msg));
    EXPECT_EQ(msg.hwnd, 0u);
    EXPECT_EQ(msg.message, 0x4D0u);
    queue.DispatchMessage(msg);
    EXPECT_TRUE(PostThreadMessage(queue.GetThreadId(), 0x4E2));
    PostQuitMessage(5);
    EXPECT_EQ(queue.Run(), 5);
    EXPECT_EQ(threadMessages, (std::vector<UINT>{0x4D0, 0x4E2}));
    EXPECT_TRUE(queue.IsClosing());
    EXPECT_FALSE(PostThreadMessage(queue.GetThreadId(), WM_USER));
    EXPECT_FALSE(queue.GetMessage(msg));
}

TEST(MessageQueue, AThrowingHandlerDoesNotEndTheLoop) {
    std::unique_ptr<FnWindow> window;
    int handled = 0;
    LoopThread loop(
        [&] {
            window = std::make_unique<FnWindow>([&](Message& msg) -> LRESULT {
                ++handled;
                if (msg.wParam == 1) {
                    throw std::runtime_error("handler failure");
                }
                return 7;
            });
            window->Create();
        },
        [&] { window.reset(); });
    EXPECT_TRUE(PostMessage(window->GetHandle(), WM_USER, 1));
    EXPECT_EQ(SendMessage(window->GetHandle(), WM_USER, 2), 7);
    loop.Quit();
    EXPECT_EQ(handled, 2);
}

// Destroying a window from another thread waits for a delivery in progress, so
// the window object may go as soon as Destroy returns.
TEST(MessageQueue, DestroyFromAnotherThreadWaitsForTheRunningHandler) {
    Event inside(true), release(true);
    std::atomic<bool> handlerDone{false};
    std::atomic<bool> destroyReturned{false};
    bool destroyBeforeHandlerEnd = false;
    std::unique_ptr<FnWindow> window;
    LoopThread loop([&] {
        window = std::make_unique<FnWindow>([&](Message&) -> LRESULT {
            inside.Set();
            release.Wait(10000);
            destroyBeforeHandlerEnd = destroyReturned.load();
            handlerDone = true;
            return 0;
        });
        window->Create();
    });
    PostMessage(window->GetHandle(), WM_USER);
    ASSERT_EQ(inside.Wait(10000), WAIT_OBJECT_0);
    Thread destroyer = Thread::Start([&] {
        window->Destroy();
        destroyReturned = true;
        return DWORD{0};
    });
    // Give a Destroy that does not wait the chance to return early.
    EXPECT_EQ(destroyer.Wait(50), WAIT_TIMEOUT);
    release.Set();
    EXPECT_EQ(destroyer.Wait(10000), WAIT_OBJECT_0);
    EXPECT_TRUE(handlerDone);
    loop.Quit();
    EXPECT_FALSE(destroyBeforeHandlerEnd);
    window.reset();
}

// A window may destroy (and delete) itself from its own handler.
TEST(MessageQueue, WindowDestroyedFromItsOwnHandler) {
    MessageQueue queue;
    FnWindow* self = nullptr;
    self = new FnWindow([&](Message&) -> LRESULT {
        PostQuitMessage(0);
        delete self; // nothing of the handler is touched after this
        return 0;
    });
    ASSERT_TRUE(self->Create());
    const HWND hwnd = self->GetHandle();
    PostMessage(hwnd, WM_USER);
    EXPECT_EQ(queue.Run(), 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

} // namespace
} // namespace kestrix::win
