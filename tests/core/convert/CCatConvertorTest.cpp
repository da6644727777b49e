// The old plain-text category list: its sections, the matching of its site names
// against the categories file, the site files it brings along, and the names that
// must not lead out of the sites folder.

#include "core/convert/CCatConvertor.h"

#include "platform/xml/XmlDocument.h"
#include "tests/core/convert/ConvertTree.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {

void PrintTo(const CCatConvertor::_tagOldCategory& c, std::ostream* out) {
    *out << "{'" << c.name << "':";
    for (const std::string& site : c.sites) {
        *out << " '" << site << "'";
    }
    *out << "}";
}

namespace test {
namespace {

using Sections = std::vector<CCatConvertor::_tagOldCategory>;

TEST(OldCategoryList, SectionsAreReadByWholeLines) {
    struct Case {
        const char* name;
        std::string text;
        Sections expected;
    };
    const Case cases[] = {
        {"CR-LF", "Category:Tech\r\ndice.com\r\nmonster\r\n", {{"Tech", {"dice.com", "monster"}}}},
        {"LF", "Category:Tech\ndice.com\nmonster\n", {{"Tech", {"dice.com", "monster"}}}},
        {"mixed", "Category:Tech\r\ndice.com\nmonster\r\n", {{"Tech", {"dice.com", "monster"}}}},
        {"no final line break keeps the last character",
         "Category:Tech\r\ndice.com\r\nmonster",
         {{"Tech", {"dice.com", "monster"}}}},
        {"a name ending the text", "Category:Tech", {{"Tech", {}}}},
        {"a name that is a prefix of an earlier one",
         "Category:Sales Team\r\nA\r\nCategory:Sales\r\nB\r\n",
         {{"Sales Team", {"A"}}, {"Sales", {"B"}}}},
        {"a name that is a prefix of a later one",
         "Category:Sales\nB\nCategory:Sales Team\nA\n",
         {{"Sales", {"B"}}, {"Sales Team", {"A"}}}},
        {"empty lines and lines before the first section",
         "stray\r\n\r\nCategory:Tech\r\n\r\n\r\ndice.com\r\n\r\n",
         {{"Tech", {"dice.com"}}}},
        {"blanks are kept",
         "Category: IT Jobs \r\n  site one \r\n",
         {{" IT Jobs ", {"  site one "}}}},
        {"a section without a name is dropped with its sites",
         "Category:\r\nlost\r\nCategory:Kept\r\nfound\r\n",
         {{"Kept", {"found"}}}},
        {"the marker only at a line's start",
         "Category:Tech\r\nsee Category:Other\r\n",
         {{"Tech", {"see Category:Other"}}}},
        {"a name given twice keeps both sections",
         "Category:Tech\nA\nCategory:Tech\nB\n",
         {{"Tech", {"A"}}, {"Tech", {"B"}}}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "Category:Tech\r\nA\r\n",
         {{"Tech", {"A"}}}},
        {"UTF-8 text", "Category:Caf\xC3\xA9\r\nA\r\n", {{"Caf\xC3\xA9", {"A"}}}},
        {"Windows-1252 text",
         "Category:Caf\xE9\r\n\x93Quoted\x94\r\n",
         {{"Caf\xC3\xA9", {"\xE2\x80\x9CQuoted\xE2\x80\x9D"}}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCatConvertor::ParseList(c.text), c.expected);
    }
}

struct Site {
    std::string name, url, file;
    bool operator==(const Site&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Site& s) {
    return out << "{" << s.name << ", " << s.url << ", " << s.file << "}";
}

const char* const kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <categories>
    <category name="Old Tech" id="old tech" descr="" highlighted="0">
      <site name="dice.com" url="https://dice.example/old" file="dice.xml" selected="0"/>
      <site name="Monster Jobs" url="" file="" selected="0"/>
      <site name="Kept" url="" file="kept.xml" selected="0"/>
      <site name="Escape" url="" file="../escape.xml" selected="0"/>
      <site name="Nested" url="" file="sub/nested.xml" selected="0"/>
    </category>
    <category name=".." id="..">
      <site name="Dotted" file="dotted.xml"/>
    </category>
  </categories>
</config>
)";

std::string definition(const char* friendly, const char* link) {
    return std::string("<kestrixweb><website link=\"") + link + "\" friendlyname=\"" + friendly +
           "\"/></kestrixweb>";
}

class CatConversion : public testing::Test {
protected:
    void SetUp() override {
        tree.write(ConvertTree::categoriesFile(), kCategories);
        tree.write(ConvertTree::siteFile(),
                   "<kestrixweb><website link=\"https://monster.example/\" "
                   "friendlyname=\"Monster Jobs\"/><website link=\"https://other.example/\" "
                   "friendlyname=\"Other\"/></kestrixweb>");
        tree.write("Config/Sites/Old Tech/dice.xml",
                   definition("www.Dice.com", "https://dice.example/"));
        tree.write("Config/Sites/Old Tech/kept.xml",
                   definition("Kept", "https://kept.example/old"));
        tree.write("Config/Sites/kept.xml", definition("Kept", "https://kept.example/new"));
        // Targets that names from the file would reach outside the sites folder.
        tree.write("Config/Sites/escape.xml", definition("Escape", "https://escape.example/"));
        tree.write("Config/Sites/Old Tech/sub/nested.xml",
                   definition("Nested", "https://nested.example/"));
        tree.dir().mkdir("Config/Sites/sub");
        tree.write("Config/dotted.xml", definition("Dotted", "https://dotted.example/"));
    }

    bool convert(const std::string& list) {
        tree.write("Bin/categories", list);
        return CCatConvertor().Convert(tree.path("Bin/categories"));
    }

    xml::XmlDocument categories() const {
        xml::XmlDocument document;
        EXPECT_TRUE(document.loadText(tree.read(ConvertTree::categoriesFile())));
        return document;
    }

    std::vector<Site> sitesOf(const std::string& category) const {
        std::vector<Site> sites;
        const xml::XmlDocument document = categories();
        for (const xml::XmlNode& node :
             document.node()
                 .selectNodes("/config/categories/category[@name=$n]/site", {{"n", category}})
                 .nodes()) {
            sites.push_back(
                {node.attribute("name"), node.attribute("url"), node.attribute("file")});
        }
        return sites;
    }

    ConvertTree tree;
};

TEST_F(CatConversion, SitesMatchWithoutWwwInAnyCaseAndBringTheirSiteFiles) {
    ASSERT_TRUE(convert("Category:Tech\r\nWWW.DICE.COM\r\nmonster jobs\r\nKept\r\nNowhere\r\n"));
    EXPECT_EQ(sitesOf("Tech"), (std::vector<Site>{
                                   {"Dice.com", "https://dice.example/", "dice.xml"},
                                   {"Monster Jobs", "https://monster.example/", ""},
                                   {"Kept", "https://kept.example/new", "kept.xml"},
                               }));
    // The new category carries its name only.
    const xml::XmlDocument after = categories();
    const xml::XmlNode tech = after.node().selectSingleNode("//category[@name='Tech']").node();
    ASSERT_TRUE(tech);
    EXPECT_EQ(tech.attributes().size(), 1u);
    // The old site file was copied; one already in the sites folder was kept.
    EXPECT_EQ(tree.read("Config/Sites/dice.xml"), tree.read("Config/Sites/Old Tech/dice.xml"));
    EXPECT_EQ(tree.read("Config/Sites/kept.xml"), definition("Kept", "https://kept.example/new"));
    // The old entries stay as they were.
    EXPECT_EQ(sitesOf("Old Tech").size(), 5u);
}

TEST_F(CatConversion, NamesFromTheFilesNeverLeadOutOfTheSitesFolder) {
    ASSERT_TRUE(convert("Category:Tech\r\nEscape\r\nNested\r\nDotted\r\n"));
    EXPECT_TRUE(sitesOf("Tech").empty());
    EXPECT_FALSE(tree.exists("Config/escape.xml"));
    EXPECT_FALSE(tree.exists("Config/Sites/sub/nested.xml"));
    EXPECT_FALSE(tree.exists("Config/Sites/dotted.xml"));
}

TEST_F(CatConversion, EachSectionGetsItsOwnSitesAndTheLastLineIsWhole) {
    ASSERT_TRUE(convert("Category:Tech Two\nKept\nCategory:Tech\nother"));
    EXPECT_EQ(sitesOf("Tech Two"),
              (std::vector<Site>{{"Kept", "https://kept.example/new", "kept.xml"}}));
    EXPECT_TRUE(sitesOf("Tech").empty()); // "other" names no entry
    ASSERT_TRUE(convert("Category:Tech\r\nmonster jobs"));
    EXPECT_EQ(sitesOf("Tech"),
              (std::vector<Site>{{"Monster Jobs", "https://monster.example/", ""}}));
}

TEST_F(CatConversion, ConvertingTwiceAddsNothingNew) {
    const std::string list = "Category:Old Tech\r\nwww.dice.com\r\n";
    ASSERT_TRUE(convert(list));
    const std::vector<Site> once = sitesOf("Old Tech");
    ASSERT_TRUE(convert(list));
    EXPECT_EQ(sitesOf("Old Tech"), once);
    EXPECT_EQ(categories().node().selectNodes("//category[@name='Old Tech']").nodes().size(), 1u);
    // The existing category gained the converted entry beside its own.
    EXPECT_EQ(once.back(), (Site{"Dice.com", "https://dice.example/", "dice.xml"}));
}

TEST_F(CatConversion, DamagedOrMissingFilesReportFailureAndChangeNothing) {
    tree.write(ConvertTree::categoriesFile(), "<config><categories>");
    EXPECT_FALSE(convert("Category:Tech\r\ndice.com\r\n"));
    EXPECT_EQ(tree.read(ConvertTree::categoriesFile()), "<config><categories>");
    EXPECT_FALSE(tree.exists("Config/Sites/dice.xml"));

    tree.write(ConvertTree::categoriesFile(), kCategories);
    EXPECT_FALSE(CCatConvertor().Convert(tree.path("Bin/no-such-list")));
    EXPECT_EQ(tree.read(ConvertTree::categoriesFile()), kCategories);
}

TEST_F(CatConversion, WithoutCategoriesElementNothingIsAdded) {
    tree.write(ConvertTree::categoriesFile(), "<config><other/></config>");
    EXPECT_TRUE(convert("Category:Tech\r\ndice.com\r\n"));
    EXPECT_TRUE(categories().node().selectNodes("//category").nodes().empty());
}

} // namespace
} // namespace test
} // namespace kestrix
