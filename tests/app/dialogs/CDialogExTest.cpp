#include "app/dialogs/CDialogEx.h"

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::PumpFor;
using test::PumpUntil;

class CountingDialog : public CDialogEx {
public:
    explicit CountingDialog(bool toolTips = true)
        : CDialogEx(nullptr, wxID_ANY, "dialog", wxDefaultPosition, wxSize(300, 200)) {
        SetToolTipsEnabled(toolTips);
        timeout = new wxTextCtrl(this, 1065, "60", wxPoint(10, 10));
        anonymous = new wxButton(this, wxID_ANY, "any", wxPoint(10, 50));
        untipped = new wxStaticText(this, 1066, "label", wxPoint(10, 90));
    }
    void RecalcLayout() override { ++layouts; }

    int layouts = 0;
    wxTextCtrl* timeout;
    wxButton* anonymous;
    wxStaticText* untipped;
};

wxString TipOf(wxWindow* window) {
    wxToolTip* tip = window->GetToolTip();
    return tip != nullptr ? tip->GetTip() : wxString();
}

TEST(CDialogExTest, ControlsGetTheirTipFromTheStringTable) {
    auto* dialog = new CountingDialog;
    dialog->Show();
    PumpFor(100ms);
    EXPECT_EQ(TipOf(dialog->timeout), "Search timeout in minutes (10-120)");
    EXPECT_EQ(dialog->anonymous->GetToolTip(), nullptr); // generated id
    EXPECT_EQ(dialog->untipped->GetToolTip(), nullptr);  // id without an entry
    dialog->Destroy();
}

TEST(CDialogExTest, NoTipsWhenClearedBeforeInitialisation) {
    auto* dialog = new CountingDialog(false);
    dialog->Show();
    PumpFor(100ms);
    EXPECT_EQ(dialog->timeout->GetToolTip(), nullptr);
    dialog->Destroy();
}

TEST(CDialogExTest, LayoutRunsOncePerDistinctSizeAndWhenForced) {
    auto* dialog = new CountingDialog;
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->layouts >= 1; }));
    PumpFor(200ms);
    // The forced layout of initialisation, and one for the first size if it came apart.
    const int afterInit = dialog->layouts;
    EXPECT_LE(afterInit, 2);

    // A burst of size events for one size costs one layout.
    dialog->SetClientSize(400, 250);
    dialog->SetClientSize(400, 250);
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetClientSize() == wxSize(400, 250); }));
    PumpFor(200ms);
    EXPECT_EQ(dialog->layouts, afterInit + 1);

    // Unforced at the same size: nothing; forced (a second initialisation): runs.
    dialog->PostRecalcLayout(false);
    PumpFor(100ms);
    EXPECT_EQ(dialog->layouts, afterInit + 1);
    dialog->InitDialog();
    PumpFor(100ms);
    EXPECT_EQ(dialog->layouts, afterInit + 2);
    dialog->Destroy();
}

TEST(CDialogExTest, FontsAndPlainTextsAndBackground) {
    auto* dialog = new CountingDialog;
    dialog->Show();
    PumpFor(100ms);
    EXPECT_TRUE(dialog->SetItemTextFont(1066, "Tom & Jerry", true));
    EXPECT_EQ(dialog->untipped->GetFont().GetNumericWeight(), 700);
    EXPECT_EQ(dialog->untipped->GetLabelText(), "Tom & Jerry");
    EXPECT_TRUE(dialog->SetItemFont(1066, false));
    EXPECT_EQ(dialog->untipped->GetFont().GetNumericWeight(), 400);
    EXPECT_EQ(dialog->untipped->GetLabelText(), "Tom & Jerry"); // empty text: kept
    EXPECT_TRUE(dialog->SetItemFont(4242, true));               // no such control

    EXPECT_EQ(dialog->GetBkColor(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    dialog->SetBkColor(wxColour(0x00FFEEDDul));
    EXPECT_EQ(dialog->GetBkColor(), wxColour(0xDD, 0xEE, 0xFF));
    EXPECT_EQ(dialog->GetBackgroundColour(), wxColour(0xDD, 0xEE, 0xFF));
    dialog->Destroy();
}

class CountingPage : public CDialogPage {
public:
    explicit CountingPage(wxWindow* parent)
        : CDialogPage(parent, wxID_ANY) {
        new wxTextCtrl(this, 1065, "60");
    }
    void RecalcLayout() override { ++layouts; }
    int layouts = 0;
};

TEST(CDialogExTest, PagesInitialiseWhenTheirOwnerSaysSo) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "frame");
    auto* page = new CountingPage(frame);
    frame->Show();
    PumpFor(200ms);
    EXPECT_EQ(page->FindWindow(1065)->GetToolTip(), nullptr);
    const int before = page->layouts; // sizes seen so far
    page->InitDialog();
    ASSERT_TRUE(PumpUntil([&] { return page->layouts == before + 1; }));
    EXPECT_EQ(TipOf(page->FindWindow(1065)), "Search timeout in minutes (10-120)");
    frame->Destroy();
}

} // namespace
} // namespace kestrix
