#include "platform/gui/CBalloonHelp.h"

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace kestrix::gui {
namespace {

using namespace std::chrono_literals;

class BalloonTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "balloon", wxPoint(100, 200), wxSize(400, 200));
        m_edit = new wxTextCtrl(m_frame, wxID_ANY);
        m_frame->Show();
        test::PumpFor(100ms);
    }
    void TearDown() override { m_frame->Destroy(); }

    CBalloonHelp* Launch(int timeoutMs) {
        CBalloonHelp::Options options;
        options.title = "Apply changes";
        options.text = "Please click Apply button to apply the changes\r\nyou have just made.";
        options.icon =
            wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX, wxSize(16, 16));
        options.timeoutMs = timeoutMs;
        m_anchor = m_frame->ClientToScreen(wxPoint(200, 100));
        return CBalloonHelp::Launch(m_frame, options, m_anchor);
    }

    wxFrame* m_frame = nullptr;
    wxTextCtrl* m_edit = nullptr;
    wxPoint m_anchor;
};

TEST_F(BalloonTest, PointsAtItsAnchorAndShowsEveryLine) {
    wxWeakRef<CBalloonHelp> balloon = Launch(0);
    test::PumpFor(100ms);
    ASSERT_TRUE(balloon);
    EXPECT_TRUE(balloon->IsShown());
    const wxRect rect = balloon->GetScreenRect();
    // The tail's tip is on the anchor's line, under the box or over it.
    EXPECT_TRUE(rect.GetBottom() == m_anchor.y || rect.GetTop() == m_anchor.y)
        << rect.GetTop() << ".." << rect.GetBottom() << " anchor " << m_anchor.y;
    EXPECT_TRUE(rect.GetLeft() <= m_anchor.x && m_anchor.x <= rect.GetRight());
    EXPECT_GT(rect.GetHeight(), 2 * balloon->GetCharHeight()); // title and two lines
    EXPECT_TRUE(test::SaveWindowPng(m_frame, "balloon_owner"));
    balloon->Close();
}

TEST_F(BalloonTest, ClosesOnDemandOnTimeoutAndOnAKey) {
    wxWeakRef<CBalloonHelp> onDemand = Launch(0);
    onDemand->Close();
    EXPECT_TRUE(test::PumpUntil([&] { return !onDemand; }, 2s));

    wxWeakRef<CBalloonHelp> timed = Launch(200);
    test::PumpFor(50ms);
    EXPECT_TRUE(timed);
    EXPECT_TRUE(test::PumpUntil([&] { return !timed; }, 3s));

    wxWeakRef<CBalloonHelp> keyed = Launch(0);
    m_frame->Raise();
    m_edit->SetFocus();
    test::PumpFor(100ms);
    wxUIActionSimulator().Char('x');
    EXPECT_TRUE(test::PumpUntil([&] { return !keyed; }, 3s));
    EXPECT_EQ(m_edit->GetValue(), "x"); // the key still reached the window
}

// Beside the tail the window below takes the click, not the balloon.
TEST_F(BalloonTest, TheCornersBesideTheTailCoverNothing) {
    auto* button = new wxButton(m_frame, wxID_ANY, "Apply", wxPoint(40, 120), wxSize(120, 40));
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    test::PumpFor(100ms);
    const wxPoint anchor = button->GetScreenPosition() + wxPoint(20, 12);
    wxWeakRef<CBalloonHelp> balloon = CBalloonHelp::Launch(
        m_frame, CBalloonHelp::Options{"Apply changes", "Click Apply.", wxNullBitmap, 0, true},
        anchor);
    test::PumpFor(200ms);
    ASSERT_TRUE(balloon);
    const wxPoint beside = anchor + wxPoint(24, -3);
    ASSERT_TRUE(balloon->GetScreenRect().Contains(beside));
    wxUIActionSimulator input;
    input.MouseMove(beside);
    test::PumpFor(50ms);
    input.MouseClick();
    test::PumpFor(200ms);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(balloon);
    if (balloon) {
        balloon->Close();
    }
}

TEST_F(BalloonTest, GoesWithItsOwner) {
    wxWeakRef<CBalloonHelp> balloon = Launch(0);
    m_frame->Destroy();
    m_frame = new wxFrame(nullptr, wxID_ANY, "next");
    EXPECT_TRUE(test::PumpUntil([&] { return !balloon; }, 2s));
}

} // namespace
} // namespace kestrix::gui
