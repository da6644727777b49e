#include "app/options/CCheckBoxCatSelState.h"
#include "app/options/CDlgICategoriesPanel.h"
#include "app/options/CDlgICategoriesPanel2.h"
#include "app/options/CDlgIStates.h"
#include "app/options/CGuiOprtionsStatesPanel.h"
#include "app/options/CGuiPostDateRadio.h"
#include "app/options/CPanelCategories.h"
#include "app/options/CStatesPanel.h"
#include "app/options/CWebListCtrl.h"
#include "platform/gui/CGuiCheckBox.h"
#include "platform/gui/CGuiTabPowerPoint.h"
#include "platform/xml/XmlDocument.h"
#include "tests/app/options/OptionsTestHost.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::PumpFor;
using test::PumpUntil;

constexpr const char* kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<config><categories>
<category name="Nursing &amp; Care" id="nursing &amp; care" descr="Care jobs" highlighted="0">
<site name="Alpha" url="http://a.test/" file="" selected="0"/>
<site name="Beta" url="http://b.test/" file="" selected="0"/>
</category>
<category name="Remote" id="remote" highlighted="0">
<site name="Gamma" url="http://g.test/" file="" selected="1"/>
</category>
</categories></config>
)";

constexpr const char* kConfig = R"(<?xml version="1.0"?>
<config><postingDates>
<option name="&amp;Today" value="1" selected="0"/>
<option name="&amp;All" value="0" selected="1"/>
</postingDates><states>
<state name="All States" abbrev="ALL" group="1" selected="1" create="0"/>
<state name="Alabama" abbrev="AL" selected="0"/>
<state name="Trinidad &amp; Tobago" abbrev="TT" selected="0"/>
</states></config>
)";

std::string Attribute(const std::string& path, const std::string& xpath, const char* name) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadFile(path));
    return document.node().selectSingleNode(xpath).node().attribute(name);
}

using test::ClickBox;

void ClickButton(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

class OptionsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "options", wxDefaultPosition, wxSize(320, 640));
        m_panel = new CGuiOprtionsStatesPanel(m_frame, m_host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_panel, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        m_frame->Layout();
        PumpFor(200ms);
    }
    void TearDown() override {
        m_frame->Destroy();
        PumpFor(50ms);
    }

    CPanelCategories* Categories() const { return m_panel->GetCategoriesPanel()->GetPanel(); }
    void ClickCaption(int id) {
        ClickButton(Categories()->FindControl(id));
        PumpFor(50ms);
    }
    CCheckBoxCatSelState* SiteBox(int id) const {
        return dynamic_cast<CCheckBoxCatSelState*>(Categories()->FindControl(id));
    }
    std::string CategoriesFile() { return m_host.GetCategoriesFile(); }
    void ShowTab(gui::CGuiTabPowerPoint* tabs, int index) {
        tabs->SetSelection(static_cast<size_t>(index));
        PumpFor(100ms);
    }

    test::OptionsTestHost m_host{kCategories, kConfig};
    wxFrame* m_frame = nullptr;
    CGuiOprtionsStatesPanel* m_panel = nullptr;
};

TEST_F(OptionsPanelTest, PagesAndTabsCarryTheirCaptions) {
    EXPECT_EQ(m_panel->GetId(), 107);
    EXPECT_EQ(m_panel->GetTitle(), "Categories");
    EXPECT_FALSE(m_panel->IsBackEnabled());
    EXPECT_TRUE(m_panel->IsNextEnabled());
    auto* categories = m_panel->GetCategoriesTabs();
    auto* options = m_panel->GetSearchOptionsTabs();
    EXPECT_EQ(categories->GetId(), 13108);
    EXPECT_EQ(options->GetId(), 13107);
    ASSERT_EQ(categories->GetPageCount(), 2U);
    ASSERT_EQ(options->GetPageCount(), 2U);
    EXPECT_EQ(categories->GetPageText(0), "  Categories  ");
    EXPECT_EQ(categories->GetPageText(1), "  All Sites  ");
    EXPECT_EQ(options->GetPageText(0), "  States  ");
    EXPECT_EQ(options->GetPageText(1), "  Miscellaneous  ");
    m_panel->NextPage();
    EXPECT_EQ(m_panel->GetTitle(), "Search Options");
    PumpFor(300ms);
    test::SaveWindowPng(m_frame, "options_states");
    m_panel->NextPage();
    EXPECT_EQ(m_panel->GetTitle(), "Plug-Ins");
    EXPECT_FALSE(m_panel->IsNextEnabled());
    EXPECT_EQ(m_panel->AddPage("Plug-in page", nullptr), -1);
    m_panel->ShowMiscellaneousTab();
    EXPECT_EQ(m_panel->GetTitle(), "Search Options");
    EXPECT_EQ(options->GetCurrentTab(), 1);
    // A name with "&" is shown as it stands.
    ASSERT_NE(Categories()->FindControl(1000), nullptr);
    m_panel->ShowCategoriesPage();
    PumpFor(50ms);
    EXPECT_EQ(Categories()->GetSelection().GetCategories()[0].name, "Nursing & Care");
}

TEST_F(OptionsPanelTest, SwitchingTabsWritesTheTicksAndTheOtherTabReadsThem) {
    const auto counts = m_host.sitesCounts.size();
    ASSERT_GT(counts, 0U);
    EXPECT_EQ(m_host.sitesCounts.back(), 1);
    ClickCaption(1000);
    ASSERT_NE(SiteBox(100001), nullptr);
    EXPECT_EQ(SiteBox(100001)->GetLabelText(), "Beta");
    ClickBox(SiteBox(100001));
    EXPECT_EQ(m_host.sitesCounts.back(), 2);

    ShowTab(m_panel->GetCategoriesTabs(), 1);
    EXPECT_EQ(m_panel->GetCategoriesTabs()->GetSelection(), 1);
    EXPECT_EQ(Attribute(CategoriesFile(), "//site[@name = 'Beta']", "selected"), "1");
    CDlgICategoriesPanel2* allSites = m_panel->GetAllSitesPanel();
    ASSERT_TRUE(PumpUntil([&] { return !allSites->GetList().GetRows().empty(); }, 5s));
    EXPECT_EQ(allSites->GetList().GetCount(), 2);
    EXPECT_EQ(allSites->GetList().GetRows().size(), 5U); // two headers, three sites
    // Under Xvfb the screen is grabbed reliably up to the first switch of a run only.
    PumpFor(300ms);
    test::SaveWindowPng(m_frame, "options_all_sites");
    allSites->TickRow(1, true); // Alpha
    EXPECT_EQ(m_host.sitesCounts.back(), 3);

    // Another page hides the tab, which writes its ticks.
    m_panel->SelectPage(1);
    PumpFor(50ms);
    EXPECT_EQ(Attribute(CategoriesFile(), "//site[@name = 'Alpha']", "selected"), "1");
    EXPECT_TRUE(allSites->GetList().GetRows().empty());
    // The criteria's count is the Categories tab's again, and it follows the file.
    EXPECT_EQ(Categories()->GetSelection().GetCount(), 3);

    CDlgIStates* states = m_panel->GetStatesPanel();
    ASSERT_TRUE(PumpUntil([&] { return !states->GetSelection().GetStates().empty(); }, 5s));
    EXPECT_TRUE(states->GetAllStatesBox()->GetValue());
    EXPECT_EQ(m_host.statesCounts.back(), 1000);
    auto* trinidad = states->GetPanel()->FindBox(3002);
    ASSERT_NE(trinidad, nullptr);
    EXPECT_EQ(trinidad->GetLabelText(), "Trinidad & Tobago");
    ClickBox(trinidad);
    EXPECT_EQ(m_host.statesCounts.back(), 1);
    EXPECT_FALSE(states->GetAllStatesBox()->GetValue());
    ShowTab(m_panel->GetSearchOptionsTabs(), 1);
    EXPECT_EQ(Attribute(m_host.GetConfigFile(), "//state[@abbrev = 'TT']", "selected"), "1");
    EXPECT_EQ(Attribute(m_host.GetConfigFile(), "//state[@abbrev = 'ALL']", "selected"), "0");
    EXPECT_EQ(Attribute(m_host.GetConfigFile(), "//state[@abbrev = 'ALL']", "group"), "1");

    // Back on the Categories tab: read afresh, the open category again.
    m_panel->ShowCategoriesPage();
    PumpFor(100ms);
    ASSERT_NE(SiteBox(100000), nullptr);
    EXPECT_TRUE(SiteBox(100000)->GetValue());
    EXPECT_EQ(m_host.sitesCounts.back(), 3);
    EXPECT_TRUE(m_host.errors.empty());
}

TEST_F(OptionsPanelTest, ATickIsWrittenBeforeASearchReadsTheFile) {
    ClickCaption(1000);
    ClickBox(SiteBox(100000));
    m_panel->GetCategoriesPanel()->OnSearchStarting(nullptr);
    Categories()->OnSearchStarting(nullptr);
    EXPECT_EQ(Attribute(CategoriesFile(), "//site[@name = 'Alpha']", "selected"), "1");
    PumpFor(50ms);
    EXPECT_FALSE(SiteBox(100000)->IsEnabled());
    EXPECT_TRUE(Categories()->FindControl(1000)->IsEnabled());
}

TEST_F(OptionsPanelTest, AQuickTickAndUntickLeavesTheCount) {
    ClickCaption(1000);
    const int before = m_host.sitesCounts.back();
    ClickBox(SiteBox(100001));
    PumpFor(300ms);
    test::SaveWindowPng(m_frame, "options_categories_expanded");
    ClickBox(SiteBox(100001));
    EXPECT_EQ(m_host.sitesCounts.back(), before);
    // Collapsing writes nothing: the file is as it was.
    const std::string file = m_host.ReadCategories();
    ClickCaption(1000);
    EXPECT_EQ(SiteBox(100001), nullptr);
    EXPECT_EQ(m_host.ReadCategories(), file);
}

TEST_F(OptionsPanelTest, TheWarningFollowsTheCriteriaCount) {
    const auto text = [](wxWindow* dialog, int id) {
        return dynamic_cast<wxStaticText*>(dialog->FindWindow(id))->GetLabelText();
    };
    CDlgICategoriesPanel* categories = m_panel->GetCategoriesPanel();
    CDlgICategoriesPanel2* allSites = m_panel->GetAllSitesPanel();
    wxWindow* suggestion = allSites->FindWindow(CDlgICategoriesPanel2::kIdTip);
    const struct {
        int count;
        bool warning;
        const char* categoriesTitle;
        const char* allSitesTitle;
    } steps[] = {{250, false, "Quick Tip:", "Available sites"},
                 {251, true, "WARNING:", "WARNING:"},
                 {250, false, "Quick Tip:", "Available sites"}};
    for (const auto& step : steps) {
        m_host.criteriaCount = step.count;
        categories->OnSelectionChanged(nullptr);
        allSites->OnSelectionChanged(nullptr);
        EXPECT_EQ(categories->IsWarning(), step.warning) << step.count;
        EXPECT_EQ(allSites->IsWarning(), step.warning) << step.count;
        EXPECT_EQ(text(categories, CDlgICategoriesPanel::kIdTitle), step.categoriesTitle);
        EXPECT_EQ(text(allSites, CDlgICategoriesPanel2::kIdTitle), step.allSitesTitle);
        EXPECT_EQ(suggestion->IsShown(), step.warning) << step.count;
    }
    // While a search runs there are no criteria to count: nothing changes.
    m_host.criteriaCount = std::nullopt;
    categories->OnSelectionChanged(nullptr);
    EXPECT_FALSE(categories->IsWarning());
}

TEST_F(OptionsPanelTest, ShowCategoryOpensTheCaptionWithThatExactName) {
    Categories()->OnShowCategory(nullptr, "Remote");
    PumpFor(100ms);
    EXPECT_EQ(Categories()->GetSelection().GetExpandedId(), 1001);
    Categories()->OnShowCategory(nullptr, "Gamma"); // a site's name, not a caption
    PumpFor(100ms);
    EXPECT_EQ(Categories()->GetSelection().GetExpandedId(), 0);
}

TEST_F(OptionsPanelTest, AFailedSaveIsReportedToTheUser) {
    ClickCaption(1000);
    ClickBox(SiteBox(100001));
    std::filesystem::remove(CategoriesFile());
    ShowTab(m_panel->GetCategoriesTabs(), 1);
    ASSERT_EQ(m_host.errors.size(), 1U);
    EXPECT_NE(m_host.errors[0].find("could not be saved"), std::string::npos);
}

TEST_F(OptionsPanelTest, AReloadDropsTheControlsOfRemovedEntriesAndEveryRadioCounts) {
    CDlgIStates* states = m_panel->GetStatesPanel();
    ASSERT_TRUE(PumpUntil([&] { return states->GetPanel()->FindBox(3002) != nullptr; }, 5s));
    std::string options;
    for (int i = 0; i < 8; ++i) {
        options += "<option name=\"Period " + std::to_string(i) + "\" value=\"" +
                   std::to_string(i) + "\" selected=\"0\"/>";
    }
    m_host.m_dir.write("Config/kestrix.config.xml",
                       "<?xml version=\"1.0\"?><config><postingDates>" + options +
                           "</postingDates><states>"
                           "<state name=\"All States\" abbrev=\"ALL\" selected=\"0\" create=\"0\"/>"
                           "<state name=\"Alabama\" abbrev=\"AL\" selected=\"1\"/>"
                           "</states></config>");
    states->OnConfigChanged(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return states->FindRadio(4008) != nullptr; }, 5s));
    EXPECT_EQ(states->GetPanel()->FindBox(3002), nullptr);
    ASSERT_NE(states->GetPanel()->FindBox(3001), nullptr);
    EXPECT_TRUE(states->GetPanel()->FindBox(3001)->GetValue());
    EXPECT_EQ(m_host.statesCounts.back(), 1);
    // No option selected: the last one is chosen; the eighth counts like the first.
    EXPECT_TRUE(states->FindRadio(4008)->GetValue());
    const int before = m_host.selectionRefreshes;
    states->OnRadioClicked(4008);
    states->OnRadioClicked(4001);
    EXPECT_EQ(m_host.selectionRefreshes, before + 2);
}

// The Clear buttons are given their caption after they are made; they must
// still be wide enough for it and lie inside their tab.
TEST_F(OptionsPanelTest, TheClearButtonsShowTheirWholeCaption) {
    m_panel->ShowCategoriesPage();
    ShowTab(m_panel->GetCategoriesTabs(), 1);
    ShowTab(m_panel->GetCategoriesTabs(), 0);
    for (wxWindow* tab : {static_cast<wxWindow*>(m_panel->GetCategoriesPanel()),
                          static_cast<wxWindow*>(m_panel->GetAllSitesPanel())}) {
        auto* clear = dynamic_cast<wxButton*>(tab->FindWindow(CDlgICategoriesPanel::kIdClear));
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->GetLabelText(), "Clear");
        EXPECT_GE(clear->GetSize().x, clear->GetBestSize().x);
        EXPECT_LE(clear->GetRect().GetRight(), tab->GetClientSize().x - 1);
    }
}

// The tip beside the Clear button wraps short of it, in both of its texts, so
// that no word of it hides under the button, and it is tall enough for its lines.
TEST_F(OptionsPanelTest, TheTipOfTheCategoriesTabStaysClearOfItsButton) {
    m_frame->SetClientSize(280, 640); // the main window's width of the panel
    m_frame->Layout();
    PumpFor(50ms);
    CDlgICategoriesPanel* categories = m_panel->GetCategoriesPanel();
    CDlgICategoriesPanel2* allSites = m_panel->GetAllSitesPanel();
    wxWindow* clear = categories->FindWindow(CDlgICategoriesPanel::kIdClear);
    ASSERT_NE(clear, nullptr);
    const auto expectWhole = [](wxWindow* tip, int count) {
        wxClientDC dc(tip);
        dc.SetFont(tip->GetFont());
        const wxString lines = dynamic_cast<wxStaticText*>(tip)->GetLabel();
        EXPECT_GE(tip->GetSize().y, dc.GetMultiLineTextExtent(lines).y)
            << count << ": a line of the tip is cut";
    };
    for (const int count : {251, 250}) {
        m_host.criteriaCount = count;
        categories->OnSelectionChanged(nullptr);
        allSites->OnSelectionChanged(nullptr);
        PumpFor(50ms);
        wxWindow* tip = categories->FindWindow(CDlgICategoriesPanel::kIdTip);
        EXPECT_FALSE(tip->GetRect().Intersects(clear->GetRect())) << count;
        expectWhole(tip, count);
        if (count > CSelectionWarning::kLimit) {
            expectWhole(allSites->FindWindow(CDlgICategoriesPanel2::kIdTip), count);
        }
    }
}

TEST_F(OptionsPanelTest, ANarrowPanelStillLaysOut) {
    for (const int width : {0, 1, 12}) {
        m_frame->SetClientSize(width, 300);
        m_frame->Layout();
        PumpFor(50ms);
        for (wxWindow* tab : {static_cast<wxWindow*>(m_panel->GetCategoriesPanel()),
                              static_cast<wxWindow*>(m_panel->GetAllSitesPanel()),
                              static_cast<wxWindow*>(m_panel->GetStatesPanel())}) {
            tab->SetSize(0, 0, width, 300);
            PumpFor(20ms);
            EXPECT_GE(tab->GetSize().x, 0);
        }
    }
}

} // namespace
} // namespace kestrix
