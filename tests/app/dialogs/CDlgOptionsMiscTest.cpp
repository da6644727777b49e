// The Miscellaneous tab in a window: the time-out and its Apply, the stored strings list,
// the balloon that points at Apply.
#include "app/dialogs/CDlgOptionsMisc.h"

#include "app/dialogs/CPanelSearchStrings.h"
#include "core/base/CKestrixEventsListener.h"
#include "core/base/CKestrixHub.h"
#include "core/base/TAttachedListener.h"
#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "platform/gui/CBalloonHelp.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/registry/RegistryStore.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

class ConfigChanges : public CKestrixEventsListener {
public:
    void OnConfigChanged(CKestrixDoc* /*doc*/) override { ++count; }
    std::atomic<int> count{0};
};

// `count` search strings "s0" (oldest) ... with maxCount 11.
std::string ConfigWithStrings(int count) {
    std::string text = "<config><searchStrings maxCount=\"11\">";
    for (int i = 0; i < count; ++i) {
        text += "<searchString value=\"s" + std::to_string(i) + "\" selected=\"0\"/>";
    }
    return text + "</searchStrings></config>";
}

class MiscTabTest : public ::testing::Test {
protected:
    MiscTabTest()
        : m_home(m_root.path() / "home") {
        ReloadRegistryStore();
        GetConfigData().SetProgramPath((m_root.path() / "Bin" / "kestrix").string());
        GetConfigData().ForgetSettings();
        GetConfigData().GetBrowserInfo().ForgetSetting();
        CKestrixHub::Get().InstallApplication(nullptr, &m_appListeners);
        CKestrixHub::Get().FireAppStarted();
        m_doc = std::make_unique<CKestrixDoc>();
        m_changes = std::make_unique<TAttachedListener<ConfigChanges>>();
    }
    ~MiscTabTest() override {
        if (m_frame != nullptr) {
            m_frame->Destroy();
            PumpFor(20ms);
        }
        m_changes.reset();
        m_doc->OnCloseDocument();
        m_doc.reset();
        CKestrixHub::Get().RemoveApplication();
        GetConfigData().ForgetSettings();
        ReloadRegistryStore();
    }

    void Open(const std::string& config) {
        m_root.write("Config/kestrix.config.xml", config);
        m_frame = new wxFrame(nullptr, wxID_ANY, "Options", wxPoint(0, 0), wxSize(340, 560));
        m_tab = new CDlgOptionsMisc(m_frame, GetConfigData());
        m_frame->Show();
        m_tab->InitDialog();
        m_tab->OnShown();
        PumpFor(150ms);
    }

    template <class T> T* Control(int id) { return wxDynamicCast(m_tab->FindWindow(id), T); }
    bool ApplyEnabled() { return Control<wxButton>(CDlgOptionsMisc::kIdApply)->IsEnabled(); }

    void Click(wxWindow* window) {
        wxUIActionSimulator input;
        const wxRect rect = window->GetScreenRect();
        input.MouseMove(rect.GetPosition() +
                        wxPoint(std::min(rect.width / 2, 12), rect.height / 2));
        PumpFor(50ms);
        input.MouseClick();
        PumpFor(150ms);
    }
    void TypeTimeout(const std::string& text) {
        auto* box = Control<wxTextCtrl>(CDlgOptionsMisc::kIdTimeout);
        m_frame->Raise();
        box->SetFocus();
        box->SelectAll();
        PumpFor(50ms);
        wxUIActionSimulator().Text(text.c_str());
        PumpFor(100ms);
    }
    std::vector<std::string> StoredStrings() {
        xml::XmlDocument config;
        EXPECT_TRUE(config.loadFile(GetConfigData().GetConfigFile()));
        std::vector<std::string> values;
        for (const xml::XmlNode& node : config.node().selectNodes("//searchString").nodes()) {
            values.push_back(node.attribute("value"));
        }
        return values;
    }

    TempDir m_root;
    ScopedConfigHome m_home;
    win::MessageQueue m_queue;
    CNotifier<CKestrixAppEvents> m_appListeners;
    std::unique_ptr<CKestrixDoc> m_doc;
    std::unique_ptr<TAttachedListener<ConfigChanges>> m_changes;
    wxFrame* m_frame = nullptr;
    CDlgOptionsMisc* m_tab = nullptr;
};

// A time-out out of range is refused, not clamped: the value in force comes back.
TEST_F(MiscTabTest, TimeoutIsStoredOnlyWithinItsRange) {
    struct Case {
        const char* typed;
        const char* shown; // in the box once typed: digits only
        int stored;
    };
    const Case cases[] = {{"150", "150", 60}, {"10", "10", 10}, {"1x20", "120", 120}};
    Open(ConfigWithStrings(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int changesBefore = m_changes->count.load();
        TypeTimeout(c.typed);
        auto* box = Control<wxTextCtrl>(CDlgOptionsMisc::kIdTimeout);
        EXPECT_EQ(box->GetValue(), c.shown);
        ASSERT_TRUE(ApplyEnabled());
        ASSERT_TRUE(PumpUntil([&] { return m_tab->GetBalloon() != nullptr; }, 2s));
        const wxRect apply = Control<wxButton>(CDlgOptionsMisc::kIdApply)->GetScreenRect();
        EXPECT_LE(m_tab->GetBalloon()->GetScreenRect().GetBottom(), apply.GetBottom());
        PumpFor(100ms);
        EXPECT_TRUE(SaveWindowPng(m_frame, std::string("options_misc_balloon_") + c.shown));

        Click(Control<wxButton>(CDlgOptionsMisc::kIdApply));
        EXPECT_FALSE(ApplyEnabled());
        EXPECT_EQ(m_tab->GetBalloon(), nullptr);
        EXPECT_EQ(box->GetValue(), std::to_string(c.stored));
        EXPECT_EQ(m_changes->count.load(), changesBefore + 1);
        GetConfigData().ForgetSettings(); // read from the profile again
        EXPECT_EQ(GetConfigData().GetSearchTimeout(), c.stored);
    }
}

TEST_F(MiscTabTest, SelectAllWithEveryStringCheckedLeavesApplyDisabled) {
    Open(ConfigWithStrings(3));
    ASSERT_EQ(m_tab->GetList()->GetCount(), 3u);
    Click(Control<wxButton>(CDlgOptionsMisc::kIdSelectAll));
    PumpFor(300ms);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(m_tab->GetBalloon(), nullptr);
    Click(Control<wxButton>(CDlgOptionsMisc::kIdDeselectAll));
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_FALSE(m_tab->GetList()->GetBox(0)->GetValue());
}

// Of 15 strings with maxCount 11 the older 4 are unchecked; Apply removes them and the
// one the user unchecked.
TEST_F(MiscTabTest, ApplyRemovesTheUncheckedStrings) {
    Open(ConfigWithStrings(15));
    CPanelSearchStrings* list = m_tab->GetList();
    ASSERT_EQ(list->GetCount(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(list->GetBox(i)->GetValue(), i >= 4) << i;
    }
    PumpFor(200ms);
    EXPECT_TRUE(SaveWindowPng(m_frame, "options_misc_tab"));
    Click(list->GetBox(5));
    EXPECT_FALSE(list->GetBox(5)->GetValue());
    ASSERT_TRUE(ApplyEnabled());
    Click(Control<wxButton>(CDlgOptionsMisc::kIdApply));
    const std::vector<std::string> expected = {"s4",  "s6",  "s7",  "s8",  "s9",
                                               "s10", "s11", "s12", "s13", "s14"};
    EXPECT_EQ(StoredStrings(), expected);
    EXPECT_EQ(list->GetCount(), 10u);
}

// A string taken into the search box's history joins the list, checked, once in any case.
TEST_F(MiscTabTest, HistoryStringsJoinTheList) {
    Open(ConfigWithStrings(1));
    m_doc->NotifySearchForChanged("Nurse");
    ASSERT_TRUE(PumpUntil([&] { return m_tab->GetList()->GetCount() == 2; }, 2s));
    EXPECT_EQ(m_tab->GetList()->GetBox(1)->GetLabelText(), "Nurse");
    EXPECT_TRUE(m_tab->GetList()->GetBox(1)->GetValue());
    m_doc->NotifySearchForChanged("nurse");
    PumpFor(100ms);
    EXPECT_EQ(m_tab->GetList()->GetCount(), 2u);
    EXPECT_FALSE(ApplyEnabled());
}

// The two browser boxes exclude each other; Apply stores the choice and what was typed.
TEST_F(MiscTabTest, BrowserBoxesExcludeEachOther) {
    Open(ConfigWithStrings(1));
    auto* defaultBrowser = Control<wxCheckBox>(CDlgOptionsMisc::kIdDefaultBrowser);
    auto* ownBrowser = Control<wxCheckBox>(CDlgOptionsMisc::kIdOwnBrowser);
    EXPECT_TRUE(defaultBrowser->GetValue());
    EXPECT_TRUE(defaultBrowser->IsEnabled());
    ASSERT_TRUE(ownBrowser->IsShown()); // the program's own browser is never the default
    EXPECT_FALSE(ownBrowser->GetValue());

    TypeTimeout("30");
    Click(ownBrowser);
    EXPECT_TRUE(ownBrowser->GetValue());
    EXPECT_FALSE(defaultBrowser->GetValue());
    // A time-out typed before is not lost to the click.
    EXPECT_EQ(Control<wxTextCtrl>(CDlgOptionsMisc::kIdTimeout)->GetValue(), "30");
    Click(Control<wxButton>(CDlgOptionsMisc::kIdApply));
    GetConfigData().GetBrowserInfo().ForgetSetting();
    EXPECT_FALSE(GetConfigData().GetBrowserInfo().UseDefaultBrowser());
    GetConfigData().ForgetSettings();
    EXPECT_EQ(GetConfigData().GetSearchTimeout(), 30);

    Click(defaultBrowser);
    EXPECT_TRUE(defaultBrowser->GetValue());
    EXPECT_FALSE(ownBrowser->GetValue());
}

TEST_F(MiscTabTest, ASearchDisablesWhatItReads) {
    Open(ConfigWithStrings(1));
    const int ids[] = {CDlgOptionsMisc::kIdTimeout, CDlgOptionsMisc::kIdSelectAll,
                       CDlgOptionsMisc::kIdDeselectAll, CDlgOptionsMisc::kIdList,
                       CDlgOptionsMisc::kIdAutoStart};
    m_tab->OnSearchStarting(m_doc.get());
    PumpFor(50ms);
    for (int id : ids) {
        EXPECT_FALSE(m_tab->FindWindow(id)->IsEnabled()) << id;
    }
    EXPECT_TRUE(Control<wxCheckBox>(CDlgOptionsMisc::kIdDefaultBrowser)->IsEnabled());
    m_tab->OnSearchDone(m_doc.get());
    PumpFor(50ms);
    for (int id : ids) {
        EXPECT_TRUE(m_tab->FindWindow(id)->IsEnabled()) << id;
    }
}

} // namespace
} // namespace kestrix::test
