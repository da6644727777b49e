#include "app/dialogs/CStaticDirPath.h"
#include "app/dialogs/CStaticIcon.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <vector>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::PumpFor;

class SmallControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "controls", wxDefaultPosition, wxSize(700, 200));
        m_frame->Show();
        PumpFor(50ms);
    }
    void TearDown() override { m_frame->Destroy(); }

    CStaticDirPath* MakePath(int width, std::vector<std::string>* opened, bool opens = true) {
        auto* path = new CStaticDirPath(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(width, 20));
        path->SetOpener([opened, opens](const std::string& p) {
            opened->push_back(p);
            return opens;
        });
        return path;
    }

    wxFrame* m_frame = nullptr;
};

const std::string kLongPath = "C:\\Program Files\\Tools\\Results";

TEST_F(SmallControlsTest, NarrowPathShowsItsShortFormAndKeepsTheFullOne) {
    std::vector<std::string> opened;
    CStaticDirPath* path = MakePath(60, &opened);
    path->SetPath(kLongPath);
    EXPECT_EQ(path->GetShownText(), "C:\\...\\Results");
    EXPECT_EQ(path->GetStoredPath(), kLongPath);
    ASSERT_NE(path->GetToolTip(), nullptr);
    EXPECT_EQ(path->GetToolTip()->GetTip(), wxString::FromUTF8(kLongPath));

    // An empty text forgets the stored path and keeps what is shown.
    path->SetPath("");
    EXPECT_EQ(path->GetStoredPath(), "");
    EXPECT_EQ(path->GetShownText(), "C:\\...\\Results");
}

TEST_F(SmallControlsTest, WidePathShowsTheFullText) {
    std::vector<std::string> opened;
    CStaticDirPath* path = MakePath(600, &opened);
    path->SetPath(kLongPath);
    EXPECT_EQ(path->GetShownText(), kLongPath);
    EXPECT_EQ(path->GetStoredPath(), "");
    EXPECT_EQ(path->GetToolTip(), nullptr);
}

TEST_F(SmallControlsTest, ClickOpensOnlyFoldersAndWebAddresses) {
    const test::TempDir folder;
    std::vector<std::string> opened;
    CStaticDirPath* path = MakePath(600, &opened);

    path->SetPath(kLongPath); // no such folder here
    path->OpenPath();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(path->IsVisited());

    // The folder's path is shown as it is, and it is what the click opens.
    path->SetPath(folder.path().string());
    EXPECT_EQ(path->GetStoredPath(), "");
    path->OpenPath();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], folder.path().string());
    EXPECT_TRUE(path->IsVisited());
    EXPECT_EQ(path->GetForegroundColour(), wxColour(CStaticDirPath::kVisitedColour));
}

TEST_F(SmallControlsTest, FailedOpenLeavesTheLinkUnvisited) {
    std::vector<std::string> opened;
    CStaticDirPath* path = MakePath(600, &opened, false);
    path->SetPath("https://example.com/jobs");
    path->OpenPath();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(path->IsVisited());
    EXPECT_EQ(path->GetForegroundColour(), wxColour(CStaticDirPath::kLinkColour));
}

TEST_F(SmallControlsTest, IconIsKeptResizedAndCleared) {
    auto* control = new CStaticIcon(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(40, 40));
    const wxIcon icon = wxArtProvider::GetIcon(wxART_WARNING, wxART_OTHER, wxSize(32, 32));
    ASSERT_TRUE(icon.IsOk());

    control->SetIcon(icon, true);
    EXPECT_EQ(control->GetClientSize(), wxSize(17, 17));
    const int refreshes = control->GetRefreshCount();
    control->SetIcon(icon, true); // the same icon: no change, no redraw
    EXPECT_EQ(control->GetRefreshCount(), refreshes);
    EXPECT_TRUE(control->GetIcon().IsSameAs(icon));

    control->SetIcon(wxNullIcon, false);
    EXPECT_FALSE(control->GetIcon().IsOk());
    EXPECT_EQ(control->GetRefreshCount(), refreshes + 1);
}

} // namespace
} // namespace kestrix
