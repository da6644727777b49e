// The catalogue check: websites of the user's site file that no category names are
// filed under "Uncategorized", once, and a damaged categories file is left alone.

#include "core/convert/CXmlDataIntegrityChecker.h"

#include "platform/xml/XmlDocument.h"
#include "tests/core/convert/ConvertTree.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix::test {
namespace {

// One site row of the Uncategorized list, cut down to the three attributes the tests compare.
// Comparing whole vectors of these also checks order and duplicates.
struct Entry {
    std::string name, url, file;
    bool operator==(const Entry&) const = default;
};

// Makes a failed comparison print names and links instead of raw bytes. GoogleTest finds it by
// argument-dependent lookup, so it has to stay in the namespace of Entry.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.name << ", " << e.url << ", " << e.file << "}";
}

class IntegrityCheck : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each test starts with its own tree
    // and both sample files in place.
    void SetUp() override {
        tree.write(ConvertTree::categoriesFile(), fixtureText("categories.xml"));
        tree.write(ConvertTree::siteFile(), fixtureText("searchconfig.xml"));
    }

    // Parses the categories file as it is on disk at the time of the call, so a call after
    // CheckCategories sees what was saved. A failed load is recorded but does not stop the test.
    xml::XmlDocument categories() const {
        xml::XmlDocument document;
        EXPECT_TRUE(document.loadText(tree.read(ConvertTree::categoriesFile())));
        return document;
    }

    // Collects the entries in document order. The absolute path counts just the list directly
    // under categories.
    std::vector<Entry> uncategorized() const {
        std::vector<Entry> entries;
        const xml::XmlDocument document = categories();
        for (const xml::XmlNode& site :
             document.node().selectNodes("/config/categories/Uncategorized/site").nodes()) {
            entries.push_back(
                {site.attribute("name"), site.attribute("url"), site.attribute("file")});
            // Entry keeps the value alone, so this check makes the attribute's presence part of
            // the rule, even when its value is empty.
            EXPECT_TRUE(site.hasAttribute("file"));
        }
        return entries;
    }

    ConvertTree tree;
};

// One row is expected per name, so the second Weld link replaces the first instead of adding a
// row. The two names carry a double quote and an apostrophe, which a name lookup has to cope with.
TEST_F(IntegrityCheck, FilesUnlistedWebsitesOnceWithTheLinkOfTheLastOfAName) {
    ASSERT_TRUE(CXmlDataIntegrityChecker().CheckCategories());
    EXPECT_EQ(uncategorized(), (std::vector<Entry>{
                                   {"Weld \"Pro\" Jobs", "https://weld.example/second", ""},
                                   {"Bob's Jobs", "https://bobs.example/", ""},
                               }));
    // The categories themselves are untouched.
    const xml::XmlDocument after = categories();
    EXPECT_EQ(after.node().selectNodes("//category").nodes().size(), 2u);
    EXPECT_EQ(after.node().selectNodes("//category/site").nodes().size(), 2u);
    EXPECT_EQ(after.node().selectSingleNode("//category/site").node().attribute("selected"), "1");
}

TEST_F(IntegrityCheck, SecondRunAddsNothing) {
    ASSERT_TRUE(CXmlDataIntegrityChecker().CheckCategories());
    // The entries filed by the first run must count as listed in the second, or each check would
    // lengthen the list.
    const std::vector<Entry> first = uncategorized();
    ASSERT_TRUE(CXmlDataIntegrityChecker().CheckCategories());
    EXPECT_EQ(uncategorized(), first);
    EXPECT_EQ(categories().node().selectNodes("//Uncategorized").nodes().size(), 1u);
}

TEST_F(IntegrityCheck, ExistingUncategorizedListIsReusedAndItsEntriesCount) {
    // Category A is empty, so Nurse Board and Code Jobs, which the sample categories cover, are
    // now unlisted too. Bob's Jobs keeps its old link: an existing entry is matched by name and
    // not updated, and new ones follow it.
    tree.write(ConvertTree::categoriesFile(),
               "<config><categories><category name=\"A\"/>"
               "<Uncategorized><site name=\"Bob's Jobs\" url=\"https://old.example/\" file=\"\"/>"
               "</Uncategorized></categories></config>");
    ASSERT_TRUE(CXmlDataIntegrityChecker().CheckCategories());
    EXPECT_EQ(categories().node().selectNodes("//Uncategorized").nodes().size(), 1u);
    EXPECT_EQ(uncategorized(), (std::vector<Entry>{
                                   {"Bob's Jobs", "https://old.example/", ""},
                                   {"Nurse Board", "https://nurses.example/", ""},
                                   {"Weld \"Pro\" Jobs", "https://weld.example/second", ""},
                                   {"Code Jobs", "https://code.example/", ""},
                               }));
}

TEST_F(IntegrityCheck, CategoriesFileThatDoesNotLoadIsLeftUntouched) {
    const std::string cases[] = {"<config><categories><category name=\"A\">", "", "not xml at all"};
    for (const std::string& damaged : cases) {
        SCOPED_TRACE(damaged);
        tree.write(ConvertTree::categoriesFile(), damaged);
        EXPECT_FALSE(CXmlDataIntegrityChecker().CheckCategories());
        // Compares the raw text, since a damaged file cannot be parsed: a failed load must not be
        // followed by a save.
        EXPECT_EQ(tree.read(ConvertTree::categoriesFile()), damaged);
    }
    // A missing file also counts as a failed load, and the check must not create one.
    std::filesystem::remove(tree.path(ConvertTree::categoriesFile()));
    EXPECT_FALSE(CXmlDataIntegrityChecker().CheckCategories());
    EXPECT_FALSE(tree.exists(ConvertTree::categoriesFile()));
}

TEST_F(IntegrityCheck, WithoutSiteFileOrCategoriesElementNothingIsAdded) {
    struct Case {
        const char* name;
        const char* categories; // nullptr: the fixture
        const char* sites;      // nullptr: no site file
    };
    const Case cases[] = {
        {"no site file", nullptr, nullptr},
        {"damaged site file", nullptr, "<kestrixweb><website"},
        {"no categories element", "<config><other/></config>", "fixture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.write(ConvertTree::categoriesFile(), c.categories != nullptr
                                                      ? std::string(c.categories)
                                                      : fixtureText("categories.xml"));
        // Removes the file written by SetUp or by the previous case, so a null sites entry really
        // runs without a site file.
        std::filesystem::remove(tree.path(ConvertTree::siteFile()));
        if (c.sites != nullptr) {
            // The word "fixture" selects the sample site file; other text is written as it is. The
            // std::string makes this compare characters, not pointers.
            tree.write(ConvertTree::siteFile(), std::string(c.sites) == "fixture"
                                                    ? fixtureText("searchconfig.xml")
                                                    : std::string(c.sites));
        }
        // Both sides are parsed and serialized the same way, so the comparison is about content
        // and not about the bytes of the saved file.
        const std::string before = categories().xml();
        // The file loaded, so it is saved, unchanged.
        EXPECT_TRUE(CXmlDataIntegrityChecker().CheckCategories());
        EXPECT_EQ(categories().xml(), before);
        EXPECT_TRUE(categories().node().selectNodes("//Uncategorized").nodes().empty());
    }
}

} // namespace
} // namespace kestrix::test
