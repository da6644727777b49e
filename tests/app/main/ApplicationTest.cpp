#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"
#include "app/startup/CConfigExtracter.h"
#include "core/base/CKestrixException.h"
#include "core/config/CConfigData.h"
#include "core/results/CResultsProcessor.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/toplevel.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// A program tree of its own: <root>/Bin/kestrix and a private profile.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.mkdir("Bin");
        m_tree.mkdir("config");
        setenv("XDG_CONFIG_HOME", (m_tree.path() / "config").c_str(), 1);
        GetConfigData().SetProgramPath((m_tree.path() / "Bin" / "kestrix").string());
        m_adapter = std::make_unique<CUiAdapter>(wxTheApp);
    }
    void TearDown() override { m_adapter.reset(); }

    test::TempDir m_tree;
    std::unique_ptr<CUiAdapter> m_adapter;
};

// Every step recorded; none does its work unless a test lets it.
class RecordingApp : public CKestrixApp {
public:
    std::vector<std::string> steps;
    bool checksPass = true;
    bool resultsThreadEnds = true;

protected:
    bool StartSingleInstance() override { return Step("single instance"); }
    void CreateImageList() override { Step("image list"); }
    void CreateMaintenance() override { Step("maintenance"); }
    void CreateThreadPool() override { Step("thread pool"); }
    void CreateDeployment() override { Step("deployment"); }
    void StartResultsThread() override { Step("results thread"); }
    bool RunStartupChecks() override { return Step("start-up checks") && checksPass; }
    bool ProcessShellCommand() override { return Step("shell command"); }
    void PostResultsStarted() override { Step("results started"); }
    void CreatePlugInsManager() override { Step("plug-ins manager"); }
    void ShowMainWindow() override { Step("main window"); }
    void PostAppStarted() override {
        Step("app started posted");
        OnAppStarted();
    }
    void InitializeDocument() override { Step("document initialised"); }
    void FireAppStarted() override { Step("started fan-out"); }
    void WriteRootPath() override { Step("root path"); }
    void DeleteMaintenance() override { Step("delete maintenance"); }
    void DeleteDeployment() override { Step("delete deployment"); }
    void ReleaseConfigInterface() override { Step("release configuration interface"); }
    bool QuitResultsThread() override {
        Step("quit results thread");
        return resultsThreadEnds;
    }
    void ShutDownThreadPool() override { Step("shut down pool"); }
    void DeletePlugIns() override { Step("delete plug-ins"); }
    void StopSingleInstance() override { Step("stop single instance"); }

private:
    bool Step(const char* name) {
        steps.emplace_back(name);
        return true;
    }
};

const std::vector<std::string> kExitSteps = {
    "delete maintenance",  "delete deployment", "release configuration interface",
    "quit results thread", "shut down pool",    "delete plug-ins",
    "stop single instance"};

TEST_F(AppTest, StartsAndEndsInItsFixedOrder) {
    RecordingApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const std::vector<std::string> start = {
        "single instance",      "image list",       "maintenance",     "thread pool",
        "deployment",           "results thread",   "start-up checks", "shell command",
        "results started",      "plug-ins manager", "main window",     "app started posted",
        "document initialised", "started fan-out",  "root path"};
    EXPECT_EQ(app.steps, start);
    EXPECT_TRUE(app.IsStarted());

    app.steps.clear();
    app.ExitInstance();
    EXPECT_EQ(app.steps, kExitSteps);
    EXPECT_FALSE(app.HasStragglers());
}

TEST_F(AppTest, AFailedCheckEndsStartUpBeforeAnyWindow) {
    RecordingApp app;
    app.checksPass = false;
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(app.steps.back(), "start-up checks");
    EXPECT_FALSE(app.IsStarted());
}

// With the embedding or automation switch the checks run and nothing else starts: no
// document, no window, no plug-ins; a document named beside the switch is not opened.
TEST_F(AppTest, AnEmbeddingStartRunsTheChecksAndMakesNoWindow) {
    struct Case {
        std::vector<std::string> args;
        bool embedding;
    };
    const std::vector<Case> cases{
        {{"-Embedding"}, true},   {{"/Embedding"}, true},
        {{"-automation"}, true},  {{"/AUTOMATION", "saved.kxd"}, true},
        {{"-Embed"}, false},      {{"Embedding"}, false},
        {{"--Embedding"}, false}, {{"saved.kxd"}, false},
    };
    const std::vector<std::string> checksOnly = {"single instance", "image list", "maintenance",
                                                 "thread pool",     "deployment", "results thread",
                                                 "start-up checks"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        RecordingApp app;
        ASSERT_TRUE(app.InitInstance(c.args));
        EXPECT_EQ(app.IsEmbeddingStart(), c.embedding);
        if (c.embedding) {
            EXPECT_EQ(app.steps, checksOnly);
            EXPECT_FALSE(app.IsStarted());
            EXPECT_EQ(app.GetCommandLineDocument(), c.args.size() > 1 ? c.args[1] : "");
        } else {
            EXPECT_EQ(app.steps.back(), "root path");
        }
        app.ExitInstance();
    }
}

TEST_F(AppTest, AResultsThreadThatDoesNotEndLeavesTheOtherExitStepsToRun) {
    RecordingApp app;
    app.resultsThreadEnds = false;
    app.ExitInstance();
    EXPECT_EQ(app.steps, kExitSteps);
    EXPECT_TRUE(app.HasStragglers());
}

// The real exit step against a results thread held inside a listener.
class BlockingListener : public CResultsProcessorEvents {
public:
    void OnResultsPageWritten(CResultsProcessor*, const std::string&) override {
        std::unique_lock lock(m_lock);
        m_inside = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    bool WaitInside() {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, 20s, [this] { return m_inside; });
    }
    void Release() {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_inside = false;
    bool m_released = false;
};

class StuckResultsApp : public RecordingApp {
protected:
    void StartResultsThread() override { CKestrixApp::StartResultsThread(); }
    bool QuitResultsThread() override { return CKestrixApp::QuitResultsThread(); }
};

TEST_F(AppTest, ExitGivesAStuckResultsThreadTwoSecondsAndLeavesItsObjectAlone) {
    ASSERT_TRUE(CConfigExtracter().DeployWebFolder());
    StuckResultsApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CResultsProcessor* results = app.GetResultsThread();
    ASSERT_NE(results, nullptr);
    // Never destroyed: the test's listener stays valid for the thread.
    auto* listener = new BlockingListener;
    results->CNotifier<CResultsProcessorEvents>::Register(listener);
    xml::XmlDocument document;
    ASSERT_TRUE(document.loadText("<kxSearchResults/>"));
    results->SaveAndRender(document, true);
    ASSERT_TRUE(listener->WaitInside());

    const auto started = std::chrono::steady_clock::now();
    app.ExitInstance();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(app.HasStragglers());
    EXPECT_EQ(app.GetResultsThread(), nullptr);
    EXPECT_EQ(app.steps.back(), "stop single instance");
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 4s);
    // The thread goes on with its own object, which is still there.
    listener->Release();
    EXPECT_TRUE(results->Quit(10000));
}

std::string ThrownText(const std::function<void()>& call) {
    try {
        call();
    } catch (CKestrixException* e) {
        std::string text = e->GetText();
        e->Delete();
        return text;
    }
    return "(nothing thrown)";
}

TEST_F(AppTest, AccessorsThrowTheirOwnTextsWhenThereIsNothingToGive) {
    RecordingApp app;
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[] { GetTheDocument(); }, "CKestrixDoc* GetTheDocument() throw()"},
        {[] { GetTheBrowserView(); }, "CKestrixView* GetTheBrowserView()"},
        {[] { GetThePlugInsManager(); }, "CPlugInsManager* CKestrixApp::GetPlugInsManager()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThrownText(c.call), c.text);
    }
    EXPECT_EQ(GetTheResultsProcessor(), nullptr);
    EXPECT_EQ(GetTheConfigExtracter(), nullptr);
    EXPECT_EQ(GetTheThreadPool(), nullptr);
    EXPECT_EQ(GetTheMaintenanceCenter(), nullptr);
}

TEST_F(AppTest, SmallIconsAreLoadedOnceAndHandedOutAsNewIcons) {
    RecordingApp app;
    app.InitInstance({});
    const wxIcon first = app.GetSmallIcon(181);
    const wxIcon second = app.GetSmallIcon(181);
    ASSERT_TRUE(first.IsOk());
    ASSERT_TRUE(second.IsOk());
    EXPECT_EQ(first.GetWidth(), CKestrixApp::kSmallIconSize);
    EXPECT_EQ(app.GetCachedIconCount(), 1);
    EXPECT_FALSE(app.GetSmallIcon(4242).IsOk());
    EXPECT_EQ(app.GetCachedIconCount(), 1);
}

TEST_F(AppTest, HelpOpensTheBookBesideTheProgramAtItsContents) {
    GetConfigData().SetProgramPath(std::string(KESTRIX_BIN_DIR) + "/kestrix");
    RecordingApp app;
    app.ShowHelpContents();
    wxWindow* help = nullptr;
    test::PumpUntil(
        [&] {
            for (wxWindow* top : wxTopLevelWindows) {
                auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
                if (frame != nullptr && frame->GetTitle() == "Help: Kestrix") {
                    help = top;
                }
            }
            return help != nullptr;
        },
        10s);
    ASSERT_NE(help, nullptr);
    help->Close(true);
    test::PumpFor(100ms);
}

// --- The UI adapter ---

TEST_F(AppTest, PostsAndSendsFromAnotherThreadKeepTheirOrder) {
    std::vector<int> order;
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) {
            if (i % 5 == 4) {
                EXPECT_TRUE(m_adapter->Send([&order, i] { order.push_back(i); }));
            } else {
                EXPECT_TRUE(m_adapter->Post([&order, i] { order.push_back(i); }));
            }
        }
    });
    test::PumpUntil([&] { return order.size() == 50; }, 10s);
    other.join();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST_F(AppTest, ASendGivesUpOnceTheUiIsClosing) {
    std::atomic<int> answer{-1};
    std::thread other([&] { answer = m_adapter->Send([] {}) ? 1 : 0; });
    // The UI thread does not run the send; closing lets the sender go.
    std::this_thread::sleep_for(100ms);
    m_adapter->SetClosing();
    other.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(m_adapter->Post([] {}));
    EXPECT_FALSE(m_adapter->Send([] {}));
}

TEST_F(AppTest, ASendOnTheUiThreadRunsAfterWhatWasPostedBefore) {
    std::vector<int> order;
    m_adapter->Post([&] { order.push_back(1); });
    EXPECT_TRUE(m_adapter->Send([&] { order.push_back(2); }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace kestrix
