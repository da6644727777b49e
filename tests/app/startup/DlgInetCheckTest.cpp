#include "app/startup/CDlgInetCheck.h"
#include "app/startup/CMaintenanceCenter.h"
#include "core/pool/CThreadPoolHolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace kestrix {
namespace {

class CheckDialog : public ::testing::Test {
protected:
    void SetUp() override { m_pool.Create(2); }
    void TearDown() override { m_pool.Destroy(); }

    CThreadPoolHolder m_pool;
};

TEST_F(CheckDialog, EndsWithOkOnceTheSystemIsVerified) {
    CMaintenanceCenter center("", m_pool.GetPool());
    CDlgInetCheck dialogWindow(nullptr, center, nullptr);
    CDlgInetCheck* dialog = &dialogWindow;
    dialog->GetFlow().SetPause(std::chrono::milliseconds(0));
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(dialog->GetTitle(), "System Update");
    EXPECT_EQ(dialog->GetStatus()->GetLabel(), "System Verified Successfully");
    EXPECT_EQ(dialog->GetProgress()->GetValue(), 100);
    EXPECT_FALSE(dialog->GetCloseButton()->IsShown());
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL); // once only
}

TEST_F(CheckDialog, ErrorShowsCloseWhichEndsWithCancel) {
    CMaintenanceCenter center("", m_pool.GetPool());
    center.SetSystemCheck([] { return false; });
    CDlgInetCheck dialogWindow(nullptr, center, nullptr);
    CDlgInetCheck* dialog = &dialogWindow;
    dialog->GetFlow().SetPause(std::chrono::milliseconds(0));
    const int statusHeight = dialog->GetStatus()->GetSize().GetHeight();

    // Presses Close once it is in sight, as the user would.
    std::string shownText;
    bool progressShown = true;
    int errorHeight = 0;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxButton* close = dialog->GetCloseButton();
        if (!close->IsShown()) {
            return;
        }
        watch.Stop();
        shownText = dialog->GetStatus()->GetLabel().ToStdString();
        progressShown = dialog->GetProgress()->IsShown();
        errorHeight = dialog->GetStatus()->GetSize().GetHeight();
        wxCommandEvent click(wxEVT_BUTTON, close->GetId());
        click.SetEventObject(close);
        close->ProcessWindowEvent(click);
    });
    watch.Start(20);
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(shownText, "The XML and XSLT libraries do not work on this computer.\n"
                         "The program cannot run without them.");
    EXPECT_FALSE(progressShown);
    EXPECT_GE(errorHeight, 3 * statusHeight);
}

} // namespace
} // namespace kestrix

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--gtest_list_tests") {
            return RUN_ALL_TESTS();
        }
    }
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    wxTheApp->CallOnInit();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
