#include "app/options/COptionsPages.h"
#include "app/options/CSelectionWarning.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrix {
namespace {

// Pages 0 "Categories", 1 "Search Options", 2 "Plug-Ins", 3 and 4 plug-ins, page 0 shown.
COptionsPages FivePages() {
    COptionsPages pages;
    for (const char* title : {"Categories", "Search Options", "Plug-Ins", "One", "Two"}) {
        pages.AddPage(title, true);
    }
    pages.SetPlugInsPage(2);
    EXPECT_TRUE(pages.Select(0));
    return pages;
}

TEST(OptionsPagesTest, NavigationTable) {
    enum Op { select, previous, next, searchStarts, searchDone };
    struct Step {
        Op op;
        int arg;
        bool accepted;
        int current;
        bool back;
        bool next;
    };
    const std::vector<std::vector<Step>> cases{
        // Back on the first page and next on the last do nothing.
        {{previous, 0, false, 0, false, true},
         {select, 4, true, 4, true, false},
         {next, 0, false, 4, true, false},
         {select, 4, true, 4, true, false}},
        // Out of range, -1 included.
        {{select, 5, false, 0, false, true}, {select, -1, false, 0, false, true}},
        // While a search runs, next stops at "Plug-Ins".
        {{searchStarts, 0, true, 0, false, true},
         {next, 0, true, 1, true, true},
         {next, 0, true, 2, true, false},
         {next, 0, false, 2, true, false},
         {select, 3, false, 2, true, false},
         {searchDone, 0, true, 2, true, true},
         {next, 0, true, 3, true, true}},
        // A search that starts on a plug-in's page goes back to page 0.
        {{select, 3, true, 3, true, true}, {searchStarts, 0, true, 0, false, true}},
        // On "Plug-Ins" itself it stays.
        {{select, 2, true, 2, true, true}, {searchStarts, 0, true, 2, true, false}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        COptionsPages pages = FivePages();
        for (std::size_t s = 0; s < cases[c].size(); ++s) {
            const Step& step = cases[c][s];
            bool accepted = true;
            switch (step.op) {
            case select:
                accepted = pages.Select(step.arg);
                break;
            case previous:
                accepted = pages.Previous();
                break;
            case next:
                accepted = pages.Next();
                break;
            case searchStarts:
                pages.OnSearchStarting();
                break;
            case searchDone:
                pages.OnSearchDone();
                break;
            }
            EXPECT_EQ(accepted, step.accepted) << "case " << c << " step " << s;
            EXPECT_EQ(pages.GetCurrent(), step.current) << "case " << c << " step " << s;
            EXPECT_EQ(pages.IsBackEnabled(), step.back) << "case " << c << " step " << s;
            EXPECT_EQ(pages.IsNextEnabled(), step.next) << "case " << c << " step " << s;
        }
    }
}

TEST(OptionsPagesTest, APageWithoutWindowIsNotAdded) {
    COptionsPages pages;
    EXPECT_EQ(pages.AddPage("Categories", true), 0);
    EXPECT_EQ(pages.AddPage("None", false), -1);
    EXPECT_EQ(pages.GetCount(), 1);
    EXPECT_EQ(pages.GetCurrent(), -1);
    EXPECT_TRUE(pages.Select(0));
}

TEST(SelectionWarningTest, WarnsAbove250AndTurnsBackOnce) {
    CSelectionWarning warning;
    const struct {
        int count;
        bool changed;
        bool warning;
    } steps[] = {{250, false, false}, {251, true, true}, {400, false, true},
                 {250, true, false},  {0, false, false}, {251, true, true}};
    for (const auto& step : steps) {
        EXPECT_EQ(warning.Update(step.count), step.changed) << step.count;
        EXPECT_EQ(warning.IsWarning(), step.warning) << step.count;
    }
}

TEST(SelectionWarningTest, TipHeightWrapsAndSurvivesAZeroWidth) {
    const struct {
        int textWidth, textHeight, width, height;
    } cases[] = {{100, 10, 200, 10}, // one line
                 {400, 10, 100, 40}, // 400 * 0.75 / 100 = 3, + 1 = 4 lines
                 {400, 10, 0, 10},   // no width: one line, no division by zero
                 {400, 10, -20, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(CSelectionWarning::TipHeight(c.textWidth, c.textHeight, c.width), c.height)
            << c.width;
    }
}

} // namespace
} // namespace kestrix
