// The whole program in this process: the application's real start-up on a
// temporary tree, its main window, a search started from code against the
// loopback server, and its exit.
#include "app/frame/CMainFrame.h"
#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"
#include "app/options/CDlgICategoriesPanel.h"
#include "app/options/CDlgIStates.h"
#include "app/options/CGuiOprtionsStatesPanel.h"
#include "app/options/CPanelCategories.h"
#include "app/options/CStatesPanel.h"
#include "app/view/CKestrixView.h"
#include "core/base/TAttachedListener.h"
#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "core/search/CSiteDatabase.h"
#include "core/search/ISiteDatabaseSource.h"
#include "interfaces/IJobSearchInfo.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/gui/CGuiCheckBox.h"
#include "platform/gui/CGuiTabPowerPoint.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ProgramTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextDatabase.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <wx/app.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// What the search tool bar will give: the search string and the site count.
class SearchFor : public CKestrixEventsListener {
public:
    void FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) override {
        info->SetKeyword("nurse");
        info->SetStates("");
        info->SetSitesCount(1);
    }
};

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.mkdir("Kestrix/Bin");
        m_tree.mkdir("config");
        m_tree.mkdir("runtime");
        setenv("XDG_CONFIG_HOME", (m_tree.path() / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_tree.path() / "runtime").c_str(), 1);
        GetConfigData().SetProgramPath((m_tree.path() / "Kestrix/Bin/kestrix").string());
        m_adapter = std::make_unique<CUiAdapter>(wxTheApp);
        m_app = std::make_unique<CKestrixApp>();
        ASSERT_TRUE(m_app->InitInstance({}));
        ASSERT_NE(m_app->GetMainFrame(), nullptr);
        // The home page is built from the deployed files and shown.
        ASSERT_TRUE(test::PumpUntil(
            [&] {
                CKestrixView* view = m_app->GetMainFrame()->GetView();
                return m_app->GetDocument()->IsHomePageBuilt() &&
                       view->GetBrowser().HasDocument() &&
                       view->GetCurrentUrl().find("default.html") != std::string::npos &&
                       !view->GetBrowser().IsBusy();
            },
            30s));
    }
    void TearDown() override {
        if (CMainFrame* frame = m_app->GetMainFrame()) {
            frame->Close(true);
        }
        test::PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }, 10s);
        m_app->ExitInstance();
        m_app.reset();
        m_adapter.reset();
    }

    test::TempDir m_tree;
    std::unique_ptr<CUiAdapter> m_adapter;
    std::unique_ptr<CKestrixApp> m_app;
};

TEST_F(Program, OpensItsMainWindowOnTheHomePageAndSavesItsPlacementOnClose) {
    CMainFrame* frame = m_app->GetMainFrame();
    EXPECT_EQ(frame->GetTitle(), "Kestrix");
    EXPECT_TRUE(frame->IsShown());
    const std::string title = frame->GetView()->GetBrowser().GetTitle();
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(frame->GetPaneText(CMainFrame::kPaneSites), "No Sites");
    EXPECT_EQ(frame->GetPaneText(CMainFrame::kPaneMessage), "Ready");
    // The home page's summary of the next search and its banner are filled in.
    browser::WebBrowser& page = frame->GetView()->GetBrowser();
    ASSERT_TRUE(test::PumpUntil(
        [&] { return page.GetInnerHtml("spanSelSites").value_or("") == "0 "; }, 10s));
    EXPECT_EQ(page.GetOuterHtml("spanSites").value_or(""),
              "<span id=\"spanSites\"><font color=\"#f00000\">sites to be searched</font></span>");
    EXPECT_NE(page.GetImageSource("imgInfoSelection").value_or("").find("attention.gif"),
              std::string::npos);
    EXPECT_NE(page.GetInnerHtml("spanLogo").value_or("").find("<img"), std::string::npos);
    test::PumpFor(500ms);
    EXPECT_TRUE(test::SaveWindowPng(frame, "main_window"));

    frame->Close(true);
    ASSERT_TRUE(test::PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }, 10s));
    const std::string config = m_tree.read("Kestrix/Config/kestrix.config.xml");
    EXPECT_NE(config.find("<CMainFrame "), std::string::npos);
}

TEST_F(Program, ASearchStartedFromCodeFillsTheLivePage) {
    test::LoopbackServer server;
    const std::string base = server.baseUrl();
    std::string listing = "<html><body><ul>";
    for (int i = 1; i <= 5; ++i) {
        listing += "<li><a href=\"" + base + "/job/" + std::to_string(i) + ".html\">Job " +
                   std::to_string(i) + " &amp; Co</a></li>\r\n";
    }
    server.respond("/jobs", {.body = listing + "</ul></body></html>"});
    CSiteDatabase::Get().SetSource(std::make_shared<test::TextDatabase>(
        "<kestrixweb>" + test::LinkWebsite("loop", "Loop Jobs", base + "/jobs") + "</kestrixweb>"));
    m_tree.write("Kestrix/Config/kestrix.categories.xml",
                 R"(<?xml version="1.0" encoding="UTF-8"?><config><categories>)"
                 R"(<category name="Night Shift" id="night shift">)"
                 R"(<site name="Loop Jobs" url="loop" file="" selected="1"/></category>)"
                 R"(</categories></config>)");
    TAttachedListener<SearchFor> searchFor;

    CKestrixDoc* doc = m_app->GetDocument();
    ASSERT_TRUE(doc->OnStartSearch());
    browser::WebBrowser& page = m_app->GetMainFrame()->GetView()->GetBrowser();
    const std::string list = "ulNight_Shift____Loop Jobs";
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            const std::string html = page.GetInnerHtml(list).value_or("");
            return html.find("Job 5") != std::string::npos;
        },
        30s));
    EXPECT_NE(m_app->GetMainFrame()->GetView()->GetCurrentUrl().find("results.html"),
              std::string::npos);
    const std::string html = page.GetInnerHtml(list).value_or("");
    EXPECT_NE(html.find("<li><a target=\"_kestrix\" href=\"" + base + "/job/1.html\">"),
              std::string::npos);
    EXPECT_NE(html.find(">Job 1 &amp; Co</a>"), std::string::npos) << html;
    EXPECT_EQ(page.GetInnerText("spanNight_ShiftItemsCountIn").value_or(""), "5");
    EXPECT_EQ(page.GetInnerText("spanSiteResultsCountNight_Shift____Loop Jobs").value_or(""), "5");
    ASSERT_TRUE(test::PumpUntil([&] { return !doc->IsSearching(); }, 30s));
    // The site database's request and the site's.
    ASSERT_TRUE(test::PumpUntil(
        [&] { return m_app->GetMainFrame()->GetPaneText(CMainFrame::kPaneProgress) == "2 of 2"; },
        10s));
    CSiteDatabase::Get().SetSource(nullptr);
}

// Only the search string: the sites and states come from the options panel.
class KeywordOnly : public CKestrixEventsListener {
public:
    void FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) override {
        info->SetKeyword("nurse");
    }
};

using test::ClickBox;

TEST_F(Program, ASearchFromTheWindowTakesTheSitesAndStatesTicked) {
    m_tree.write("Kestrix/Config/kestrix.categories.xml",
                 R"(<?xml version="1.0" encoding="UTF-8"?><config><categories>)"
                 R"(<category name="Night Shift" id="night shift">)"
                 R"(<site name="Alpha" url="http://alpha.invalid/" file="" selected="0"/>)"
                 R"(<site name="Beta" url="http://beta.invalid/" file="" selected="0"/>)"
                 R"(</category></categories></config>)");
    CKestrixDoc* doc = m_app->GetDocument();
    CGuiOprtionsStatesPanel* options = m_app->GetMainFrame()->GetOptionsWorkPanel();
    CPanelCategories* categories = options->GetCategoriesPanel()->GetPanel();
    doc->NotifyConfigChanged();
    ASSERT_TRUE(test::PumpUntil(
        [&] { return categories->GetSelection().FindCategoryByCaption("Night Shift") == 1000; },
        10s));
    categories->OnClick(1000);
    auto* beta = dynamic_cast<wxCheckBox*>(categories->FindControl(100001));
    ASSERT_NE(beta, nullptr);
    ClickBox(beta);
    CDlgIStates* states = options->GetStatesPanel();
    ASSERT_TRUE(test::PumpUntil([&] { return states->GetPanel()->FindBox(3001) != nullptr; }, 10s));
    ClickBox(states->GetPanel()->FindBox(3001)); // Alabama
    TAttachedListener<KeywordOnly> keyword;

    IJobSearchInfo* info = nullptr;
    ASSERT_TRUE(doc->CreateSearchInfo(&info));
    std::string statesText;
    info->GetAliasValue("__state", &statesText);
    LONG sites = 0;
    info->GetSitesCount(&sites);
    info->Release();
    EXPECT_EQ(statesText, "Alabama");
    EXPECT_EQ(sites, 1);

    // The tick is in the file before the search reads it.
    ASSERT_TRUE(doc->OnStartSearch());
    const std::string file = m_tree.read("Kestrix/Config/kestrix.categories.xml");
    EXPECT_NE(file.find(R"(name="Beta" url="http://beta.invalid/" file="" selected="1")"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find(R"(name="Alpha" url="http://alpha.invalid/" file="" selected="0")"),
              std::string::npos);
    ASSERT_TRUE(test::PumpUntil([&] { return !doc->IsSearching(); }, 30s));
}

// Ticking a site in the options panel updates the home page's summary of the
// next search without a reload.
TEST_F(Program, TheHomePagesSummaryFollowsTheTicks) {
    m_tree.write("Kestrix/Config/kestrix.categories.xml",
                 R"(<?xml version="1.0" encoding="UTF-8"?><config><categories>)"
                 R"(<category name="Night Shift" id="night shift">)"
                 R"(<site name="Alpha" url="http://alpha.invalid/" file="" selected="0"/>)"
                 R"(</category></categories></config>)");
    CKestrixDoc* doc = m_app->GetDocument();
    CPanelCategories* categories =
        m_app->GetMainFrame()->GetOptionsWorkPanel()->GetCategoriesPanel()->GetPanel();
    browser::WebBrowser& page = m_app->GetMainFrame()->GetView()->GetBrowser();
    doc->NotifyConfigChanged();
    ASSERT_TRUE(test::PumpUntil(
        [&] { return categories->GetSelection().FindCategoryByCaption("Night Shift") == 1000; },
        10s));
    ASSERT_TRUE(test::PumpUntil(
        [&] { return page.GetInnerHtml("spanSelSites").value_or("") == "0 "; }, 10s));
    categories->OnClick(1000);
    auto* alpha = dynamic_cast<wxCheckBox*>(categories->FindControl(100000));
    ASSERT_NE(alpha, nullptr);
    ClickBox(alpha);

    EXPECT_TRUE(test::PumpUntil(
        [&] { return page.GetInnerHtml("spanSelSites").value_or("") == "1 "; }, 10s));
    EXPECT_EQ(page.GetOuterHtml("spanSites").value_or(""),
              "<span id=\"spanSites\">sites to be searched</span>");
    EXPECT_NE(page.GetImageSource("imgInfoSelection").value_or("").find("infoone16x16.gif"),
              std::string::npos);
}

TEST_F(Program, TheFramesCommandsShowTheOptionsPages) {
    CMainFrame* frame = m_app->GetMainFrame();
    CGuiOprtionsStatesPanel* options = frame->GetOptionsWorkPanel();
    frame->PostCommand(CMainFrame::kCmdSettings);
    ASSERT_TRUE(test::PumpUntil([&] { return options->GetCurrentPage() == 1; }, 5s));
    EXPECT_EQ(options->GetSearchOptionsTabs()->GetCurrentTab(), 1);
    frame->PostCommand(CMainFrame::kCmdCategories);
    ASSERT_TRUE(test::PumpUntil([&] { return options->GetCurrentPage() == 0; }, 5s));
}

} // namespace
} // namespace kestrix
