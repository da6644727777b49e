// The search tool bar in a window: its boxes from the configuration, a search typed and
// started with Enter against the loopback server, stopped with Stop.
#include "app/frame/CToolBarSearchFor.h"

#include "core/config/CConfigData.h"
#include "platform/xml/XmlDocument.h"
#include "tests/app/frame/SearchWindowFixture.h"
#include "tests/support/GuiTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

int CountResults(const std::string& path) {
    xml::XmlDocument document;
    if (!std::filesystem::exists(path) || !document.loadFile(path)) {
        return 0;
    }
    return static_cast<int>(document.node().selectNodes("//result").nodes().size());
}

// The bar's tool state as the frame's idle update leaves it.
bool ToolEnabled(SearchWindowFixture& f, int id) {
    f.bar->UpdateWindowUI();
    return f.bar->GetToolEnabled(id);
}

TEST(ToolBarSearchFor, TypedSearchStartsOnEnterShowsResultsAndStops) {
    SearchWindowFixture f;
    wxComboBox* box = f.bar->GetSearchForBox();
    ASSERT_TRUE(f.Pump([&] { return box->GetCount() == 2; }));
    EXPECT_EQ(box->GetValue(), "driver"); // the entry marked selected
    ASSERT_EQ(f.bar->GetSearchTypeBox()->GetCount(), 2u);
    EXPECT_EQ(f.bar->GetSearchTypeBox()->GetStringSelection(), "using Or");
    EXPECT_FALSE(ToolEnabled(f, CToolBarSearchFor::kIdStop));

    GetConfigData().SetSearchAutoStart(true);
    f.frame->Raise();
    box->SetFocus();
    box->SelectAll();
    f.PumpFor(100ms);
    wxUIActionSimulator input;
    input.Text("nurse");
    f.PumpFor(100ms);
    ASSERT_EQ(box->GetValue(), "nurse");
    input.Char(WXK_RETURN);

    ASSERT_TRUE(f.Pump([&] { return f.resultsAdded.load() == 2; }));
    EXPECT_TRUE(f.doc->IsSearching()); // the slow site holds the search open
    f.PumpFor(50ms);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(f.bar->GetSearchTypeBox()->IsEnabled());
    EXPECT_FALSE(ToolEnabled(f, CToolBarSearchFor::kIdGo));
    EXPECT_TRUE(ToolEnabled(f, CToolBarSearchFor::kIdStop));
    EXPECT_EQ(box->GetCount(), 3u); // the new string joined the history
    EXPECT_TRUE(SaveWindowPng(f.frame, "search_tool_bar_searching"));

    wxCommandEvent stop(wxEVT_TOOL, CToolBarSearchFor::kIdStop);
    stop.SetEventObject(f.bar);
    f.bar->ProcessWindowEvent(stop);
    ASSERT_TRUE(f.Pump([&] { return !f.doc->IsSearching() && box->IsEnabled(); }));
    EXPECT_EQ(CountResults(f.ResultsXml()), 2);
    EXPECT_TRUE(f.bar->GetSearchTypeBox()->IsEnabled());
    EXPECT_TRUE(ToolEnabled(f, CToolBarSearchFor::kIdGo));
    EXPECT_FALSE(ToolEnabled(f, CToolBarSearchFor::kIdStop));

    // Saved at the start of the search: last and marked, the type as chosen.
    xml::XmlDocument config;
    ASSERT_TRUE(f.Pump([&] {
        return config.loadFile(f.ConfigFile()) &&
               config.node().selectSingleNode("//searchString[last()][@value = 'nurse']");
    }));
    EXPECT_TRUE(
        config.node().selectSingleNode("//searchString[@value = 'nurse'][@selected = '1']"));
    EXPECT_TRUE(
        config.node().selectSingleNode("//searchString[@value = 'driver'][@selected = '0']"));
    EXPECT_TRUE(
        config.node().selectSingleNode("//searchType/option[@value = '1'][@selected = '1']"));
}

TEST(ToolBarSearchFor, EnterWithoutAutomaticStartStartsNothing) {
    SearchWindowFixture f;
    wxComboBox* box = f.bar->GetSearchForBox();
    ASSERT_TRUE(f.Pump([&] { return box->GetCount() == 2; }));
    GetConfigData().SetSearchAutoStart(false);
    f.frame->Raise();
    box->SetFocus();
    f.PumpFor(100ms);
    wxUIActionSimulator().Char(WXK_RETURN);
    f.PumpFor(300ms);
    EXPECT_FALSE(f.doc->IsSearching());
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_TRUE(ToolEnabled(f, CToolBarSearchFor::kIdGo));
}

TEST(ToolBarSearchFor, BoxesFollowAChangedConfiguration) {
    SearchWindowFixture f;
    wxComboBox* box = f.bar->GetSearchForBox();
    ASSERT_TRUE(f.Pump([&] { return box->GetCount() == 2; }));
    f.root.write("Config/kestrix.config.xml",
                 R"(<config><searchType><option name="And" value="0" selected="1"/></searchType>)"
                 R"(<searchStrings><searchString value="cook" selected="0"/></searchStrings>)"
                 R"(</config>)");
    f.doc->NotifyConfigChanged();
    ASSERT_TRUE(f.Pump([&] { return box->GetCount() == 1; }));
    EXPECT_EQ(box->GetString(0), "cook");
    EXPECT_EQ(box->GetValue(), "");
    EXPECT_EQ(f.bar->GetSearchTypeBox()->GetStringSelection(), "using And");
}

// At closing the whole box is kept: the string typed last is saved as the selected one.
TEST(ToolBarSearchFor, ClosingSavesTheTypedString) {
    SearchWindowFixture f;
    wxComboBox* box = f.bar->GetSearchForBox();
    ASSERT_TRUE(f.Pump([&] { return box->GetCount() == 2; }));
    f.frame->Raise();
    box->SetFocus();
    box->SelectAll();
    f.PumpFor(100ms);
    wxUIActionSimulator().Text("cook");
    f.PumpFor(100ms);
    f.bar->GetSearchTypeBox()->SetSelection(0);
    wxCommandEvent pick(wxEVT_CHOICE, f.bar->GetSearchTypeBox()->GetId());
    pick.SetInt(0);
    pick.SetEventObject(f.bar->GetSearchTypeBox());
    f.bar->GetSearchTypeBox()->ProcessWindowEvent(pick);

    f.bar->OnAppClosing();
    xml::XmlDocument config;
    ASSERT_TRUE(config.loadFile(f.ConfigFile()));
    std::vector<std::string> strings;
    for (const xml::XmlNode& node : config.node().selectNodes("//searchString").nodes()) {
        strings.push_back(node.attribute("value") + "=" + node.attribute("selected"));
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"welder=0", "driver=0", "cook=1"}));
    EXPECT_TRUE(
        config.node().selectSingleNode("//searchType/option[@value = '0'][@selected = '1']"));
}

} // namespace
} // namespace kestrix::test
