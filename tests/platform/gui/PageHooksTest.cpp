#include "platform/gui/CGuiOfficeBar.h"
#include "platform/gui/CGuiPageHooks.h"
#include "platform/gui/CGuiTabPowerPoint.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace kestrix::gui {
namespace {

using namespace std::chrono_literals;

// A page that writes down what it is told, into a log shared by the pages.
class Page : public wxPanel, public CGuiPageHooks {
public:
    Page(wxWindow* parent, std::string name, std::vector<std::string>& log)
        : wxPanel(parent, wxID_ANY)
        , m_name(std::move(name))
        , m_log(log) {}
    void OnPageShown() override { m_log.push_back("+" + m_name); }
    void OnPageHidden() override { m_log.push_back("-" + m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class PageHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "hooks", wxDefaultPosition, wxSize(300, 300));
        m_bar = new CGuiOfficeBar(m_frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_bar, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_tabs = new CGuiTabPowerPoint(m_bar->GetPageParent(), wxID_ANY);
        m_tabs->AddTab(new Page(m_tabs, "a", m_log), "  A  ");
        m_tabs->AddTab(new Page(m_tabs, "b", m_log), "  B  ");
        m_other = new Page(m_bar->GetPageParent(), "other", m_log);
        m_frame->Show();
        test::PumpFor(100ms);
    }
    void TearDown() override { m_frame->Destroy(); }

    std::vector<std::string> Take() {
        std::vector<std::string> log;
        log.swap(m_log);
        return log;
    }

    std::vector<std::string> m_log;
    wxFrame* m_frame = nullptr;
    CGuiOfficeBar* m_bar = nullptr;
    CGuiTabPowerPoint* m_tabs = nullptr;
    Page* m_other = nullptr;
};

TEST_F(PageHooksTest, PagesAreToldOnceWhenTheyComeAndGo) {
    using Log = std::vector<std::string>;
    EXPECT_EQ(Take(), Log{}); // nothing is in view before the bar shows a page
    m_bar->ShowPageWindow(m_tabs);
    EXPECT_EQ(Take(), (Log{"+a"}));
    m_tabs->SetSelection(1); // as a click on the tab does
    test::PumpFor(50ms);
    EXPECT_EQ(Take(), (Log{"-a", "+b"}));
    EXPECT_TRUE(m_tabs->SelectTab(0));
    test::PumpFor(50ms);
    EXPECT_EQ(Take(), (Log{"-b", "+a"}));
    EXPECT_TRUE(m_tabs->SelectTab(0));
    EXPECT_FALSE(m_tabs->SelectTab(2));
    EXPECT_EQ(Take(), Log{});
    m_bar->ShowPageWindow(m_other);
    EXPECT_EQ(Take(), (Log{"-a", "+other"}));
    EXPECT_FALSE(m_tabs->IsShown());
    // Out of view, a tab change tells nobody; back in view, the current tab is told.
    EXPECT_TRUE(m_tabs->SelectTab(1));
    EXPECT_EQ(Take(), Log{});
    m_bar->ShowPageWindow(m_tabs);
    EXPECT_EQ(Take(), (Log{"-other", "+b"}));
}

} // namespace
} // namespace kestrix::gui
