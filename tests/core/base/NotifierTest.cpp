#include "core/base/CKestrixException.h"
#include "core/base/CNotifier.h"
#include "platform/win/Event.h"
#include "platform/win/Thread.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using win::Event;
using win::INFINITE;
using win::Thread;
using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;

class CPingEvents : public CNotifierEventsBase {
public:
    virtual void OnPing(int /*n*/) {}
};

using PingList = CNotifier<CPingEvents>;

// Records what it receives in a shared log and then runs its action.
struct Named : CPingEvents {
    Named(std::string n, std::vector<std::string>* l)
        : name(std::move(n))
        , log(l) {}
    void OnPing(int) override {
        log->push_back(name);
        if (action) {
            action();
        }
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> action;
};

void Ping(PingList& list, int n = 0) {
    list.Fire([n](CPingEvents* l) { l->OnPing(n); });
}

struct CountedException : CKestrixException {
    explicit CountedException(int* deletedCount)
        : CKestrixException("CountedException")
        , deleted(deletedCount) {}
    ~CountedException() override { ++*deleted; }
    int* deleted;
};

TEST(Notifier, RegisterKeepsOneEntryPerListener) {
    PingList list;
    std::vector<std::string> log;
    Named a("a", &log), b("b", &log);
    EXPECT_EQ(list.Register(&a), 0);
    EXPECT_EQ(list.Register(&b), 1);
    EXPECT_EQ(list.Register(&a), 0);
    Ping(list);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    Named absent("x", &log);
    EXPECT_EQ(list.Unregister(&absent), -1);
    EXPECT_EQ(list.Unregister(&b), 1);
    EXPECT_EQ(list.Unregister(&b), -1);
    EXPECT_EQ(list.Unregister(&a), 0);
    EXPECT_FALSE(list.IsRegistered(&a));
}

TEST(Notifier, DisabledListFansOutNothing) {
    PingList list;
    std::vector<std::string> log;
    Named a("a", &log);
    list.Register(&a);
    list.SetEnabled(false);
    Ping(list);
    EXPECT_TRUE(log.empty());
    list.SetEnabled(true);
    Ping(list);
    EXPECT_EQ(log.size(), 1u);
}

// Listeners change the list while the event is fanned out: every listener
// still listed gets the event once, in order.
TEST(Notifier, FanOutSurvivesChangesMadeByListeners) {
    struct Case {
        const char* name;
        std::function<void(PingList&, std::vector<std::unique_ptr<Named>>&, int* deleted)> arm;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"b unregisters itself",
         [](PingList& list, auto& ls, int*) {
             ls[1]->action = [&list, b = ls[1].get()] {
                 list.Unregister(b);
             };
         },
         {"a", "b", "c", "d"}},
        {"b unregisters c, which comes later",
         [](PingList& list, auto& ls, int*) {
             ls[1]->action = [&list, c = ls[2].get()] {
                 list.Unregister(c);
             };
         },
         {"a", "b", "d"}},
        {"c unregisters a, which came earlier",
         [](PingList& list, auto& ls, int*) {
             ls[2]->action = [&list, a = ls[0].get()] {
                 list.Unregister(a);
             };
         },
         {"a", "b", "c", "d"}},
        {"b unregisters a and itself",
         [](PingList& list, auto& ls, int*) {
             ls[1]->action = [&list, a = ls[0].get(), b = ls[1].get()] {
                 list.Unregister(a);
                 list.Unregister(b);
             };
         },
         {"a", "b", "c", "d"}},
        {"b registers a new listener e",
         [](PingList& list, auto& ls, int*) {
             ls[1]->action = [&list, e = ls[4].get()] {
                 list.Register(e);
             };
         },
         {"a", "b", "c", "d", "e"}},
        {"b registers a again",
         [](PingList& list, auto& ls, int*) {
             ls[1]->action = [&list, a = ls[0].get()] {
                 list.Register(a);
             };
         },
         {"a", "b", "c", "d"}},
        {"b throws the program's exception",
         [](PingList&, auto& ls, int* deleted) {
             ls[1]->action = [deleted] {
                 throw new CountedException(deleted);
             };
         },
         {"a", "b", "c", "d"}},
        {"b throws something else",
         [](PingList&, auto& ls, int*) {
             ls[1]->action = [] {
                 throw std::runtime_error("x");
             };
         },
         {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        PingList list;
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Named>> ls;
        for (const char* n : {"a", "b", "c", "d", "e"}) {
            ls.push_back(std::make_unique<Named>(n, &log));
        }
        for (int i = 0; i < 4; ++i) {
            list.Register(ls[i].get());
        }
        int deleted = 0;
        c.arm(list, ls, &deleted);
        Ping(list);
        EXPECT_EQ(log, c.expected) << c.name;
        if (std::string(c.name) == "b throws the program's exception") {
            EXPECT_EQ(deleted, 1) << "the caught exception is deleted";
        }
        // The list is still usable, and a second fan-out sees the new state.
        for (auto& l : ls) {
            l->action = nullptr;
        }
        log.clear();
        Ping(list);
        for (const std::string& n : log) {
            EXPECT_EQ(std::count(log.begin(), log.end(), n), 1) << c.name;
        }
    }
}

// A fan-out over a long list reads it in pieces: changes made during the fan-out
// far ahead of it, behind it and at its end are seen as in a short list.
TEST(Notifier, LongListFanOutSeesChangesAheadAndBehind) {
    PingList list;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Named>> ls;
    for (int i = 0; i < 600; ++i) {
        ls.push_back(std::make_unique<Named>(std::to_string(i), &log));
        list.Register(ls.back().get());
    }
    Named late("late", &log);
    ls[300]->action = [&] {
        list.Unregister(ls[5].get());   // already reached
        list.Unregister(ls[301].get()); // next
        list.Unregister(ls[550].get()); // pieces ahead
        list.Register(&late);
    };
    Ping(list);
    std::vector<std::string> expected;
    for (int i = 0; i < 600; ++i) {
        if (i != 301 && i != 550) {
            expected.push_back(std::to_string(i));
        }
    }
    expected.push_back("late");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(list.Unregister(&late), 597);
    EXPECT_EQ(list.Unregister(ls[5].get()), -1);
}

// An entry whose marker is gone is dropped, and the others still get the event.
TEST(Notifier, EntryWithoutMarkerIsDropped) {
    struct Damaged : Named {
        using Named::Named;
        void LoseMarker() { m_marker = 0; }
    };
    PingList list;
    std::vector<std::string> log;
    Named a("a", &log), c("c", &log);
    Damaged b("b", &log);
    list.Register(&a);
    list.Register(&b);
    list.Register(&c);
    b.LoseMarker();
    Ping(list);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list.Unregister(&b), -1);
    EXPECT_EQ(list.Unregister(&c), 1);
}

// A listener in a callback on one thread: Unregister on another thread waits
// for that callback to end, so the listener may be deleted right after.
TEST(Notifier, UnregisterWaitsWhileAnotherThreadIsInsideTheListener) {
    PingList list;
    Event inside(true), release(true);
    std::atomic<bool> unregistered{false};
    std::atomic<bool> unregisteredDuringCallback{true};
    struct Blocking : CPingEvents {
        std::function<void()> body;
        void OnPing(int) override { body(); }
    } listener;
    listener.body = [&] {
        inside.Set();
        release.Wait(INFINITE);
        unregisteredDuringCallback = unregistered.load();
    };
    list.Register(&listener);
    Thread firing = Thread::Start([&] {
        Ping(list);
        return win::DWORD{0};
    });
    ASSERT_EQ(inside.Wait(10000), WAIT_OBJECT_0);
    Thread leaving = Thread::Start([&] {
        const int index = list.Unregister(&listener);
        unregistered = true;
        return static_cast<win::DWORD>(index);
    });
    EXPECT_EQ(leaving.Wait(50), WAIT_TIMEOUT); // a Unregister that does not wait returns here
    release.Set();
    ASSERT_EQ(leaving.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(leaving.GetExitCode(), 0u);
    EXPECT_FALSE(unregisteredDuringCallback.load());
    firing.Wait(INFINITE);
}

// A listener that left the list from its own callback is still waited for by
// a later Unregister on another thread (as its destructor does).
TEST(Notifier, UnregisterAfterSelfRemovalStillWaitsForTheCallback) {
    PingList list;
    Event inside(true), release(true);
    std::atomic<bool> callbackDone{false};
    struct Blocking : CPingEvents {
        std::function<void()> body;
        void OnPing(int) override { body(); }
    } listener;
    listener.body = [&] {
        EXPECT_EQ(list.Unregister(&listener), 0); // from inside: no wait
        inside.Set();
        release.Wait(INFINITE);
        callbackDone = true;
    };
    list.Register(&listener);
    Thread firing = Thread::Start([&] {
        Ping(list);
        return win::DWORD{0};
    });
    ASSERT_EQ(inside.Wait(10000), WAIT_OBJECT_0);
    Thread leaving = Thread::Start([&] {
        list.Unregister(&listener);
        return static_cast<win::DWORD>(callbackDone.load());
    });
    EXPECT_EQ(leaving.Wait(50), WAIT_TIMEOUT);
    release.Set();
    ASSERT_EQ(leaving.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(leaving.GetExitCode(), 1u);
    firing.Wait(INFINITE);
}

// A fan-out loop left early releases its listener with EndFanOut.
TEST(Notifier, FanOutLeftEarlyReleasesItsListener) {
    PingList list;
    CPingEvents a, b;
    list.Register(&a);
    list.Register(&b);
    int position = 0;
    CPingEvents* listener = nullptr;
    ASSERT_TRUE(list.GetNext(position, listener));
    EXPECT_EQ(listener, &a);
    list.EndFanOut(position);
    Thread leaving = Thread::Start([&] { return static_cast<win::DWORD>(list.Unregister(&a)); });
    EXPECT_EQ(leaving.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(leaving.GetExitCode(), 0u);
}

// Sources on several threads fan out while other threads make, register,
// unregister and delete listeners. A listener touched after its Unregister
// returned shows up as a use after free under the sanitizers.
TEST(Notifier, ConcurrentFanOutsAndListenerChurn) {
    PingList list;
    struct Counting : CPingEvents {
        std::atomic<int> calls{0};
        void OnPing(int) override { calls.fetch_add(1, std::memory_order_relaxed); }
    };
    Counting steady;
    list.Register(&steady);
    std::atomic<bool> stop{false};
    std::vector<Thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.push_back(Thread::Start([&] {
            while (!stop) {
                Ping(list);
            }
            return win::DWORD{0};
        }));
    }
    std::vector<Thread> churners;
    for (int i = 0; i < 2; ++i) {
        churners.push_back(Thread::Start([&] {
            for (int n = 0; n < 3000; ++n) {
                auto listener = std::make_unique<Counting>();
                list.Register(listener.get());
                list.Unregister(listener.get());
            }
            return win::DWORD{0};
        }));
    }
    for (Thread& t : churners) {
        EXPECT_EQ(t.Wait(60000), WAIT_OBJECT_0);
    }
    stop = true;
    for (Thread& t : threads) {
        EXPECT_EQ(t.Wait(60000), WAIT_OBJECT_0);
    }
    EXPECT_GT(steady.calls.load(), 0);
}

} // namespace
} // namespace kestrix
