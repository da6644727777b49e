#include "app/view/CKestrixView.h"

#include "platform/win/MessageQueue.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/resources/WebPageScan.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <thread>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::PumpFor;
using test::PumpUntil;

// Printing opens a modal dialog: the tests count it instead.
class TestView : public CKestrixView {
public:
    using CKestrixView::CKestrixView;
    int printed = 0;
    std::vector<unsigned> pageMessages;

protected:
    void PrintPage() override { ++printed; }
    void OnPageMessage(win::Message& msg) override { pageMessages.push_back(msg.message); }
};

struct RecordingExtension : CKestrixViewEvents {
    void OnBeforeNavigate(CKestrixView*, const std::string& url, const std::string&,
                          const std::string&, const std::string&, bool& cancel) override {
        if (!cancelPart.empty() && url.find(cancelPart) != std::string::npos) {
            cancel = true;
        }
    }
    void OnNavigateComplete(CKestrixView*, const std::string& url) override {
        completed.push_back(url);
    }
    void OnNavigateStopped(CKestrixView*, const std::string& url) override {
        stopped.push_back(url);
    }
    std::string cancelPart;
    std::vector<std::string> completed;
    std::vector<std::string> stopped;
};

class KestrixViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Kestrix", wxDefaultPosition, wxSize(1000, 760));
        m_view = new TestView(m_frame, m_host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_view, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        m_frame->Layout();
        m_view->GetExtensions().Register(&m_extension);
    }

    void TearDown() override {
        m_view->GetExtensions().Unregister(&m_extension);
        m_frame->Destroy();
        PumpFor(50ms);
    }

    // Shows a page and waits until the extensions were told it completed.
    bool Show(const std::string& address) {
        const std::size_t before = m_extension.completed.size();
        m_view->Navigate(address);
        return PumpUntil([&] { return m_extension.completed.size() > before; });
    }

    void WriteHomePage() {
        const std::string html = test::transformText(
            "default.xsl", test::homePageInput(test::configFolder() / "kestrix.config.xml",
                                               test::configFolder() / "kestrix.categories.xml"));
        ASSERT_FALSE(html.empty());
        m_tree.writeWeb("results/default.html", html);
    }

    test::ProgramTree m_tree;
    test::LoopbackServer m_server;
    test::RecordingHost m_host;
    RecordingExtension m_extension;
    wxFrame* m_frame = nullptr;
    TestView* m_view = nullptr;
};

TEST_F(KestrixViewTest, ShowsTheHomePageBuiltFromTheShippedTemplate) {
    WriteHomePage();
    ASSERT_TRUE(Show(CKestrixView::kHomePage));
    EXPECT_EQ(m_view->GetCurrentUrl(),
              CViewNavigation::FileUrl(m_tree.webFolder() + CKestrixView::kHomePage));
    EXPECT_EQ(m_view->GetBrowser().GetTitle(), "Welcome to the Kestrix");
    EXPECT_TRUE(m_view->GetBrowser().GetInnerHtml("spanSelectionInfo").has_value());
    PumpFor(500ms); // images and styles
    EXPECT_TRUE(test::SaveWindowPng(m_frame, "results-view-home-page"));
}

TEST_F(KestrixViewTest, PseudoLinkOnTheHomePageGivesItsCommandAndStays) {
    WriteHomePage();
    ASSERT_TRUE(Show(CKestrixView::kHomePage));
    const std::string home = m_view->GetCurrentUrl();
    ASSERT_EQ(m_view->GetBrowser().RunScript(
                  "var a = document.querySelector('a[href*=doShowCategories]');"
                  "a ? (a.click(), 'clicked') : 'none'"),
              "clicked");
    ASSERT_TRUE(PumpUntil([&] { return !m_host.commands.empty(); }));
    EXPECT_EQ(m_host.commands, std::vector<int>{32793});
    PumpFor(300ms);
    EXPECT_EQ(m_view->GetCurrentUrl(), home);
}

TEST_F(KestrixViewTest, PrintLinkPrintsOnOwnPagesAndIsALinkElsewhere) {
    m_tree.writeWeb("results/print.html",
                    "<html><body><a id='print' href='doprint'>Print</a></body></html>");
    ASSERT_TRUE(Show("results/print.html"));
    const std::string own = m_view->GetCurrentUrl();
    ASSERT_TRUE(m_view->GetBrowser().Click("print"));
    ASSERT_TRUE(PumpUntil([&] { return m_view->printed == 1; }));
    EXPECT_TRUE(m_host.HasIcon(CKestrixView::kIconPrint));
    PumpFor(300ms);
    EXPECT_EQ(m_view->GetCurrentUrl(), own);
    ASSERT_FALSE(m_extension.stopped.empty());
    EXPECT_NE(m_extension.stopped.back().find("doprint"), std::string::npos);

    // The same link on a job site's page navigates.
    m_server.respond("/job", {.body = "<html><body><a id='print' href='/view?doprint=1'>Print"
                                      "</a></body></html>"});
    m_server.respond("/view", {.body = "<html><body>job</body></html>"});
    ASSERT_TRUE(Show(m_server.url("/job")));
    ASSERT_TRUE(m_view->GetBrowser().Click("print"));
    ASSERT_TRUE(
        PumpUntil([&] { return m_view->GetCurrentUrl() == m_server.url("/view?doprint=1"); }));
    EXPECT_EQ(m_view->printed, 1);
}

TEST_F(KestrixViewTest, AddressesThatMayNotBeShownAreDropped) {
    m_tree.writeWeb("results/a.html", "<html><body>a</body></html>");
    ASSERT_TRUE(Show("results/a.html"));
    const std::string shown = m_view->GetCurrentUrl();
    for (const char* address : {"results/results.html", "javascript:alert('http:')",
                                "../Bin/kestrix", "ftp://127.0.0.1/"}) {
        m_view->Navigate(address);
    }
    PumpFor(500ms);
    EXPECT_EQ(m_view->GetCurrentUrl(), shown);
}

TEST_F(KestrixViewTest, AnExtensionThatCancelsIsToldTheNavigationStopped) {
    m_server.respond("/page",
                     {.body = "<html><body><a id='l' href='/blocked'>x</a></body></html>"});
    ASSERT_TRUE(Show(m_server.url("/page")));
    m_extension.cancelPart = "/blocked";
    ASSERT_TRUE(m_view->GetBrowser().Click("l"));
    ASSERT_TRUE(PumpUntil([&] { return !m_extension.stopped.empty(); }));
    EXPECT_EQ(m_extension.stopped.back(), m_server.url("/blocked"));
    PumpFor(200ms);
    EXPECT_EQ(m_view->GetCurrentUrl(), m_server.url("/page"));
}

TEST_F(KestrixViewTest, F5DoesNotReloadAndF1AsksForHelp) {
    m_server.respond("/page", {.body = "<html><body>page</body></html>"});
    ASSERT_TRUE(Show(m_server.url("/page")));
    const std::size_t requests = m_server.requests().size();
    m_view->GetBrowser().GetWindow()->SetFocus();
    PumpFor(100ms);
    wxUIActionSimulator keys;
    keys.Char(WXK_F5);
    keys.Char(WXK_F1);
    ASSERT_TRUE(PumpUntil([&] { return !m_host.commands.empty(); }, 5s));
    EXPECT_EQ(m_host.commands, std::vector<int>{CKestrixView::kCommandHelp});
    PumpFor(500ms);
    EXPECT_EQ(m_server.requests().size(), requests);
}

TEST_F(KestrixViewTest, OtherThreadsAskForPagesThroughTheMessageWindow) {
    // A view made on a thread with a message queue has a message window.
    m_view->GetExtensions().Unregister(&m_extension);
    m_frame->Destroy();
    win::MessageQueue queue;
    m_frame = new wxFrame(nullptr, wxID_ANY, "Kestrix");
    m_view = new TestView(m_frame, m_host);
    m_view->GetExtensions().Register(&m_extension);
    m_frame->Show();
    ASSERT_NE(m_view->GetMessageWindow(), 0u);

    m_tree.writeWeb("results/results.html", "<html><body>results</body></html>");
    std::thread([view = m_view] {
        view->OnResultsPageWritten(nullptr, "results/results.html");
    }).join();
    ASSERT_TRUE(PumpUntil([&] {
        queue.DispatchPending();
        return !m_extension.completed.empty();
    }));
    EXPECT_EQ(m_view->GetCurrentUrl(),
              CViewNavigation::FileUrl(m_tree.webFolder() + "results/results.html"));
}

TEST_F(KestrixViewTest, TheLinkUnderThePointerGoesToTheNavigationPane) {
    m_tree.writeWeb("results/links.html", "<html><body><a id='own' href='default.html'>own</a>"
                                          "<a id='job' href='http://jobs.example.com/1'>job</a>"
                                          "</body></html>");
    ASSERT_TRUE(Show("results/links.html"));
    const auto hover = [&](const char* id) {
        m_view->GetBrowser().RunScript(std::string("document.getElementById('") + id +
                                       "').dispatchEvent(new MouseEvent('mouseover',"
                                       " {bubbles: true})); 1");
    };
    hover("job");
    ASSERT_TRUE(PumpUntil([&] { return !m_host.navigationTexts.empty(); }));
    EXPECT_EQ(m_host.navigationTexts.back(), "http://jobs.example.com/1");
    hover("own"); // our own files are not announced
    m_view->searching = true;
    hover("job"); // nor anything during a search
    PumpFor(300ms);
    m_view->searching = false;
    EXPECT_EQ(m_host.navigationTexts.size(), 1u);
}

TEST_F(KestrixViewTest, ChoosingTheDefaultBrowserRetargetsTheLinks) {
    m_tree.writeWeb("results/links.html", "<html><body><a id='a' href='http://h/1'>1</a>"
                                          "<a id='b' href='http://h/2' target='x'>2</a>"
                                          "</body></html>");
    ASSERT_TRUE(Show("results/links.html"));
    CConfigData::CBrowserInfo& info = GetConfigData().GetBrowserInfo();
    info.SetUseDefaultBrowser(false);
    PumpFor(200ms);
    EXPECT_EQ(m_view->GetBrowser().GetAttribute("a", "target"), std::nullopt);
    info.SetUseDefaultBrowser(true);
    ASSERT_TRUE(
        PumpUntil([&] { return m_view->GetBrowser().GetAttribute("a", "target").has_value(); }));
    const auto target = m_view->GetBrowser().GetAttribute("a", "target");
    EXPECT_TRUE(target->starts_with("_kestrix_")) << *target;
    EXPECT_EQ(m_view->GetBrowser().GetAttribute("b", "target"), target);
}

TEST_F(KestrixViewTest, AfterEachPageTheLivePageAndTheNoticeAreAsked) {
    m_tree.writeWeb("results/a.html", "<html><body>a</body></html>");
    ASSERT_TRUE(Show("results/a.html"));
    EXPECT_EQ(m_view->pageMessages,
              (std::vector<unsigned>{CKestrixView::kEmptySiteCache, CKestrixView::kBanner,
                                     CKestrixView::kSelectionSummary}));
    m_view->pageMessages.clear();
    m_host.newerVersion = true;
    ASSERT_TRUE(Show("results/a.html"));
    EXPECT_EQ(m_view->pageMessages,
              (std::vector<unsigned>{CKestrixView::kEmptySiteCache, CKestrixView::kNewVersionNotice,
                                     CKestrixView::kBanner, CKestrixView::kSelectionSummary}));
}

TEST_F(KestrixViewTest, StoppingTellsTheExtensions) {
    m_tree.writeWeb("results/a.html", "<html><body>a</body></html>");
    ASSERT_TRUE(Show("results/a.html"));
    win::Message stop;
    stop.message = CKestrixView::kStopNavigation;
    m_view->HandleMessage(stop);
    ASSERT_TRUE(PumpUntil([&] { return !m_extension.stopped.empty(); }));
    EXPECT_EQ(m_extension.stopped.back(), m_view->GetCurrentUrl());
}

TEST_F(KestrixViewTest, PagesAnnouncedByTheDocumentAreShown) {
    m_tree.writeWeb("results/default.html", "<html><body>placeholder</body></html>");
    m_tree.writeWeb("results/home.html", "<html><body>home</body></html>");
    m_view->OnHomePageReady(nullptr, m_tree.webFolder() + "results/home.html");
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetCurrentUrl().ends_with("results/home.html"); }));
    m_view->OnNewSearch(nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return m_view->GetCurrentUrl().ends_with("results/default.html"); }));
    EXPECT_TRUE(m_host.HasIcon(CKestrixView::kIconHome));
}

TEST_F(KestrixViewTest, CommandsFollowTheirUpdateRules) {
    m_tree.writeWeb("results/results.html", "<html><body>results</body></html>");
    ASSERT_TRUE(Show("results/results.html"));
    using State = CKestrixView::CommandState;
    const auto state = [&](int id) {
        return m_view->GetCommandState(id).value_or(State{});
    };
    EXPECT_FALSE(state(CKestrixView::kCommandSearchResults).enabled);
    EXPECT_TRUE(state(CKestrixView::kCommandSaveAs).enabled);
    EXPECT_TRUE(state(CKestrixView::kCommandHome).enabled);
    EXPECT_FALSE(state(CKestrixView::kCommandLicense).checked);

    ASSERT_TRUE(m_view->OnCommand(CKestrixView::kCommandLicense));
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetCurrentUrl().ends_with("license.html"); }));
    EXPECT_TRUE(m_host.HasIcon(CKestrixView::kIconLicense));
    EXPECT_TRUE(state(CKestrixView::kCommandLicense).checked);
    EXPECT_TRUE(state(CKestrixView::kCommandSearchResults).enabled);
    EXPECT_FALSE(state(CKestrixView::kCommandSaveAs).enabled);

    m_view->searching = true;
    for (const int id :
         {CKestrixView::kCommandLicense, CKestrixView::kCommandBack, CKestrixView::kCommandForward,
          CKestrixView::kCommandRefresh, CKestrixView::kCommandHome,
          CKestrixView::kCommandSearchResults, CKestrixView::kCommandSaveAs,
          CKestrixView::kCommandPrint, CKestrixView::kCommandPrintPreview}) {
        EXPECT_FALSE(state(id).enabled) << id;
    }
    EXPECT_TRUE(state(CKestrixView::kCommandPrintSetup).enabled);
    EXPECT_FALSE(m_view->GetCommandState(4242).has_value());
    m_view->searching = false;
}

} // namespace
} // namespace kestrix
