#include "core/config/CCategoriesFile.h"
#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

constexpr const char* kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <categories>
    <category name="Information Technology" id="information technology" descr="IT" highlighted="0">
      <site name="A" url="http://a.example/" file="" selected="1"/>
      <site name="B" url="http://b.example/" file="" selected="0"/>
      <site name="C" url="http://c.example/" file="" selected="1" exclude="1"/>
      <site name="D" file="" selected="1"/>
      <site name="E" url="" file="" selected="1"/>
      <site name="F" url="http://f.example/" file="" selected="0"/>
    </category>
    <category name="jobs" id="mine" custom="1">
      <site name="F" url="http://f.example/" file="f.xml" selected="1" custom="1"/>
      <site name="G" url="http://g.example/" file="" selected="1" exclude="0"/>
    </category>
    <category name="Other" id="jobs"/>
    <Uncategorized>
      <site name="U" url="http://u.example/" file="searchconfig.xml"/>
    </Uncategorized>
  </categories>
</config>
)";

constexpr const char* kConfig = R"(<?xml version="1.0"?>
<config>
  <versionInfo name="Kestrix" version="14.00"/>
  <postingDates>
    <option name="&amp;Today" value="1" selected="0" descr="today"/>
    <option name="&amp;All" value="0" selected="1"/>
  </postingDates>
  <searchType>
    <option name="And" value="0" selected="0"/>
    <option name="Or" value="1" selected="1"/>
  </searchType>
  <states>
    <state name="All States" abbrev="ALL" selected="0" group="1" create="0"/>
    <state name="Alaska" abbrev="AK" selected="1"/>
    <state name="Guam" abbrev="US-Guam" selected="1" descr="territory"/>
  </states>
  <searchStrings maxCount="11">
    <searchString value="nurse" selected="0"/>
    <searchString value="welder" selected="1"/>
  </searchStrings>
</config>
)";

xml::XmlDocument Load(const char* text) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadText(text));
    return document;
}

TEST(CategoriesFile, ASiteIsSearchedOnlyWhenSelectedByUrlAndNotExcluded) {
    const xml::XmlDocument document = Load(kCategories);
    struct Case {
        const char* link;
        bool selected;
    };
    const Case cases[] = {
        {"http://a.example/", true},
        {"http://b.example/", false}, // not ticked
        {"http://c.example/", false}, // excluded, even though ticked
        {"", false},                  // D and E are ticked without an address
        {"http://f.example/", true},  // ticked in one of its two categories
        {"http://g.example/", true},  // exclude "0" is no exclusion
        {"http://u.example/", false}, // filed as uncategorized, never ticked
        {"HTTP://A.EXAMPLE/", false}, // links compare exactly
        {"http://a.example", false},
        {"x' or '1'='1", false},
        {"http://nowhere.example/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCategoriesFile::IsSiteSelected(document, c.link), c.selected) << c.link;
    }
}

TEST(CategoriesFile, ExcludedSitesAreNotShown) {
    const xml::XmlDocument document = Load(kCategories);
    std::vector<std::string> shown;
    for (const xml::XmlNode& site :
         document.node().selectNodes("/config/categories/category/site").nodes()) {
        if (CCategoriesFile::IsShown(site)) {
            shown.push_back(site.attribute("name"));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "D", "E", "F", "F", "G"}));
    EXPECT_FALSE(CCategoriesFile::IsShown(xml::XmlNode()));
}

TEST(CategoriesFile, CategoriesAreFoundByIdFirstThenByName) {
    const xml::XmlDocument document = Load(kCategories);
    struct Case {
        const char* key;
        const char* name; // of the category found; empty for none
    };
    const Case cases[] = {
        {"jobs", "Other"}, // the id wins over the other category's name
        {"mine", "jobs"},
        {"Information Technology", "Information Technology"},
        {"information technology", "Information Technology"},
        {"INFORMATION TECHNOLOGY", ""},
        {"\"'", ""},
        {"missing", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCategoriesFile::FindCategory(document, c.key).attribute("name"), c.name)
            << c.key;
    }
    EXPECT_FALSE(CCategoriesFile::FindCategory(Load("<config/>"), "jobs"));
    EXPECT_EQ(CCategoriesFile::MakeCategoryId("Health Care"), "health care");
    EXPECT_EQ(CCategoriesFile::MakeCategoryId("\xC3\x84rzte IT"), "\xC3\x84rzte it");
}

TEST(ConfigFile, NewSearchClearsBothFilesAndSelectsAllStatesAgain) {
    test::TempDir tree;
    const std::string config = tree.write("kestrix.config.xml", kConfig).string();
    const std::string categories = tree.write("kestrix.categories.xml", kCategories).string();

    int cleared = 0;
    ASSERT_TRUE(CSafeXmlFile::Update(categories, [&cleared](xml::XmlDocument& document) {
        cleared = CCategoriesFile::ClearSelection(document);
        return true;
    }));
    EXPECT_EQ(cleared, 6);
    ASSERT_TRUE(CSafeXmlFile::Update(config, [](xml::XmlDocument& document) {
        CConfigFile::ClearSelection(document);
        return CConfigFile::SelectAllStates(document);
    }));

    xml::XmlDocument savedConfig;
    ASSERT_TRUE(savedConfig.loadFile(config));
    std::vector<std::string> selected;
    for (const xml::XmlNode& node : savedConfig.node().selectNodes("//*[@selected='1']").nodes()) {
        selected.push_back(node.attribute("abbrev"));
    }
    EXPECT_EQ(selected, std::vector<std::string>{"ALL"});
    // Attributes no writer names stay.
    const xml::XmlNode all = savedConfig.node().selectSingleNode("//state[@abbrev='ALL']").node();
    EXPECT_EQ(all.attribute("group"), "1");
    EXPECT_EQ(all.attribute("create"), "0");
    EXPECT_EQ(
        savedConfig.node().selectSingleNode("//state[@abbrev='US-Guam']").node().attribute("descr"),
        "territory");
    EXPECT_EQ(savedConfig.node().selectNodes("//option[@selected='0']").nodes().size(), 4u);

    xml::XmlDocument savedCategories;
    ASSERT_TRUE(savedCategories.loadFile(categories));
    EXPECT_TRUE(savedCategories.node().selectNodes("//*[@selected='1']").empty());
    const xml::XmlNode custom = CCategoriesFile::FindCategory(savedCategories, "mine");
    EXPECT_EQ(custom.attribute("custom"), "1");
    EXPECT_EQ(
        savedCategories.node().selectSingleNode("//site[@name='C']").node().attribute("exclude"),
        "1");

    EXPECT_FALSE(CConfigFile::SelectAllStates(Load("<config><states/></config>")));
}

TEST(ConfigFile, TheSearchStringHistory) {
    const xml::XmlDocument document = Load(kConfig);
    EXPECT_EQ(CConfigFile::GetSearchStrings(document),
              (std::vector<std::string>{"nurse", "welder"}));
    EXPECT_EQ(CConfigFile::GetMaxSearchStrings(document), 11);
    // Without the element the history starts empty.
    EXPECT_TRUE(CConfigFile::GetSearchStrings(Load("<config/>")).empty());

    struct Case {
        const char* text;
        int maxCount;
    };
    const Case cases[] = {
        {"<config/>", 10},
        {"<config><searchStrings/></config>", 10},
        {"<config><searchStrings maxCount=\"0\"/></config>", 10},
        {"<config><searchStrings maxCount=\"-3\"/></config>", 10},
        {"<config><searchStrings maxCount=\"five\"/></config>", 10},
        {"<config><searchStrings maxCount=\"5x\"/></config>", 10},
        {"<config><searchStrings maxCount=\"25\"/></config>", 25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CConfigFile::GetMaxSearchStrings(Load(c.text)), c.maxCount) << c.text;
    }
}

TEST(ConfigFormat, FlagsAreSetOnlyByOne) {
    const xml::XmlDocument document =
        Load(R"(<config><e a="1" b="0" c="" d="true" f=" 1"/></config>)");
    const xml::XmlNode e = document.root().firstChild();
    EXPECT_TRUE(CConfigFormat::IsFlagSet(e, "a"));
    for (const char* clear : {"b", "c", "d", "f", "absent"}) {
        EXPECT_FALSE(CConfigFormat::IsFlagSet(e, clear)) << clear;
    }
    ASSERT_TRUE(CConfigFormat::SetFlag(e, "absent", true));
    EXPECT_EQ(e.attribute("absent"), "1");
    ASSERT_TRUE(CConfigFormat::SetFlag(e, "a", false));
    EXPECT_EQ(e.attribute("a"), "0");
}

} // namespace
} // namespace kestrix
