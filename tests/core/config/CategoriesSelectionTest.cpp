#include "core/config/CCategoriesSelection.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using Link = CCategoriesSelection::LinkKind;
using Save = CCategoriesSelection::SaveResult;

// Ids: Nursing 1000, the quoted name 1001, All excluded 1002, Empty 1003, Dup 1004.
constexpr const char* kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<config><categories>
<category name="Nursing" id="nursing" descr="Care jobs" highlighted="0">
<site name="Alpha" url="http://a.test/" file="" selected="1"/>
<site name="Beta" url="http://b.test/" file="" selected="0" descr="Beta board"/>
<site name="Hidden" url="http://h.test/" file="" selected="1" exclude="1"/>
</category>
<category name="Say &quot;Hi&quot; &amp; 'go'" id="q"><site name="O'Brien &quot;Jobs&quot;" url="http://q.test/" selected="0"/></category>
<category name="All excluded"><site name="X" url="http://x.test/" selected="0" exclude="1"/></category>
<category name="Empty" custom="1"/>
<category name="Dup"><site name="Alpha" url="http://a.test/" selected="1"/></category>
</categories></config>
)";

class CategoriesSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir.write("Config/kestrix.categories.xml", kCategories).string();
        ASSERT_TRUE(m_model.Rebuild());
    }

    std::string File() const { return m_dir.read("Config/kestrix.categories.xml"); }
    // The `selected` attribute of a site of a category, as the file has it now.
    std::string SelectedInFile(const std::string& category, const std::string& site) const {
        xml::XmlDocument document;
        EXPECT_TRUE(document.loadFile(m_path));
        return document.node()
            .selectSingleNode("/config/categories/category[@name = $c]/site[@name = $s]",
                              {{"c", category}, {"s", site}})
            .node()
            .attribute("selected");
    }
    bool Click(int box, bool checked) {
        return m_model.OnBoxClicked(m_model.GetGeneration(), box, checked);
    }

    test::TempDir m_dir;
    std::string m_path = (m_dir.path() / "Config/kestrix.categories.xml").string();
    CCategoriesSelection m_model{m_path};
};

TEST_F(CategoriesSelectionTest, RebuildListsCaptionsAndCountsEveryEntryOfTheFile) {
    const auto& categories = m_model.GetCategories();
    ASSERT_EQ(categories.size(), 5U);
    EXPECT_EQ(categories[0].id, 1000);
    EXPECT_EQ(categories[4].id, 1004);
    EXPECT_EQ(m_model.GetEndId(), 1005);
    EXPECT_EQ(categories[1].name, "Say \"Hi\" & 'go'");
    EXPECT_EQ(categories[0].ToolTip(), "Care jobs");
    EXPECT_EQ(categories[2].ToolTip(), "All excluded");
    EXPECT_EQ(categories[3].custom, 1);
    const std::vector<bool> selected{true, false, false, false, true};
    for (std::size_t i = 0; i < selected.size(); ++i) {
        EXPECT_EQ(categories[i].selected, selected[i]) << categories[i].name;
    }
    // Alpha twice (under two categories) and the excluded Hidden.
    EXPECT_EQ(m_model.GetCount(), 3);
}

TEST_F(CategoriesSelectionTest, ExpandMakesLinksAndBoxesAsTheCategoryHolds) {
    struct Case {
        int id;
        std::vector<Link> links;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases{
        {1000, {Link::edit, Link::selectAll, Link::deselectAll}, {"Alpha", "Beta"}},
        {1002, {Link::edit, Link::selectAll, Link::deselectAll}, {}},
        {1003, {Link::edit, Link::removeCategory}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_model.Expand(c.id)) << c.id;
        std::vector<Link> links;
        for (const auto& link : m_model.GetLinks()) {
            links.push_back(link.kind);
        }
        EXPECT_EQ(links, c.links) << c.id;
        std::vector<std::string> boxes;
        for (const auto& box : m_model.GetBoxes()) {
            boxes.push_back(box.name);
        }
        EXPECT_EQ(boxes, c.boxes) << c.id;
        EXPECT_EQ(m_model.GetExpandedId(), c.id);
    }
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_EQ(m_model.GetLinks()[0].id, 10000);
    EXPECT_EQ(m_model.GetLinks()[1].id, 30000);
    EXPECT_EQ(m_model.GetLinks()[2].id, 20000);
    EXPECT_EQ(m_model.GetBoxes()[1].id, 100001);
    EXPECT_TRUE(m_model.GetBoxes()[0].state);
    EXPECT_EQ(m_model.GetBoxes()[1].ToolTip(), "Beta board");
    EXPECT_FALSE(m_model.Expand(1005));
    EXPECT_FALSE(m_model.Expand(999));
}

TEST_F(CategoriesSelectionTest, AnUnchangedBoxWritesNothing) {
    const std::string before = File();
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_EQ(m_model.SaveExpanded(), Save::unchanged);
    // Ticked and unticked again: back as the file has it.
    EXPECT_TRUE(Click(100001, true));
    EXPECT_TRUE(Click(100001, false));
    EXPECT_EQ(m_model.Collapse(1000), Save::unchanged);
    EXPECT_EQ(File(), before);
}

TEST_F(CategoriesSelectionTest, ANameWithQuotesSavesLikeAnyOther) {
    ASSERT_TRUE(m_model.Expand(1001));
    ASSERT_EQ(m_model.GetBoxes().size(), 1U);
    EXPECT_TRUE(Click(100100, true));
    EXPECT_EQ(m_model.Collapse(1001), Save::saved);
    EXPECT_EQ(SelectedInFile("Say \"Hi\" & 'go'", "O'Brien \"Jobs\""), "1");
    EXPECT_TRUE(m_model.GetCategories()[1].selected);
}

TEST_F(CategoriesSelectionTest, TheCountFollowsEachClickAsItLeftTheBox) {
    ASSERT_TRUE(m_model.Expand(1000));
    const auto generation = m_model.GetGeneration();
    // A quick tick and untick: two events with the states they left.
    EXPECT_TRUE(Click(100001, true));
    EXPECT_EQ(m_model.GetCount(), 4);
    EXPECT_TRUE(Click(100001, false));
    EXPECT_EQ(m_model.GetCount(), 3);
    // The same state twice, an unknown box, and an event from before a rebuild.
    EXPECT_FALSE(Click(100001, false));
    EXPECT_FALSE(Click(100002, true));
    ASSERT_TRUE(m_model.Collapse(1000) == Save::unchanged);
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_FALSE(m_model.OnBoxClicked(generation, 100001, true));
    EXPECT_EQ(m_model.GetCount(), 3);
}

TEST_F(CategoriesSelectionTest, CollapseWritesEveryChangedBoxAndNothingElse) {
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_TRUE(Click(100000, false));
    EXPECT_TRUE(Click(100001, true));
    EXPECT_EQ(m_model.Collapse(1000), Save::saved);
    EXPECT_EQ(SelectedInFile("Nursing", "Alpha"), "0");
    EXPECT_EQ(SelectedInFile("Nursing", "Beta"), "1");
    EXPECT_EQ(SelectedInFile("Nursing", "Hidden"), "1");
    EXPECT_EQ(SelectedInFile("Dup", "Alpha"), "1");
    EXPECT_TRUE(m_model.GetCategories()[0].selected);
    EXPECT_TRUE(m_model.GetBoxes().empty());
    EXPECT_EQ(m_model.GetExpandedId(), 0);
    // Kept, so that showing the panel again opens the same category.
    EXPECT_EQ(m_model.GetRememberedId(), 1000);
    ASSERT_TRUE(m_model.Rebuild());
    EXPECT_EQ(m_model.GetRememberedId(), 1000);
    EXPECT_EQ(m_model.GetExpandedId(), 0);
}

TEST_F(CategoriesSelectionTest, SelectAllTakesOnlyTheShownBoxes) {
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_TRUE(m_model.SetExpandedSites(1000, true));
    EXPECT_EQ(m_model.GetCount(), 4); // Beta only; Alpha was ticked, Hidden has no box
    EXPECT_EQ(m_model.Collapse(1000), Save::saved);
    EXPECT_EQ(SelectedInFile("Nursing", "Beta"), "1");

    ASSERT_TRUE(m_model.Expand(1002));
    const std::string before = File();
    EXPECT_TRUE(m_model.SetExpandedSites(1002, true));
    EXPECT_EQ(m_model.GetCount(), 4);
    EXPECT_EQ(m_model.Collapse(1002), Save::unchanged);
    EXPECT_EQ(File(), before);
}

TEST_F(CategoriesSelectionTest, SavingAtSearchStartKeepsTheBoxes) {
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_TRUE(Click(100001, true));
    EXPECT_EQ(m_model.SaveExpanded(), Save::saved);
    EXPECT_EQ(SelectedInFile("Nursing", "Beta"), "1");
    EXPECT_EQ(m_model.GetBoxes().size(), 2U);
    EXPECT_EQ(m_model.Collapse(1000), Save::unchanged);
}

TEST_F(CategoriesSelectionTest, ACollapsedCategoryIsSetInTheFileExcludedSitesToo) {
    EXPECT_EQ(m_model.SetCategoryState(1002, true), Save::saved);
    EXPECT_EQ(SelectedInFile("All excluded", "X"), "1");
    EXPECT_EQ(m_model.GetCount(), 4);
    EXPECT_EQ(m_model.SetCategoryState(1004, false), Save::saved);
    EXPECT_EQ(SelectedInFile("Dup", "Alpha"), "0");
    EXPECT_EQ(m_model.GetCount(), 3);
    EXPECT_EQ(m_model.SetCategoryState(1004, false), Save::unchanged);
}

TEST_F(CategoriesSelectionTest, ARecountFollowsAnotherWriterWhileNothingIsOpen) {
    ASSERT_TRUE(m_model.SetCategoryState(1000, false) == Save::saved); // another writer
    m_dir.write("Config/kestrix.categories.xml", kCategories);
    EXPECT_TRUE(m_model.Recount());
    EXPECT_EQ(m_model.GetCount(), 3);
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_TRUE(Click(100001, true));
    EXPECT_FALSE(m_model.Recount()); // the open boxes hold the count
    EXPECT_EQ(m_model.GetCount(), 4);
}

TEST_F(CategoriesSelectionTest, AFailedSaveIsReported) {
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_TRUE(Click(100001, true));
    std::filesystem::remove(m_path);
    std::string error;
    EXPECT_EQ(m_model.Collapse(1000, &error), Save::failed);
    EXPECT_FALSE(error.empty());
}

TEST_F(CategoriesSelectionTest, ACaptionIsFoundByItsExactTextOnly) {
    EXPECT_EQ(m_model.FindCategoryByCaption("Nursing"), 1000);
    EXPECT_EQ(m_model.FindCategoryByCaption("Say \"Hi\" & 'go'"), 1001);
    EXPECT_EQ(m_model.FindCategoryByCaption("nursing"), 0);
    ASSERT_TRUE(m_model.Expand(1000));
    EXPECT_EQ(m_model.FindCategoryByCaption("Alpha"), 0); // a box, not a caption
    EXPECT_EQ(m_model.FindCategoryByCaption("Categories"), 0);
}

TEST_F(CategoriesSelectionTest, ClicksAreSortedByTheirIdRanges) {
    using Kind = CCategoriesSelection::ClickKind;
    const struct {
        int id;
        Kind kind;
        int category;
    } cases[] = {{1000, Kind::caption, 1000},
                 {1004, Kind::caption, 1004},
                 {1005, Kind::none, 0},
                 {999, Kind::none, 0},
                 {10000, Kind::edit, 1000},
                 {10050, Kind::edit, 1005},
                 {20020, Kind::deselectAll, 1001},
                 {30120, Kind::selectAll, 1004},
                 {40000, Kind::removeCategory, 1000},
                 {100000, Kind::none, 0}};
    for (const auto& c : cases) {
        const auto click = m_model.ClassifyClick(c.id);
        EXPECT_EQ(click.kind, c.kind) << c.id;
        EXPECT_EQ(click.categoryId, c.category) << c.id;
    }
}

} // namespace
} // namespace kestrix
