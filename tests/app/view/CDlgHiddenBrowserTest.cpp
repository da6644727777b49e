#include "app/view/CDlgHiddenBrowser.h"

#include "app/view/CKestrixView.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LoopbackServer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::PumpFor;
using test::PumpUntil;

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Kestrix", wxDefaultPosition, wxSize(600, 400));
        m_launcher = new CDlgHiddenBrowser(m_frame, m_host);
        m_fallback =
            m_tree.dir().write("bin/fallback", "#!/bin/sh\n" + test::ProgramTree::recorder(0));
        std::filesystem::permissions(m_fallback, std::filesystem::perms::owner_all);
        m_launcher->SetFallbackBrowser(m_fallback.string());
        m_host.launcher = m_launcher;
    }
    void TearDown() override {
        m_frame->Destroy();
        PumpFor(50ms);
    }

    // What a recording script was given: its argument count, then each argument.
    static std::vector<std::string> Arguments(const std::string& script) {
        std::vector<std::string> lines;
        std::ifstream in(script + ".out");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    test::ProgramTree m_tree;
    test::RecordingHost m_host;
    wxFrame* m_frame = nullptr;
    CDlgHiddenBrowser* m_launcher = nullptr;
    std::filesystem::path m_fallback;
};

TEST_F(LauncherTest, TheAddressReachesTheBrowserAsOneArgument) {
    const std::string browser = m_tree.useFakeBrowser("browser", test::ProgramTree::recorder(0));
    const std::string address = "http://127.0.0.1/find?q='sales rep'&w=\"a b\";rm -rf $HOME `id`";
    m_launcher->Launch(address, 0);
    EXPECT_EQ(Arguments(browser), (std::vector<std::string>{"1", "[" + address + "]"}));
    EXPECT_FALSE(std::filesystem::exists(m_fallback.string() + ".out"));
    EXPECT_EQ(m_host.icons, std::vector<int>{CDlgHiddenBrowser::kIconStarting});
    // The automatic icon comes back later.
    ASSERT_TRUE(PumpUntil([&] { return m_host.icons.back() == 0; }, 10s));
}

TEST_F(LauncherTest, ABrowserThatFailsGivesTheFallbackAndItsIcon) {
    const std::string browser = m_tree.useFakeBrowser("browser", test::ProgramTree::recorder(7));
    m_launcher->Launch("https://jobs.example.com/a b", 0);
    EXPECT_EQ(Arguments(browser).size(), 2u); // it was tried
    EXPECT_EQ(Arguments(m_fallback.string()),
              (std::vector<std::string>{"1", "[https://jobs.example.com/a b]"}));
    EXPECT_EQ(m_host.icons, (std::vector<int>{CDlgHiddenBrowser::kIconStarting,
                                              CDlgHiddenBrowser::kIconFallback}));
}

TEST_F(LauncherTest, LongAddressesAndLateAttemptsGoToTheFallbackAtOnce) {
    const std::string browser = m_tree.useFakeBrowser("browser", test::ProgramTree::recorder(0));
    const std::string longAddress = "http://h/" + std::string(CDlgHiddenBrowser::kMaxAddress, 'a');
    m_launcher->Launch(longAddress, 0);
    EXPECT_FALSE(std::filesystem::exists(browser + ".out"));
    EXPECT_EQ(Arguments(m_fallback.string()).at(1), "[" + longAddress + "]");
    std::filesystem::remove(m_fallback.string() + ".out");

    m_launcher->Launch("http://h/late", CDlgHiddenBrowser::kFallbackAttempt);
    EXPECT_FALSE(std::filesystem::exists(browser + ".out"));
    EXPECT_EQ(Arguments(m_fallback.string()).at(1), "[http://h/late]");
}

TEST_F(LauncherTest, ControlCharactersAreRefused) {
    const std::string browser = m_tree.useFakeBrowser("browser", test::ProgramTree::recorder(0));
    m_launcher->Launch("http://h/a\nb", 0);
    m_launcher->Launch("-new-instance", 0);
    EXPECT_FALSE(std::filesystem::exists(browser + ".out"));
    EXPECT_FALSE(std::filesystem::exists(m_fallback.string() + ".out"));
    EXPECT_TRUE(m_host.icons.empty());
}

TEST_F(LauncherTest, WindowOpenOfAResultsPageReachesTheUsersBrowser) {
    const std::string browser = m_tree.useFakeBrowser("browser", test::ProgramTree::recorder(0));
    test::LoopbackServer server;
    server.respond("/page", {.body = "<html><body>x</body></html>"});
    auto* view = new CKestrixView(m_frame, m_host);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    m_frame->SetSizer(sizer);
    m_frame->Show();
    view->Navigate(server.url("/page"));
    ASSERT_TRUE(PumpUntil([&] { return view->GetBrowser().HasDocument(); }));

    const std::string u = server.url("/job?id=1&amp;ref=2");
    view->GetBrowser().RunScript("window.open(" + std::string("'") + u + "', '_kestrix_1'); 1");
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(browser + ".out"); }));
    ASSERT_EQ(m_host.opened.size(), 1u);
    EXPECT_EQ(m_host.opened[0].first, u);
    EXPECT_EQ(m_host.opened[0].second, "_kestrix_1");
    EXPECT_EQ(Arguments(browser),
              (std::vector<std::string>{"1", "[" + server.url("/job?id=1&ref=2") + "]"}));
    EXPECT_TRUE(m_host.HasIcon(CKestrixView::kIconBrowsing));
    EXPECT_EQ(view->GetCurrentUrl(), server.url("/page"));
    // Whatever browser the desktop names, it is never the program's own.
    EXPECT_FALSE(GetConfigData().GetBrowserInfo().DetectDefaultBrowser());
}

TEST_F(LauncherTest, WithTheProgramsOwnBrowserChosenTheViewOpensTheAddress) {
    m_tree.useFakeBrowser("browser", test::ProgramTree::recorder(0));
    GetConfigData().GetBrowserInfo().SetUseDefaultBrowser(false);
    test::LoopbackServer server;
    server.respond("/page", {.body = "<html><body>x</body></html>"});
    server.respond("/job", {.body = "<html><body>job</body></html>"});
    auto* view = new CKestrixView(m_frame, m_host);
    m_frame->Show();
    view->Navigate(server.url("/page"));
    ASSERT_TRUE(PumpUntil([&] { return view->GetBrowser().HasDocument(); }));
    view->GetBrowser().RunScript("window.open('/job', '_kestrix_1'); 1");
    ASSERT_TRUE(PumpUntil([&] { return view->GetCurrentUrl() == server.url("/job"); }));
    EXPECT_TRUE(m_host.opened.empty());
    GetConfigData().GetBrowserInfo().SetUseDefaultBrowser(true);
}

} // namespace
} // namespace kestrix
