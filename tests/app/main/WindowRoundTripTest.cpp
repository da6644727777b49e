// The program's window end to end: a search typed into the search tool bar and started
// with Enter, saved with Save As, a new search, the document opened again, all through
// the window's commands, the file dialog answered by the test.
#include "app/frame/CMainFrame.h"
#include "app/frame/CToolBarSearchFor.h"
#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"
#include "app/view/CKestrixView.h"
#include "core/base/CKestrixEventsListener.h"
#include "core/base/TAttachedListener.h"
#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "core/results/CResultsProcessor.h"
#include "core/search/CSiteDatabase.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/win/registry/RegistryStore.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PageCounter.h"
#include "tests/support/ProgramTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextDatabase.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/uiaction.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The real program but the single instance, the start-up checks and deployment; the file
// dialog
// answers with `answer`, errors are recorded instead of shown.
class WindowApp : public CKestrixApp {
public:
    bool AskFileName(const FileDialog& /*dialog*/, std::string& path) override {
        ++dialogs;
        path = answer;
        return !answer.empty();
    }
    // Also from the home page's thread, for a document of the command line.
    void ShowDocumentError(const std::string& text) override {
        std::lock_guard<std::mutex> lk(m_lock);
        m_errors.push_back(text);
    }
    std::vector<std::string> Errors() const {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_errors;
    }

    std::string answer;
    int dialogs = 0;

protected:
    bool StartSingleInstance() override { return true; }
    bool RunStartupChecks() override { return true; }
    // The test's configuration and web folder are in place: nothing is deployed over them.
    void CreateDeployment() override {}

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_errors;
};

// Stands in for the options and categories panels, which give a search its states and
// the number of selected sites.
class CriteriaListener : public CKestrixEventsListener {
public:
    void FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) override {
        info->SetStates("ALL");
        info->SetSitesCount(1);
    }
};

// What a results document holds: the criteria, the sites by name (a saved document keeps
// no more of them) and their results.
std::vector<std::string> Shape(const std::string& path) {
    xml::XmlDocument document;
    std::vector<std::string> shape;
    if (!document.loadFile(path)) {
        return shape;
    }
    for (const xml::XmlNode& node :
         document.node().selectNodes("//searchInfo | //site | //result").nodes()) {
        std::string line = node.name();
        for (const auto& [name, value] : node.attributes()) {
            if (node.name() != "site" || name == "name") {
                line += " " + name + "=" + value;
            }
        }
        shape.push_back(line);
    }
    return shape;
}

class WindowRoundTrip : public ::testing::Test {
protected:
    WindowRoundTrip()
        : m_home(m_root.path() / "home") {
        ReloadRegistryStore();
        CConfigData& config = GetConfigData();
        test::MakeProgramTree(m_root);
        config.ForgetSettings();
        m_root.mkdir("Config");
        fs::copy(fs::path(KESTRIX_SOURCE_DIR) / "resources/Config/kestrix.config.xml",
                 m_root.path() / "Config/kestrix.config.xml");
        m_root.write("Config/kestrix.categories.xml",
                     R"(<config><categories><category name="Jobs" id="jobs">)"
                     R"(<site name="alpha jobs" url="alpha" file="alpha.xml" selected="1"/>)"
                     R"(</category></categories></config>)");
        const std::string base = m_server.baseUrl();
        m_server.respond("/alpha", {.body = "<html><body><a href=\"" + base +
                                            "/job/1.html\">Night nurse</a> <a href=\"" + base +
                                            "/job/2.html\">Ward nurse</a></body></html>"});
        m_root.write("Config/Sites/alpha.xml",
                     "<kestrixweb>" + test::LinkWebsite("alpha", "alpha jobs", base + "/alpha") +
                         "</kestrixweb>");
        // No site database: the site is the site file of the test.
        CSiteDatabase::Get().SetSource(std::make_shared<test::TextDatabase>("<kestrixweb/>"));
        config.SetSearchAutoStart(true);
        m_adapter = std::make_unique<CUiAdapter>(wxTheApp);
    }
    ~WindowRoundTrip() override {
        m_adapter.reset();
        CSiteDatabase::Get().SetSource(nullptr);
        GetConfigData().ForgetSettings();
        ReloadRegistryStore();
    }

    // The frame's command as its menu gives it, when the frame's update rule enables it.
    bool Command(CMainFrame& frame, int id) {
        wxUpdateUIEvent update(CMainFrame::ToWxId(id));
        update.SetEventObject(&frame);
        frame.ProcessWindowEvent(update);
        if (update.GetSetEnabled() && !update.GetEnabled()) {
            return false;
        }
        wxCommandEvent command(wxEVT_MENU, CMainFrame::ToWxId(id));
        command.SetEventObject(&frame);
        frame.ProcessWindowEvent(command);
        return true;
    }

    test::TempDir m_root;
    test::ScopedConfigHome m_home;
    test::LoopbackServer m_server;
    std::unique_ptr<CUiAdapter> m_adapter;
};

TEST_F(WindowRoundTrip, SearchSaveNewAndOpenThroughTheWindow) {
    WindowApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CKestrixDoc& doc = *app.GetDocument();
    TAttachedListener<CriteriaListener> criteria;
    test::PageCounter pages;
    app.GetResultsThread()->Register(&pages);
    CToolBarSearchFor* bar = frame->GetSearchBar();
    ASSERT_NE(bar, nullptr);
    wxComboBox* box = bar->GetSearchForBox();
    ASSERT_TRUE(test::PumpUntil([&] { return doc.IsHomePageBuilt() && box->GetCount() > 0; }, 20s));

    frame->Raise();
    box->SetFocus();
    box->SelectAll();
    test::PumpFor(100ms);
    wxUIActionSimulator input;
    input.Text("nurse");
    test::PumpFor(100ms);
    input.Char(WXK_RETURN);
    ASSERT_TRUE(test::PumpUntil([&] { return doc.IsSearching(); }, 5s));
    const std::string resultsXml = (m_root.path() / "Web/results/results.xml").string();
    ASSERT_TRUE(test::PumpUntil([&] { return !doc.IsSearching() && box->IsEnabled(); }, 30s));
    const std::vector<std::string> searched = Shape(resultsXml);
    ASSERT_EQ(std::count_if(searched.begin(), searched.end(),
                            [](const std::string& line) { return line.rfind("result", 0) == 0; }),
              2);
    ASSERT_TRUE(test::PumpUntil(
        [&] { return frame->GetView()->GetCurrentUrl().find("results.html") != std::string::npos; },
        10s));
    EXPECT_TRUE(test::SaveWindowPng(frame, "main_frame_results"));

    app.answer = (m_root.path() / "Results/round trip.kxd").string();
    ASSERT_TRUE(Command(*frame, CKestrixDoc::kCmdSaveAs));
    ASSERT_TRUE(fs::exists(app.answer));
    ASSERT_TRUE(Command(*frame, CKestrixDoc::kCmdNewSearch));
    EXPECT_EQ(m_root.read("Config/kestrix.categories.xml").find("selected=\"1\""),
              std::string::npos);
    fs::remove(resultsXml);

    const int pagesBefore = pages.pages.load();
    ASSERT_TRUE(Command(*frame, CKestrixDoc::kCmdOpen));
    ASSERT_TRUE(test::PumpUntil([&] { return pages.pages.load() > pagesBefore; }, 10s));
    EXPECT_EQ(Shape(resultsXml), searched);
    EXPECT_EQ(app.dialogs, 2);
    EXPECT_TRUE(app.Errors().empty());
    // The opened search is the bar's again.
    ASSERT_TRUE(test::PumpUntil([&] { return box->GetValue() == "nurse"; }, 5s));

    app.GetResultsThread()->Unregister(&pages);
    frame->Close(true);
    test::PumpFor(100ms);
    app.ExitInstance();
}

struct CommandLineCase {
    const char* name;
    const char* content;
    bool opens;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.name;
}

const CommandLineCase kCommandLineCases[] = {
    {"saved.kxd",
     R"(<kxSearchResults><searchInfo queryString="nurse" postDate="0" searchType="1">)"
     R"(<states><state name="ALL"/></states></searchInfo><categories>)"
     R"(<category name="Jobs"><site name="alpha jobs"><result text="Night nurse" )"
     R"(href="https://example.invalid/1.html"/></site></category></categories>)"
     R"(</kxSearchResults>)",
     true},
    {"damaged.kxd", "<kxSearchResults><searchInfo", false},
};

// One program per process: the UI adapter closes with the program.
class CommandLineDocument : public WindowRoundTrip,
                            public ::testing::WithParamInterface<CommandLineCase> {};

// A document named on the command line waits for the home page, then its results page
// replaces it; a damaged one is reported with its name and changes nothing.
TEST_P(CommandLineDocument, IsOpenedAfterTheHomePage) {
    const CommandLineCase& c = GetParam();
    const std::string path = m_root.write(std::string("Results/") + c.name, c.content).string();
    const std::string configBefore = m_root.read("Config/kestrix.config.xml");
    WindowApp app;
    ASSERT_TRUE(app.InitInstance({path}));
    CMainFrame* frame = app.GetMainFrame();
    CKestrixDoc& doc = *app.GetDocument();
    const auto shows = [&](const char* page) {
        return frame->GetView()->GetCurrentUrl().find(page) != std::string::npos;
    };
    ASSERT_TRUE(test::PumpUntil([&] { return doc.IsHomePageBuilt(); }, 20s));
    EXPECT_TRUE(fs::exists(m_root.path() / "Web/results/default.html"));
    if (c.opens) {
        ASSERT_TRUE(test::PumpUntil([&] { return shows("results.html"); }, 10s));
        EXPECT_NE(m_root.read("Web/results/results.xml").find("Night nurse"), std::string::npos);
        wxComboBox* box = frame->GetSearchBar()->GetSearchForBox();
        EXPECT_TRUE(test::PumpUntil([&] { return box->GetValue() == "nurse"; }, 5s));
        EXPECT_TRUE(app.Errors().empty());
    } else {
        ASSERT_TRUE(test::PumpUntil([&] { return !app.Errors().empty(); }, 10s));
        EXPECT_NE(app.Errors().front().find(path), std::string::npos) << app.Errors().front();
        EXPECT_TRUE(test::PumpUntil([&] { return shows("default.html"); }, 10s));
        EXPECT_EQ(m_root.read("Config/kestrix.config.xml"), configBefore);
    }
    frame->Close(true);
    test::PumpFor(100ms);
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Documents, CommandLineDocument, ::testing::ValuesIn(kCommandLineCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& param) {
                             return param.param.opens ? std::string("Saved")
                                                      : std::string("Damaged");
                         });

} // namespace
} // namespace kestrix
