#include "platform/gui/CGuiImageLinkButton.h"

#include "platform/gui/CGuiRadioButton.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/frame.h>

namespace kestrix::gui {
namespace {

using namespace std::chrono_literals;

class GuiKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "kit", wxDefaultPosition, wxSize(300, 100));
        m_frame->Show();
        test::PumpFor(50ms);
    }
    void TearDown() override { m_frame->Destroy(); }

    // A left button released at `at` inside the control.
    static void ReleaseAt(wxWindow* control, wxPoint at) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(at);
        up.SetEventObject(control);
        control->HandleWindowEvent(up);
    }

    wxFrame* m_frame = nullptr;
};

TEST_F(GuiKitTest, ImageLinkClickSendsAButtonEventWithItsId) {
    auto* link = new CGuiImageLinkButton(m_frame, 1234, "Edit Category ...",
                                         wxArtProvider::GetBitmap(wxART_INFORMATION));
    int clicked = 0;
    m_frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        EXPECT_EQ(event.GetId(), 1234);
        ++clicked;
    });
    const wxSize best = link->GetBestSize();
    EXPECT_GT(best.x, link->GetTextExtent("Edit Category ...").x); // image and text

    ReleaseAt(link, wxPoint(2, 2));
    EXPECT_EQ(clicked, 1);
    ReleaseAt(link, wxPoint(-5, 2)); // released outside: no click
    EXPECT_EQ(clicked, 1);
    link->Disable();
    ReleaseAt(link, wxPoint(2, 2));
    EXPECT_EQ(clicked, 1);
}

TEST_F(GuiKitTest, CaptionsAreShownAsPlainText) {
    auto* link = new CGuiImageLinkButton(m_frame, wxID_ANY, "A");
    link->SetText("Tom & Jerry");
    EXPECT_EQ(link->GetText(), "Tom & Jerry");
    auto* radio = new CGuiRadioButton(m_frame, wxID_ANY, "Last & first");
    EXPECT_EQ(radio->GetLabelText(), "Last & first");
}

} // namespace
} // namespace kestrix::gui
