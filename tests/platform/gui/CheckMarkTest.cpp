// The kit's check boxes and radio buttons sit on coloured pages: their marks
// must stay visible on them, as a plain system box shows its own.
#include "platform/gui/CGuiCheckBox.h"
#include "platform/gui/CGuiRadioButton.h"
#include "tests/support/GuiTest.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

namespace kestrix::gui {
namespace {

using namespace std::chrono_literals;

constexpr unsigned long kPageColour = 0xF7F8F9;

// How many pixels of the control's mark (its first `height` columns) stand out
// from the page colour, as the screen shows them.
int InkOfMark(wxWindow* control) {
    const wxRect rect = control->GetScreenRect();
    const int side = rect.height;
    wxBitmap bitmap(side, side);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, side, side, &screen, rect.x, rect.y);
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxColour page(kPageColour);
    int ink = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int distance = std::abs(image.GetRed(x, y) - page.Red()) +
                                 std::abs(image.GetGreen(x, y) - page.Green()) +
                                 std::abs(image.GetBlue(x, y) - page.Blue());
            ink += distance > 90 ? 1 : 0;
        }
    }
    return ink;
}

TEST(CheckMarkTest, ACheckedBoxAndASelectedRadioShowTheirMarkOnAColouredPage) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "marks", wxPoint(0, 0), wxSize(320, 200));
    auto* page = new wxPanel(frame);
    page->SetBackgroundColour(wxColour(kPageColour));
    auto* plainBox = new wxCheckBox(page, wxID_ANY, "plain", wxPoint(10, 10));
    auto* kitBox = new CGuiCheckBox(page, wxID_ANY, "Night & Day");
    kitBox->Move(10, 40);
    kitBox->SetBackColour(kPageColour);
    auto* plainRadio =
        new wxRadioButton(page, wxID_ANY, "plain", wxPoint(10, 80), wxDefaultSize, wxRB_GROUP);
    new wxRadioButton(page, wxID_ANY, "other", wxPoint(10, 110));
    auto* kitRadio = new CGuiRadioButton(page, wxID_ANY, "Last &7 days", wxPoint(150, 80),
                                         wxDefaultSize, wxRB_GROUP);
    new CGuiRadioButton(page, wxID_ANY, "All", wxPoint(150, 110));
    kitRadio->SetBackgroundColour(wxColour(kPageColour));
    for (wxCheckBox* box : {plainBox, static_cast<wxCheckBox*>(kitBox)}) {
        box->SetValue(true);
    }
    plainRadio->SetValue(true);
    kitRadio->SetValue(true);
    frame->Show();
    test::PumpFor(300ms);

    const int plainBoxInk = InkOfMark(plainBox);
    const int plainRadioInk = InkOfMark(plainRadio);
    ASSERT_GT(plainBoxInk, 0);
    ASSERT_GT(plainRadioInk, 0);
    EXPECT_GT(InkOfMark(kitBox), plainBoxInk * 3 / 4) << "the tick of the kit's box is hidden";
    EXPECT_GT(InkOfMark(kitRadio), plainRadioInk * 3 / 4) << "the kit's radio lost its dot";
    test::SaveWindowPng(frame, "check_marks");
    frame->Destroy();
    test::PumpFor(50ms);
}

} // namespace
} // namespace kestrix::gui
