/*
 * Checks three enumerators over the categories file: the categories with selected sites, the
 * selected sites of one category, and the categories in which a named site is selected. The
 * fixture writes the sample XML to a temporary folder, its helpers build an enumerator, and Drain
 * reads that out from its current position. They differ in when they read: the first two keep
 * their items until Reset reads the file again, while the third needs SetSite before it yields
 * anything and then holds on to its categories. Entries under Uncategorized appear in none of the
 * expected results.
 */
#include "core/criteria/CEnumCategorySitesImpl.h"
#include "core/criteria/CEnumSelCategoriesImpl.h"
#include "core/criteria/CEnumSiteCategoriesImpl.h"
#include "core/criteria/CSearchInfo.h"
#include "platform/xml/XmlDocument.h"
#include "tests/core/criteria/EnumTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

using test::Drain;
using test::Held;
using test::Items;

// "Alpha Jobs" is selected in Engineering and Sales and listed unselected in
// Retail; Health holds no selected site; names carry quotes of both kinds.
constexpr const char* kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <categories>
    <category name="Engineering" id="engineering" descr="" highlighted="0">
      <site name="Alpha Jobs" url="http://alpha.example/" file="" selected="1"/>
      <site name="Beta Board" url="http://beta.example/" file="" selected="0"/>
      <site name="O'Brien &quot;Jobs&quot;" url="http://obrien.example/" file="" selected="1"/>
    </category>
    <category name="Health" id="health">
      <site name="Beta Board" url="http://beta.example/" file="" selected="0"/>
    </category>
    <category name="Sales" id="sales">
      <site name="Gamma" url="http://gamma.example/" file="" selected="1"/>
      <site name="Alpha Jobs" url="http://alpha.example/" file="" selected="1"/>
    </category>
    <category name="Retail" id="retail">
      <site name="Alpha Jobs" url="http://alpha.example/" file="" selected="0"/>
    </category>
    <category name="Say &quot;hi&quot; to O'Neil" id="quotes">
      <site name="Delta" url="http://delta.example/" file="" selected="1"/>
      <site name="Delta" url="http://delta.example/" file="" selected="1"/>
    </category>
    <Uncategorized>
      <site name="Alpha Jobs" url="http://alpha2.example/" file="mine.xml" selected="1"/>
    </Uncategorized>
  </categories>
</config>
)";

class CategoryEnumerators : public ::testing::Test {
protected:
    // Written anew for each test, so tests that overwrite the file do not affect one another.
    void SetUp() override { m_file = m_dir.write("Config/kestrix.categories.xml", kCategories); }

    std::string File() const { return m_file.string(); }

    Held<IEnumSelCategories> SelCategories(const std::string& file) const {
        return Held<IEnumSelCategories>(new CEnumSelCategoriesImpl(file));
    }
    Held<IEnumString> CategorySites(const std::string& category) const {
        return Held<IEnumString>(new CEnumCategorySitesImpl(File(), category));
    }
    // Create reports through a result code and an out pointer, unlike the constructors used above.
    // With an empty node the categories come from the file instead.
    Held<IEnumSiteCategories> SiteCategories(const xml::XmlNode& node,
                                             const std::string& file) const {
        IEnumSiteCategories* raw = nullptr;
        EXPECT_EQ(CEnumSiteCategoriesImpl::Create(&raw, node, file), S_OK);
        return Held<IEnumSiteCategories>(raw);
    }
    static Items CurrentSites(IEnumSelCategories* categories) {
        IEnumString* raw = nullptr;
        EXPECT_EQ(categories->EnumCurrentSites(&raw), S_OK);
        Held<IEnumString> sites(raw);
        // A missing enumerator must not look like a category without sites, so it gives a marker
        // no expected list contains. The check is needed because EXPECT_EQ lets the code run on
        // after a failure.
        return sites ? Drain(sites.get()) : Items{"(no enumerator)"};
    }

    test::TempDir m_dir;
    std::filesystem::path m_file;
};

TEST_F(CategoryEnumerators, SelectedCategoriesInFileOrderWithTheirSites) {
    auto categories = SelCategories(File());
    // With no current category the call still succeeds and gives an enumerator without items.
    EXPECT_EQ(CurrentSites(categories.get()), Items{}); // before the first Next

    const char* name = nullptr;
    ASSERT_EQ(categories->Next(1, &name, nullptr), S_OK);
    EXPECT_STREQ(name, "Engineering");
    // Beta Board is listed in this category with selected="0" and is therefore left out.
    EXPECT_EQ(CurrentSites(categories.get()), (Items{"Alpha Jobs", "O'Brien \"Jobs\""}));

    // Goes straight from Engineering to Sales, because the only site in Health is not selected.
    ASSERT_EQ(categories->Next(1, &name, nullptr), S_OK);
    EXPECT_STREQ(name, "Sales");
    EXPECT_EQ(CurrentSites(categories.get()), (Items{"Gamma", "Alpha Jobs"}));

    ASSERT_EQ(categories->Next(1, &name, nullptr), S_OK);
    EXPECT_STREQ(name, "Say \"hi\" to O'Neil");
    // The category name holds both kinds of quote, which a single XPath 1.0 string literal cannot
    // express, so finding its sites takes more than quoting the name. The two equal entries are
    // both kept.
    EXPECT_EQ(CurrentSites(categories.get()), (Items{"Delta", "Delta"}));

    // Retail lists its site unselected and Uncategorized is not a category element, so nothing
    // follows.
    EXPECT_EQ(categories->Next(1, &name, nullptr), S_FALSE);
    EXPECT_EQ(categories->Reset(), S_OK);
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Sales", "Say \"hi\" to O'Neil"}));
}

TEST_F(CategoryEnumerators, TheSelectionIsReadAfreshOnReset) {
    auto categories = SelCategories(File());
    auto sites = CategorySites("Engineering");
    // Both enumerators exist before the file changes. That they still give the old lists shows
    // that the file was read when they were made, not at the first Next.
    m_dir.write("Config/kestrix.categories.xml",
                R"(<config><categories>
                     <category name="Engineering"><site name="Epsilon" selected="1"/></category>
                     <category name="Health"><site name="Beta Board" selected="1"/></category>
                   </categories></config>)");
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Sales", "Say \"hi\" to O'Neil"}));
    EXPECT_EQ(Drain(sites.get()), (Items{"Alpha Jobs", "O'Brien \"Jobs\""}));
    // Reset reads the file again: Sales is gone, Health now has a selected site, and Engineering
    // holds Epsilon alone.
    categories->Reset();
    sites->Reset();
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Health"}));
    EXPECT_EQ(Drain(sites.get()), (Items{"Epsilon"}));
}

TEST_F(CategoryEnumerators, ClonesStartAtTheFirstItem) {
    auto categories = SelCategories(File());
    const char* name = nullptr;
    ASSERT_EQ(categories->Next(1, &name, nullptr), S_OK);
    IEnumString* raw = nullptr;
    ASSERT_EQ(categories->Clone(&raw), S_OK);
    Held<IEnumString> clone(raw);
    EXPECT_EQ(Drain(clone.get()), (Items{"Engineering", "Sales", "Say \"hi\" to O'Neil"}));
    void* again = nullptr;
    // Clone returns the plain string interface, so the category interface has to be asked for
    // before the current sites can be listed.
    ASSERT_EQ(clone->QueryInterface(IID_IEnumSelCategories, &again), S_OK);
    Held<IEnumSelCategories> cloneCategories(static_cast<IEnumSelCategories*>(again));
    // Reading to the end leaves the last delivered category as the current one, so its sites are
    // still available.
    EXPECT_EQ(CurrentSites(cloneCategories.get()), (Items{"Delta", "Delta"}));

    auto sites = CategorySites("Sales");
    ASSERT_EQ(sites->Skip(1), S_OK);
    ASSERT_EQ(sites->Clone(&raw), S_OK);
    Held<IEnumString> sitesClone(raw);
    // The original has skipped Gamma, but the clone begins with it; the skip in the original stays
    // in effect below.
    EXPECT_EQ(Drain(sitesClone.get()), (Items{"Gamma", "Alpha Jobs"}));
    EXPECT_EQ(Drain(sites.get()), (Items{"Alpha Jobs"}));
}

TEST_F(CategoryEnumerators, SiteSelectedInTwoCategoriesNamesBoth) {
    // The node's document is held by the enumerator, not by the caller.
    Held<IEnumSiteCategories> categories;
    {
        xml::XmlDocument document;
        ASSERT_TRUE(document.loadText(kCategories));
        categories = SiteCategories(document.root().selectSingleNode("categories").node(), "");
    }
    EXPECT_EQ(Drain(categories.get()), Items{}); // no site named yet

    ASSERT_EQ(categories->SetSite("Alpha Jobs"), S_OK);
    const char* name = nullptr;
    ASSERT_EQ(categories->Next(1, &name, nullptr), S_OK);
    EXPECT_STREQ(name, "Engineering");
    // Naming the same site again starts over: Engineering was already handed out and comes again.
    ASSERT_EQ(categories->SetSite("Alpha Jobs"), S_OK);
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Sales"}));
    ASSERT_EQ(categories->SetSite("Alpha Jobs"), S_OK);
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Sales"}));

    ASSERT_EQ(categories->SetSite("Delta"), S_OK);
    // There is one result per selected site entry, not per category, so two Delta entries name
    // their category twice.
    EXPECT_EQ(Drain(categories.get()), (Items{"Say \"hi\" to O'Neil", "Say \"hi\" to O'Neil"}));
    // Site names can hold both kinds of quote as well, so they need the same care in a lookup as
    // category names.
    ASSERT_EQ(categories->SetSite("O'Brien \"Jobs\""), S_OK);
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering"}));
    ASSERT_EQ(categories->SetSite("Beta Board"), S_OK);
    // Beta Board is listed in two categories but selected in neither.
    EXPECT_EQ(Drain(categories.get()), Items{});
    ASSERT_EQ(categories->SetSite("alpha jobs"), S_OK); // names match exactly
    EXPECT_EQ(Drain(categories.get()), Items{});

    ASSERT_EQ(categories->SetSite("Alpha Jobs"), S_OK);
    // An empty name has to drop the result of the previous site, or Engineering and Sales would
    // still come out.
    ASSERT_EQ(categories->SetSite(""), S_OK);
    EXPECT_EQ(Drain(categories.get()), Items{});
}

TEST_F(CategoryEnumerators, WithoutANodeTheFileIsReadOnceAndHeld) {
    // The default-constructed node refers to nothing, which makes the enumerator turn to the file.
    auto categories = SiteCategories(xml::XmlNode(), File());
    ASSERT_EQ(categories->SetSite("Alpha Jobs"), S_OK);
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Sales"}));

    // The categories are held from then on: neither the same site again nor a
    // new one reads the changed file.
    m_dir.write("Config/kestrix.categories.xml",
                R"(<config><categories>
                     <category name="Health"><site name="Alpha Jobs" selected="1"/></category>
                   </categories></config>)");
    ASSERT_EQ(categories->SetSite("Alpha Jobs"), S_OK);
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Sales"}));
    // Gamma does not occur in the rewritten file, so finding Sales shows that the held categories
    // are searched.
    ASSERT_EQ(categories->SetSite("Gamma"), S_OK);
    EXPECT_EQ(Drain(categories.get()), (Items{"Sales"}));

    IEnumString* raw = nullptr;
    // The Drain above used up the only match for Gamma, so there is nothing left to skip.
    ASSERT_EQ(categories->Skip(1), S_FALSE);
    ASSERT_EQ(categories->SetSite("Alpha Jobs"), S_OK);
    // Passes over Engineering. The clone below takes over the site but not the position, so it
    // gives both categories while the original has Sales left.
    ASSERT_EQ(categories->Skip(1), S_OK);
    ASSERT_EQ(categories->Clone(&raw), S_OK);
    Held<IEnumString> clone(raw);
    EXPECT_EQ(Drain(clone.get()), (Items{"Engineering", "Sales"}));
    EXPECT_EQ(Drain(categories.get()), (Items{"Sales"}));
}

// A file that is missing or cannot be parsed behaves like one without selections: the calls
// succeed and the first Next reports the end. Callers get no separate error to handle.
TEST_F(CategoryEnumerators, UnreadableFileGivesNothing) {
    const struct {
        const char* what;
        const char* content; // nullptr: no file at all
    } cases[] = {
        {"missing", nullptr},
        {"not XML", "this is not <xml"},
        {"empty", ""},
    };
    for (const auto& row : cases) {
        // The path of the missing case is never written to, while the other cases overwrite one
        // shared file.
        const std::string file = row.content != nullptr
                                     ? m_dir.write("Config/broken.xml", row.content).string()
                                     : (m_dir.path() / "Config/absent.xml").string();
        auto categories = SelCategories(file);
        const char* item = nullptr;
        EXPECT_EQ(categories->Reset(), S_OK) << row.what;
        EXPECT_EQ(categories->Next(1, &item, nullptr), S_FALSE) << row.what;
        // Even without any category an enumerator has to be returned, otherwise the marker from
        // CurrentSites would show up here.
        EXPECT_EQ(CurrentSites(categories.get()), Items{}) << row.what;

        Held<IEnumString> sites(new CEnumCategorySitesImpl(file, "Engineering"));
        EXPECT_EQ(sites->Reset(), S_OK) << row.what;
        EXPECT_EQ(sites->Next(1, &item, nullptr), S_FALSE) << row.what;

        auto siteCategories = SiteCategories(xml::XmlNode(), file);
        // Naming a site succeeds although the file gives no categories to search; the failure
        // shows only as an empty result.
        EXPECT_EQ(siteCategories->SetSite("Alpha Jobs"), S_OK) << row.what;
        EXPECT_EQ(siteCategories->Next(1, &item, nullptr), S_FALSE) << row.what;
    }
}

TEST_F(CategoryEnumerators, CriteriaEnumerateTheCategoriesFileTheyWereGiven) {
    // Kept as a plain pointer because its reference has to be given back in the middle of the
    // test, before the enumerator is read.
    IJobSearchInfo* info = new CSearchInfo(File());
    IEnumSelCategories* raw = nullptr;
    ASSERT_EQ(info->EnumSelCategories(&raw), S_OK);
    Held<IEnumSelCategories> categories(raw);
    info->Release(); // the enumerator does not depend on the criteria object
    EXPECT_EQ(Drain(categories.get()), (Items{"Engineering", "Sales", "Say \"hi\" to O'Neil"}));
}

} // namespace
} // namespace kestrix
