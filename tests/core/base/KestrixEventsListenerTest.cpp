#include "core/base/CKestrixEventsListener.h"
#include "core/base/CKestrixHub.h"
#include "core/base/TAttachedListener.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kestrix {
namespace {

// Stands in for the application and the document: their lists installed into
// the hub, as they do at start-up.
struct Hub : ::testing::Test {
    void SetUp() override { hub.InstallApplication(nullptr, &appListeners); }
    void TearDown() override {
        hub.RemoveDocument();
        hub.RemoveApplication();
    }
    void InstallDocument() {
        hub.InstallDocument(nullptr, &docListeners, [this] { return docStop.load(); });
    }

    CKestrixHub& hub = CKestrixHub::Get();
    CNotifier<CKestrixAppEvents> appListeners;
    CNotifier<CKestrixEvents> docListeners;
    std::atomic<bool> docStop{false};
};

struct CountingListener : CKestrixEventsListener {
    void OnAppStarted(CKestrixApp* app) override {
        CKestrixEventsListener::OnAppStarted(app);
        ++started;
        if (onStarted) {
            onStarted();
        }
    }
    int started = 0;
    std::function<void()> onStarted;
};

TEST_F(Hub, ListenerMadeBeforeStartJoinsTheDocumentWhenTheApplicationStarts) {
    InstallDocument();
    docStop = true;
    CountingListener listener;
    listener.Attach();
    EXPECT_TRUE(appListeners.IsRegistered(&listener));
    EXPECT_FALSE(docListeners.IsRegistered(&listener));

    hub.FireAppStarted();
    EXPECT_EQ(listener.started, 1);
    EXPECT_TRUE(docListeners.IsRegistered(&listener));
    EXPECT_TRUE(listener.stopRequested);

    listener.Unregister();
    EXPECT_FALSE(appListeners.IsRegistered(&listener));
    EXPECT_FALSE(docListeners.IsRegistered(&listener));
}

TEST_F(Hub, ListenerMadeAfterStartJoinsAtOnce) {
    InstallDocument();
    hub.FireAppStarted();
    CountingListener listener;
    listener.Attach();
    EXPECT_EQ(listener.started, 1);
    EXPECT_TRUE(docListeners.IsRegistered(&listener));
    EXPECT_FALSE(listener.stopRequested);
}

// A listener attached from inside the started event (it is appended to the
// list being fanned out) gets the event exactly once.
TEST_F(Hub, ListenerAttachedDuringTheStartedEventHearsItOnce) {
    InstallDocument();
    CountingListener first;
    std::unique_ptr<CountingListener> late;
    first.onStarted = [&] {
        late = std::make_unique<CountingListener>();
        late->Attach();
    };
    first.Attach();
    hub.FireAppStarted();
    ASSERT_TRUE(late);
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(late->started, 1);
    EXPECT_TRUE(docListeners.IsRegistered(late.get()));
    late->Unregister();
}

TEST_F(Hub, WithoutADocumentOnlyTheApplicationListIsUsed) {
    CountingListener listener;
    listener.Attach();
    hub.FireAppStarted();
    EXPECT_EQ(listener.started, 1);
    EXPECT_FALSE(hub.HasDocument());
    listener.Unregister();
    EXPECT_FALSE(appListeners.IsRegistered(&listener));
}

TEST_F(Hub, DefaultHandlersKeepTheFlags) {
    CountingListener listener;
    EXPECT_FALSE(listener.searching);
    EXPECT_FALSE(listener.stopRequested);
    EXPECT_FALSE(listener.appClosing);

    listener.stopRequested = true;
    listener.OnSearchStarting(nullptr);
    EXPECT_TRUE(listener.searching);
    EXPECT_FALSE(listener.stopRequested);
    listener.OnStopSearch(nullptr);
    EXPECT_TRUE(listener.stopRequested);
    listener.OnSearchDone(nullptr);
    EXPECT_FALSE(listener.searching);
    listener.OnAppClosing();
    EXPECT_TRUE(listener.appClosing);
}

TEST_F(Hub, DocumentEventsReachJoinedListeners) {
    InstallDocument();
    hub.FireAppStarted();
    CountingListener a, b;
    a.Attach();
    b.Attach();
    docListeners.Fire([](CKestrixEvents* l) { l->OnSearchStarting(nullptr); });
    EXPECT_TRUE(a.searching);
    EXPECT_TRUE(b.searching);
    docListeners.Fire([](CKestrixEvents* l) { l->OnStopSearch(nullptr); });
    EXPECT_TRUE(a.stopRequested);
    a.Unregister();
    b.Unregister();
}

// The wrapper attaches the complete object and leaves before any part of it
// goes; an override of the started event runs in the complete object.
TEST_F(Hub, AttachedListenerJoinsWhenBuiltAndLeavesFirst) {
    InstallDocument();
    hub.FireAppStarted();
    struct Panel : CKestrixEventsListener {
        explicit Panel(std::vector<int>* seen)
            : log(seen) {}
        void OnAppStarted(CKestrixApp* app) override {
            CKestrixEventsListener::OnAppStarted(app);
            log->push_back(value);
        }
        std::vector<int>* log;
        int value = 7; // set by the time the complete object attaches
    };
    std::vector<int> seen;
    auto panel = std::make_unique<TAttachedListener<Panel>>(&seen);
    EXPECT_EQ(seen, std::vector<int>{7});
    CKestrixEvents* asDocListener = panel.get();
    EXPECT_TRUE(docListeners.IsRegistered(asDocListener));
    panel.reset();
    // Both lists are empty again.
    int position = 0;
    CKestrixEvents* docListener = nullptr;
    EXPECT_FALSE(docListeners.GetNext(position, docListener));
    position = 0;
    CKestrixAppEvents* appListener = nullptr;
    EXPECT_FALSE(appListeners.GetNext(position, appListener));
}

} // namespace
} // namespace kestrix
