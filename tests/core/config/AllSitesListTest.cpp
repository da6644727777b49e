#include "core/config/CAllSitesList.h"
#include "core/config/CSafeXmlFile.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using Kind = CAllSitesList::Kind;
using Mode = CAllSitesList::SortMode;
using Save = CAllSitesList::SaveResult;

constexpr const char* kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<config><categories>
<category name="B cat"><site name="Zeta" url="http://z.test/" selected="1"/><site name="alpha" url="http://a.test/" selected="0"/><site name="Gone" url="http://g.test/" selected="1" exclude="1"/></category>
<category name="Empty"/>
<category name="All hidden"><site name="H" url="http://h.test/" exclude="1"/></category>
<category name="A &quot;cat&quot;"><site name="Mid" url="http://m.test/" selected="0"/><site name="Zeta" url="http://z.test/" selected="0"/></category>
</categories></config>
)";

// One row as "H:text" or "S:text" with a "*" when ticked.
std::string Describe(const CAllSitesList::Row& row) {
    return std::string(row.kind == Kind::header ? "H:" : "S:") + row.text + (row.ticked ? "*" : "");
}

class AllSitesListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.write("Config/kestrix.categories.xml", kCategories);
        Load();
    }
    void Load(Mode restore = Mode::fileOrder) {
        const auto generation = m_list.BeginLoad();
        std::vector<CAllSitesList::Row> rows;
        ASSERT_TRUE(CAllSitesList::ReadRows(m_path, rows));
        ASSERT_TRUE(m_list.Accept(generation, std::move(rows), restore));
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const auto& row : m_list.GetRows()) {
            rows.push_back(Describe(row));
        }
        return rows;
    }
    std::string File() const { return m_dir.read("Config/kestrix.categories.xml"); }
    std::string SelectedInFile(const std::string& category, const std::string& site) const {
        xml::XmlDocument document;
        EXPECT_TRUE(document.loadFile(m_path));
        return document.node()
            .selectSingleNode("//category[@name = $c]/site[@name = $s]",
                              {{"c", category}, {"s", site}})
            .node()
            .attribute("selected");
    }

    test::TempDir m_dir;
    std::string m_path = (m_dir.path() / "Config/kestrix.categories.xml").string();
    CAllSitesList m_list{m_path};
};

TEST_F(AllSitesListTest, LoadListsHeadersAndShownSitesInFileOrder) {
    const std::vector<std::string> expected{"H:B cat",     "S:zeta*", "S:alpha", "H:All hidden",
                                            "H:A \"cat\"", "S:mid",   "S:zeta"};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(m_list.GetCount(), 1);
    EXPECT_EQ(m_list.GetRows()[1].name, "Zeta");
    EXPECT_EQ(m_list.GetRows()[6].category, "A \"cat\"");
    // Shown again without changes: the same rows and count.
    Load();
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(m_list.GetCount(), 1);
}

TEST_F(AllSitesListTest, AnOvertakenLoadIsDropped) {
    const auto first = m_list.BeginLoad();
    const auto second = m_list.BeginLoad();
    std::vector<CAllSitesList::Row> rows;
    ASSERT_TRUE(CAllSitesList::ReadRows(m_path, rows));
    EXPECT_FALSE(m_list.Accept(first, rows, Mode::fileOrder));
    EXPECT_TRUE(m_list.Accept(second, rows, Mode::fileOrder));
    EXPECT_EQ(m_list.GetRows().size(), 7U);
    const auto hidden = m_list.BeginLoad();
    m_list.Drop();
    EXPECT_FALSE(m_list.Accept(hidden, rows, Mode::fileOrder));
    EXPECT_TRUE(m_list.GetRows().empty());
    EXPECT_EQ(m_list.GetCount(), 0);
}

TEST_F(AllSitesListTest, ATickOnOneOfSeveralHighlightedRowsTicksThemAll) {
    m_list.SetHighlighted({2, 5, 6});
    EXPECT_TRUE(m_list.Tick(2, true));
    EXPECT_EQ(m_list.GetCount(), 4);
    m_list.SetHighlighted({1, 2});
    EXPECT_TRUE(m_list.Tick(1, false));
    EXPECT_EQ(m_list.GetCount(), 2);
    // One highlighted row: only the row itself; a header takes no tick.
    m_list.SetHighlighted({5});
    EXPECT_TRUE(m_list.Tick(5, false));
    EXPECT_EQ(m_list.GetCount(), 1);
    EXPECT_FALSE(m_list.Tick(0, true));
    EXPECT_FALSE(m_list.Tick(5, false));
}

TEST_F(AllSitesListTest, ClearUnticksAndWritesNothing) {
    const std::string before = File();
    m_list.SetHighlighted({});
    ASSERT_TRUE(m_list.Tick(6, true));
    EXPECT_TRUE(m_list.Clear());
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(File(), before);
}

TEST_F(AllSitesListTest, SortingDropsTheHeadersAndByCategoryBringsThemBack) {
    EXPECT_TRUE(m_list.Sort(Mode::ascending));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"S:alpha", "S:mid", "S:zeta*", "S:zeta"}));
    EXPECT_FALSE(m_list.Sort(Mode::ascending));
    EXPECT_TRUE(m_list.Sort(Mode::descending));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"S:zeta*", "S:zeta", "S:mid", "S:alpha"}));
    EXPECT_EQ(m_list.GetCount(), 1);
    // A reload keeps the order it was asked to restore.
    Load(Mode::descending);
    EXPECT_EQ(m_list.GetSortMode(), Mode::descending);
    EXPECT_EQ(Rows().size(), 4U);
    EXPECT_TRUE(m_list.Sort(Mode::byCategory));
    Load();
    EXPECT_EQ(m_list.GetSortMode(), Mode::fileOrder);
    EXPECT_EQ(Rows().front(), "H:B cat");
    EXPECT_EQ(Rows().size(), 7U);
}

TEST_F(AllSitesListTest, SaveAppliesOnlyTheUsersTicksToTheFileAsItIsNow) {
    EXPECT_EQ(m_list.Save(), Save::unchanged);
    m_list.SetHighlighted({});
    ASSERT_TRUE(m_list.Tick(2, true)); // alpha under "B cat"
    ASSERT_TRUE(m_list.Tick(6, true)); // Zeta under "A "cat""
    // Meanwhile another writer selects Mid and adds a category.
    ASSERT_TRUE(CSafeXmlFile::Update(m_path, [](xml::XmlDocument& document) {
        document.node()
            .selectSingleNode("//site[@name = 'Mid']")
            .node()
            .setAttribute("selected", "1");
        document.node()
            .selectSingleNode("/config/categories")
            .node()
            .appendElement("category")
            .setAttribute("name", "New");
        return true;
    }));
    EXPECT_EQ(m_list.Save(), Save::saved);
    EXPECT_EQ(SelectedInFile("B cat", "alpha"), "1");
    EXPECT_EQ(SelectedInFile("A \"cat\"", "Zeta"), "1");
    EXPECT_EQ(SelectedInFile("B cat", "Zeta"), "1");
    EXPECT_EQ(SelectedInFile("A \"cat\"", "Mid"), "1");
    EXPECT_NE(File().find("name=\"New\""), std::string::npos);
    // Saved ticks are not written again.
    const std::string after = File();
    EXPECT_EQ(m_list.Save(), Save::unchanged);
    EXPECT_EQ(File(), after);
}

TEST_F(AllSitesListTest, AFailedSaveIsReported) {
    m_list.SetHighlighted({});
    ASSERT_TRUE(m_list.Tick(2, true));
    std::filesystem::remove(m_path);
    std::string error;
    EXPECT_EQ(m_list.Save(&error), Save::failed);
    EXPECT_FALSE(error.empty());
}

TEST(AllSitesListReadTest, AFileThatCannotBeReadGivesNoRows) {
    test::TempDir dir;
    std::vector<CAllSitesList::Row> rows{CAllSitesList::Row{}};
    EXPECT_FALSE(CAllSitesList::ReadRows((dir.path() / "missing.xml").string(), rows));
    EXPECT_TRUE(rows.empty());
}

} // namespace
} // namespace kestrix
