#include "app/frame/CStatusTexts.h"
#include "app/frame/CWindowPos.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

using Rect = CWindowPos::Rect;
const Rect kWorkArea{0, 0, 1600, 1000};

TEST(WindowPos, LoadedRectanglesAreMadeUsableAndKeptInsideTheWorkArea) {
    const struct {
        Rect saved;
        Rect expected;
    } cases[] = {
        {{100, 50, 900, 650}, {100, 50, 900, 650}},      // fits
        {{-50, 10, -10, 610}, {0, 10, 700, 610}},        // negative left, right not past it
        {{10, -20, 810, -5}, {10, 0, 810, 600}},         // negative top, bottom not past it
        {{1800, 100, 2600, 700}, {800, 100, 1600, 700}}, // beyond the right edge: moved left
        {{100, 900, 900, 1500}, {100, 400, 900, 1000}},  // beyond the bottom: moved up
        {{0, 0, 2000, 1200}, {0, 0, 1600, 1000}},        // larger than the area: cut at left, top
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CWindowPos::Clamp(c.saved, kWorkArea), c.expected)
            << c.saved.left << "," << c.saved.top << "," << c.saved.right << "," << c.saved.bottom;
    }
    // A work area that does not start at 0 (a panel at the top or left).
    EXPECT_EQ(CWindowPos::Clamp({0, 0, 700, 600}, {64, 32, 1600, 1000}), (Rect{64, 32, 700, 600}));
}

class WindowPosFile : public ::testing::Test {
protected:
    std::string Config(const std::string& windowPos) {
        return m_dir
            .write("kestrix.config.xml", "<?xml version=\"1.0\"?>\n<config><versionInfo/>" +
                                             windowPos + "<states/></config>")
            .string();
    }
    test::TempDir m_dir;
};

TEST_F(WindowPosFile, ReadsTheSavedPlacement) {
    const struct {
        const char* windowPos;
        bool valid;
        bool maximised;
        Rect rect;
    } cases[] = {
        {"<windowPos><CMainFrame maximized=\"1\"/></windowPos>", true, true, {0, 0, 700, 600}},
        {"<windowPos><CMainFrame maximized=\"0\" posLeft=\"10\" posTop=\"20\" posRight=\"810\" "
         "posBottom=\"620\"/></windowPos>",
         true,
         false,
         {10, 20, 810, 620}},
        {"<windowPos><Other maximized=\"1\"/></windowPos>", false, false, {}},
        {"", false, false, {}},
    };
    for (const auto& c : cases) {
        const CWindowPos pos("CMainFrame", Config(c.windowPos), kWorkArea);
        EXPECT_EQ(pos.IsValid(), c.valid) << c.windowPos;
        EXPECT_EQ(pos.IsMaximised(), c.maximised) << c.windowPos;
        EXPECT_EQ(pos.GetRect(), c.rect) << c.windowPos;
    }
    EXPECT_FALSE(
        CWindowPos("CMainFrame", (m_dir.path() / "missing.xml").string(), kWorkArea).IsValid());
}

TEST_F(WindowPosFile, SavesByWindowState) {
    const std::string file =
        Config("<windowPos><CMainFrame maximized=\"0\" posLeft=\"1\" posTop=\"2\" posRight=\"3\" "
               "posBottom=\"4\"/></windowPos>");
    const CWindowPos pos("CMainFrame", file, kWorkArea);

    // Minimised: the placement before stays.
    ASSERT_TRUE(pos.SavePos({5, 6, 700, 800}, false, true));
    EXPECT_NE(m_dir.read("kestrix.config.xml").find("posRight=\"3\""), std::string::npos);

    ASSERT_TRUE(pos.SavePos({5, 6, 700, 800}, false, false));
    const CWindowPos normal("CMainFrame", file, kWorkArea);
    EXPECT_EQ(normal.GetRect(), (Rect{5, 6, 700, 800}));
    EXPECT_FALSE(normal.IsMaximised());

    ASSERT_TRUE(pos.SavePos({0, 0, 10, 10}, true, false));
    const CWindowPos maximised("CMainFrame", file, kWorkArea);
    EXPECT_TRUE(maximised.IsMaximised());
    EXPECT_EQ(maximised.GetRect(), (Rect{5, 6, 700, 800})); // only the flag was written
    // One element, not one per save.
    const std::string text = m_dir.read("kestrix.config.xml");
    EXPECT_EQ(text.find("<CMainFrame"), text.rfind("<CMainFrame"));
}

TEST_F(WindowPosFile, AddsTheElementsItLacks) {
    const std::string file = Config("");
    ASSERT_TRUE(CWindowPos("CMainFrame", file, kWorkArea).SavePos({1, 2, 801, 602}, false, false));
    EXPECT_EQ(CWindowPos("CMainFrame", file, kWorkArea).GetRect(), (Rect{1, 2, 801, 602}));
}

TEST_F(WindowPosFile, NeverWritesOverAFileThatDidNotLoad) {
    const std::string damaged = "<config><windowPos><CMainFrame maximized=\"1\"";
    const std::string file = m_dir.write("kestrix.config.xml", damaged).string();
    EXPECT_FALSE(CWindowPos("CMainFrame", file, kWorkArea).SavePos({1, 2, 3, 4}, false, false));
    EXPECT_EQ(m_dir.read("kestrix.config.xml"), damaged);
}

TEST(StatusTexts, PanesForTheSelectionCounts) {
    const struct {
        int count;
        CStatusTexts::Pane sites;
        CStatusTexts::Pane states;
    } cases[] = {
        {0, {"No Sites", 138}, {"No States", 138}},
        {1, {"Sites: 1", 0}, {"States: 1", 0}},
        {57, {"Sites: 57", 0}, {"States: 57", 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStatusTexts::SitesPane(c.count), c.sites) << c.count;
        EXPECT_EQ(CStatusTexts::StatesPane(c.count), c.states) << c.count;
    }
    EXPECT_EQ(CStatusTexts::ProgressText(3, 12), "3 of 12");
}

TEST(StatusTexts, IdleTextByState) {
    const struct {
        bool searching;
        const char* listener;
        bool stopped;
        bool finishedAny;
        const char* text;
    } cases[] = {
        {true, "plug-in", true, true, "Searching ..."},
        {false, "plug-in", true, true, "plug-in"},
        {false, "", true, true, "Stopped"},
        {false, "", false, true, "Done"},
        {false, "", false, false, "Ready"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStatusTexts::IdleText(c.searching, c.listener, c.stopped, c.finishedAny),
                  c.text);
    }
}

TEST(StatusTexts, AutomaticIconByState) {
    const struct {
        bool searching;
        bool stopped;
        CStatusTexts::Pane icon;
    } cases[] = {
        {true, true, {"Searching ...", 181}},
        {false, true, {"Search stopped", 194}},
        {false, false, {"given tip", 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStatusTexts::AutomaticIcon(c.searching, c.stopped, "given tip"), c.icon);
    }
}

TEST(StatusTexts, CapsLockPaneShowsCapOnlyWhileOn) {
    EXPECT_EQ(CStatusTexts::CapsLockText(true), "CAP");
    EXPECT_EQ(CStatusTexts::CapsLockText(false), "");
}

} // namespace
} // namespace kestrix
