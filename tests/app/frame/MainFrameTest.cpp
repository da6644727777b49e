// The main frame inside the real application on a temporary tree: its File
// menu's recent documents, and what it keeps in the profile across a restart.
#include "app/frame/CMainFrame.h"
#include "app/frame/CRecentFileList.h"
#include "app/frame/CToolBarSearchFor.h"
#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"
#include "app/view/CKestrixView.h"
#include "core/config/CConfigData.h"
#include "core/config/CProfile.h"
#include "core/document/CKestrixDoc.h"
#include "platform/gui/CGuiDockManager.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/menu.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Kxd(const std::string& query) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><kxSearchResults>)"
           R"(<searchInfo searchType="1" searchTypeFS="OR" postDate="2" postDateFS="Last 7 Days" )"
           "queryString=\"" +
           query +
           R"("/><versionInfo name="Kestrix" version="14.00" provider="Morvane Organization L.L.C."/>)"
           R"(<categories><category name="Jobs"><site name="Alpha"><result text="Job A" )"
           R"(href="https://a.example/1"/></site></category></categories></kxSearchResults>)";
}

// The menu items between the two separators above "E&xit", as labelled.
std::vector<std::string> RecentItems(wxMenu& file) {
    std::size_t exit = 0;
    EXPECT_NE(file.FindChildItem(CMainFrame::ToWxId(CMainFrame::kCmdExit), &exit), nullptr);
    std::vector<std::string> labels;
    std::size_t at = exit - 1;
    EXPECT_TRUE(file.FindItemByPosition(at)->IsSeparator());
    while (at-- > 0 && !file.FindItemByPosition(at)->IsSeparator()) {
        labels.insert(labels.begin(), file.FindItemByPosition(at)->GetItemLabel().utf8_string());
    }
    return labels;
}

std::size_t RecentFileCount(wxMenu& menu) {
    std::size_t count = 0;
    for (int id = 100; id < 100 + CRecentFileList::kMaxFiles; ++id) {
        count += menu.FindChildItem(id) != nullptr ? 1 : 0;
    }
    return count;
}

// The program with its file dialog answered and its error boxes recorded.
class FrameApp : public CKestrixApp {
public:
    bool AskFileName(const FileDialog& /*dialog*/, std::string& path) override {
        path = answer;
        return !answer.empty();
    }
    void ShowDocumentError(const std::string& text) override { errors.push_back(text); }

    std::string answer;
    std::vector<std::string> errors;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.mkdir("Kestrix/Bin");
        m_tree.mkdir("config");
        m_tree.mkdir("runtime");
        m_tree.mkdir("docs");
        setenv("XDG_CONFIG_HOME", (m_tree.path() / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_tree.path() / "runtime").c_str(), 1);
        GetConfigData().SetProgramPath((m_tree.path() / "Kestrix/Bin/kestrix").string());
        Start();
    }
    void TearDown() override { Stop(); }
    // Each run of the program has its own adapter: exit closes it.
    void Start() {
        m_adapter = std::make_unique<CUiAdapter>(wxTheApp);
        m_app = std::make_unique<FrameApp>();
        ASSERT_TRUE(m_app->InitInstance({}));
        ASSERT_NE(m_app->GetMainFrame(), nullptr);
        ASSERT_TRUE(test::PumpUntil([&] { return m_app->GetDocument()->IsHomePageBuilt(); }, 30s));
    }
    void Stop() {
        if (!m_app) {
            return;
        }
        if (CMainFrame* frame = m_app->GetMainFrame()) {
            frame->Close(true);
        }
        test::PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }, 10s);
        m_app->ExitInstance();
        m_app.reset();
        m_adapter.reset();
    }
    CMainFrame& Frame() { return *m_app->GetMainFrame(); }
    wxMenu& FileMenu() { return *Frame().GetMenuBar()->GetMenu(0); }
    std::vector<std::string> Recent() { return Frame().GetRecentFiles().GetFiles(); }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(id));
        event.SetEventObject(&Frame());
        Frame().ProcessWindowEvent(event);
    }
    // The File menu's entry `index` chosen.
    void Choose(int index) { Command(CMainFrame::kCmdRecentFile1 + index); }
    gui::CGuiDockManager& Bars() { return Frame().GetBars(); }
    bool OptionsDockedRight() {
        return Bars().IsDockedAt(Frame().GetOptionsPanel(), gui::CGuiDockManager::Side::Right);
    }
    bool ToolBarsShown() {
        return Bars().IsBarShown(Frame().GetMainToolBar()) &&
               Bars().IsBarShown(Frame().GetSearchBar());
    }
    std::string Doc(const std::string& name) {
        return m_tree.write("docs/" + name, Kxd("nurse")).string();
    }

    test::TempDir m_tree;
    std::unique_ptr<CUiAdapter> m_adapter;
    std::unique_ptr<FrameApp> m_app;
};

TEST_F(MainFrameTest, OpenedAndSavedDocumentsAreListedMostRecentFirstAndKeptAcrossARestart) {
    // A profile without entries shows the disabled placeholder.
    EXPECT_EQ(RecentItems(FileMenu()), (std::vector<std::string>{"Recent File"}));
    const std::string a = Doc("a.kxd");
    const std::string b = Doc("b & c.kxd");
    CKestrixDoc& doc = *m_app->GetDocument();
    ASSERT_TRUE(doc.OpenDocument(a));
    ASSERT_TRUE(doc.OpenDocument(b));
    EXPECT_EQ(Recent(), (std::vector<std::string>{b, a}));
    // Chosen from the menu, the older one opens and comes first.
    Choose(1);
    EXPECT_TRUE(m_app->errors.empty());
    EXPECT_EQ(Recent(), (std::vector<std::string>{a, b}));
    ASSERT_TRUE(test::PumpUntil(
        [&] { return fs::exists(m_tree.path() / "Kestrix/Web/results/results.xml"); }, 10s));
    ASSERT_TRUE(test::PumpUntil([&] { return !doc.IsSearching(); }, 10s));

    // Save As: a document joins the list, a page does not.
    const std::string saved = (m_tree.path() / "docs/saved").string();
    m_app->answer = saved;
    ASSERT_TRUE(doc.OnCommand(CKestrixDoc::kCmdSaveAs));
    m_app->answer = (m_tree.path() / "docs/page.html").string();
    ASSERT_TRUE(doc.OnCommand(CKestrixDoc::kCmdSaveAs));
    EXPECT_TRUE(m_app->errors.empty());
    EXPECT_EQ(Recent(), (std::vector<std::string>{saved + ".kxd", a, b}));
    const std::vector<std::string> labels = {"&1 " + saved + ".kxd", "&2 " + a,
                                             "&3 " + m_tree.path().string() + "/docs/b && c.kxd"};
    EXPECT_EQ(RecentItems(FileMenu()), labels);

    Stop();
    Start();
    EXPECT_EQ(Recent(), (std::vector<std::string>{saved + ".kxd", a, b}));
    EXPECT_EQ(RecentItems(FileMenu()), labels);
}

// A menu entry that nothing handles yet is shown grey rather than doing nothing.
TEST_F(MainFrameTest, NewSiteIsGreyWhileNothingAddsSites) {
    wxMenuItem* item = Frame().GetMenuBar()->FindItem(CMainFrame::ToWxId(CMainFrame::kCmdNewSite));
    ASSERT_NE(item, nullptr);
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Frame().GetMenuBar()->UpdateMenus();
    EXPECT_FALSE(item->IsEnabled());
}

TEST_F(MainFrameTest, AListedFileThatIsGoneIsReportedAndLeavesTheList) {
    const std::string a = Doc("a.kxd");
    const std::string b = Doc("b.kxd");
    CKestrixDoc& doc = *m_app->GetDocument();
    ASSERT_TRUE(doc.OpenDocument(a));
    ASSERT_TRUE(doc.OpenDocument(b));
    fs::remove(a);
    Choose(1);
    ASSERT_EQ(m_app->errors.size(), 1u);
    EXPECT_EQ(m_app->errors[0].find("Cannot open \"" + a + "\""), 0u) << m_app->errors[0];
    EXPECT_EQ(Recent(), (std::vector<std::string>{b}));
    EXPECT_EQ(CProfile::GetProfileString(CRecentFileList::kSection, "File1"), b);
    EXPECT_EQ(CProfile::GetProfileString(CRecentFileList::kSection, "File2"), "");
}

TEST_F(MainFrameTest, TheBarLayoutIsSavedAtClosingAndRestoredWithTheBarsInTheirPlaces) {
    EXPECT_TRUE(Frame().IsOptionsPanelShown());
    EXPECT_TRUE(OptionsDockedRight());
    EXPECT_TRUE(ToolBarsShown());
    // The panel closed and moved to the left, the main tool bar hidden.
    Bars().ShowBar(Frame().GetOptionsPanel(), false);
    Bars().Dock(Frame().GetOptionsPanel(), gui::CGuiDockManager::Side::Left);
    Bars().ShowBar(Frame().GetMainToolBar(), false);
    Bars().Update();
    Stop();
    const std::string saved =
        CProfile::GetProfileString(CMainFrame::kBarSection, CMainFrame::kBarLayoutEntry);
    EXPECT_TRUE(saved.starts_with("layout2|")) << saved;

    Start();
    EXPECT_FALSE(Frame().IsOptionsPanelShown());
    EXPECT_TRUE(OptionsDockedRight());
    EXPECT_TRUE(ToolBarsShown());
    Command(CMainFrame::kCmdCategories);
    EXPECT_TRUE(Frame().IsOptionsPanelShown());
    EXPECT_TRUE(OptionsDockedRight());
}

TEST_F(MainFrameTest, ADamagedOrForeignBarLayoutIsIgnored) {
    // A layout of these bars with the options panel closed.
    Bars().ShowBar(Frame().GetOptionsPanel(), false);
    Bars().Update();
    const std::string closed = Bars().SaveLayout();
    std::string badDockSize = closed;
    badDockSize.replace(badDockSize.find("dock_size("), 10, "dock_size(x,");
    std::string missing = closed;
    const std::size_t options = missing.find("name=Options;");
    missing.erase(options, missing.find('|', options) + 1 - options);
    const struct {
        const char* name;
        std::string text;
        bool optionsShown;
    } cases[] = {
        {"own layout", closed, false},
        {"none", "", true},
        {"not a layout", "garbage|name=Options;state=0", true},
        {"another program's bar too", closed + "name=Other;caption=;state=0;dir=1|", true},
        {"a bar missing", missing, true},
        {"damaged dock size", badDockSize, true},
    };
    for (const auto& c : cases) {
        Stop();
        CProfile::WriteProfileString(CMainFrame::kBarSection, CMainFrame::kBarLayoutEntry, c.text);
        Start();
        EXPECT_EQ(Frame().IsOptionsPanelShown(), c.optionsShown) << c.name;
        EXPECT_TRUE(OptionsDockedRight()) << c.name;
        EXPECT_TRUE(ToolBarsShown()) << c.name;
    }
}

// An icon that tells when it is released.
class TrackedIcon : public wxIcon {
public:
    explicit TrackedIcon(bool& released)
        : m_released(released) {
        CopyFromBitmap(wxBitmap(13, 13));
    }
    ~TrackedIcon() override { m_released = true; }

private:
    bool& m_released;
};

TEST_F(MainFrameTest, AStatusIconByHandleIsKeptUntilTheNextOneArrives) {
    bool firstReleased = false;
    bool secondReleased = false;
    Frame().SetStatusIconHandle("first", std::make_unique<TrackedIcon>(firstReleased));
    EXPECT_FALSE(firstReleased);
    EXPECT_EQ(Frame().GetStatusTip(), "first");
    EXPECT_NE(Frame().GetStatusIconHandle(), nullptr);

    auto second = std::make_unique<TrackedIcon>(secondReleased);
    const wxIcon* shown = second.get();
    Frame().SetStatusIconHandle("second", std::move(second));
    EXPECT_TRUE(firstReleased);
    EXPECT_FALSE(secondReleased);
    EXPECT_EQ(Frame().GetStatusIconHandle(), shown);
    EXPECT_EQ(Frame().GetStatusTip(), "second");

    // None: the automatic icon for the document's state, here a stop.
    m_app->GetDocument()->StopSearch();
    Frame().SetStatusIconHandle("given", nullptr);
    EXPECT_TRUE(secondReleased);
    EXPECT_EQ(Frame().GetStatusIconHandle(), nullptr);
    EXPECT_EQ(Frame().GetStatusIconId(), 194);
    EXPECT_EQ(Frame().GetStatusTip(), "Search stopped");
}

// The list on a menu of its own: its cap, its order and its place.
TEST(RecentFileList, KeepsTheLastFourMostRecentFirstAboveTheSeparatorBeforeTheAnchor) {
    test::TempDir home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    wxMenu menu;
    menu.Append(1, "Open");
    menu.AppendSeparator();
    menu.AppendSeparator();
    menu.Append(2, "Exit");
    CRecentFileList list(menu, 100, 2);
    ASSERT_NE(menu.FindChildItem(100), nullptr);
    EXPECT_FALSE(menu.FindChildItem(100)->IsEnabled());
    EXPECT_FALSE(list.GetFile(100));

    struct Step {
        const char* add;
        std::vector<std::string> files;
    };
    const Step steps[] = {
        {"/d/1.kxd", {"/d/1.kxd"}},
        {"/d/2.kxd", {"/d/2.kxd", "/d/1.kxd"}},
        {"/d/1.kxd", {"/d/1.kxd", "/d/2.kxd"}},
        {"/d/3.kxd", {"/d/3.kxd", "/d/1.kxd", "/d/2.kxd"}},
        {"/d/4.kxd", {"/d/4.kxd", "/d/3.kxd", "/d/1.kxd", "/d/2.kxd"}},
        {"/d/5.kxd", {"/d/5.kxd", "/d/4.kxd", "/d/3.kxd", "/d/1.kxd"}},
    };
    for (const Step& step : steps) {
        list.Add(step.add);
        EXPECT_EQ(list.GetFiles(), step.files) << step.add;
        EXPECT_EQ(RecentFileCount(menu), step.files.size());
    }
    EXPECT_EQ(list.GetFile(101).value_or(""), "/d/4.kxd");
    EXPECT_FALSE(list.GetFile(104));
    EXPECT_EQ(menu.FindItemByPosition(2)->GetItemLabel().utf8_string(), "&1 /d/5.kxd");
    EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
    EXPECT_TRUE(menu.FindItemByPosition(6)->IsSeparator());
    EXPECT_EQ(menu.FindItemByPosition(7)->GetId(), 2);

    // Removing the last entry brings the placeholder back.
    for (int i = 0; i < CRecentFileList::kMaxFiles; ++i) {
        list.Remove(0);
    }
    EXPECT_TRUE(list.GetFiles().empty());
    EXPECT_EQ(menu.GetMenuItemCount(), 5u);
    EXPECT_FALSE(menu.FindChildItem(100)->IsEnabled());
}

} // namespace
} // namespace kestrix
