// A lint of the shipped default configuration: the values that the program
// and its first start rely on.

#include "platform/xml/XmlDocument.h"
#include "tests/resources/WebPageScan.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>

namespace kestrix::test {
namespace {

// Loads the shipped XML files and checks structure, counts, order and attribute values against
// literals written here. Loading and selecting report their own failures, so a file that does not
// parse or a faulty XPath is not mistaken for an empty result. The tests of the main configuration
// share a fixture that loads it anew for each of them; the category and site template tests load
// their files themselves. Where a list is indexed, its size is asserted first, so a changed count
// stops the test before an element outside the list is read.
xml::XmlDocument loadShipped(const char* name) {
    xml::XmlDocument doc;
    std::string error;
    EXPECT_TRUE(doc.loadFile((configFolder() / name).string(), &error)) << name << ": " << error;
    return doc;
}

// An expression that fails and one that finds nothing both give no nodes. The check on failed()
// keeps them apart, so an empty result can be trusted where a test expects one.
std::vector<xml::XmlNode> select(const xml::XmlDocument& doc, const char* xpath) {
    const xml::XPathResult result = doc.node().selectNodes(xpath);
    EXPECT_FALSE(result.failed()) << xpath << ": " << result.error();
    return result.nodes();
}

std::string lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char may hold for non-ASCII bytes.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

class ShippedConfiguration : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the file is read again each time
    // and no test sees another's document.
    xml::XmlDocument config = loadShipped("kestrix.config.xml");
};

TEST_F(ShippedConfiguration, VersionWindowAndBanner) {
    ASSERT_EQ(config.root().name(), "config");
    const xml::XmlNode version = config.node().selectSingleNode("/config/versionInfo").node();
    EXPECT_EQ(version.attribute("name"), "Kestrix");
    EXPECT_EQ(version.attribute("version"), "14.00");

    // The star selects child elements of any name, so a second window entry would raise the count
    // and fail.
    const std::vector<xml::XmlNode> frames = select(config, "/config/windowPos/*");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].name(), "CMainFrame");
    // The whole attribute list is compared, so an additional attribute fails as well. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(frames[0].attributes(), (xml::XmlAttributes{{"maximized", "1"}}));

    const std::vector<xml::XmlNode> banners = select(config, "//bannerInfo");
    ASSERT_EQ(banners.size(), 1u);
    const xml::XmlNode banner = banners[0];
    EXPECT_EQ(banner.attribute("bgcolor"), "0");
    EXPECT_TRUE(banner.hasAttribute("tooltip"));
    EXPECT_TRUE(banner.attribute("url").starts_with("https://"));
    // The banner picture is named only in the configuration, so its presence in the logo folder is
    // checked from here, letter case included.
    EXPECT_TRUE(existsWithExactCase(webFolder() / "images/logo", banner.attribute("file")))
        << banner.attribute("file");
}

TEST_F(ShippedConfiguration, PostingPeriodsAndSearchTypes) {
    const std::vector<xml::XmlNode> periods = select(config, "/config/postingDates/option");
    ASSERT_EQ(periods.size(), 4u);
    // The order is that of the list, not of the numbers: "all" has the value 0 but comes last.
    const char* const values[] = {"1", "2", "3", "0"}; // today, 7 days, 30 days, all
    for (size_t i = 0; i < periods.size(); ++i) {
        SCOPED_TRACE(periods[i].attribute("name"));
        EXPECT_EQ(periods[i].attribute("value"), values[i]);
        // Exactly one period is preselected, the fourth, which is the one without a time limit.
        EXPECT_EQ(periods[i].attribute("selected"), i == 3 ? "1" : "0");
        EXPECT_FALSE(periods[i].attribute("name").empty());
    }

    const std::vector<xml::XmlNode> types = select(config, "/config/searchType/option");
    ASSERT_EQ(types.size(), 2u);
    // Whole attribute lists are compared again, so Or is the only preselected type and neither
    // option may gain an attribute unnoticed.
    EXPECT_EQ(types[0].attributes(),
              (xml::XmlAttributes{{"name", "And"}, {"value", "0"}, {"selected", "0"}}));
    EXPECT_EQ(types[1].attributes(),
              (xml::XmlAttributes{{"name", "Or"}, {"value", "1"}, {"selected", "1"}}));
}

TEST_F(ShippedConfiguration, SeventyTwoStatesInTheirGroupsAndOrder) {
    const std::vector<xml::XmlNode> states = select(config, "/config/states/state");
    // The total is 1 for "All States", 51 for the states with the District, 3 US territories, 13
    // Canadian entries and 4 with the " ALL" suffix. The index ranges below rest on this sum, so
    // adding an entry means shifting them.
    ASSERT_EQ(states.size(), 72u);

    // The first entry stands for all the others and is the only one selected. It is also the only
    // one with a "create" attribute, as the loop below confirms.
    const xml::XmlNode all = states[0];
    EXPECT_EQ(all.attribute("name"), "All States");
    EXPECT_EQ(all.attribute("abbrev"), "ALL");
    EXPECT_EQ(all.attribute("group"), "1");
    EXPECT_EQ(all.attribute("selected"), "1");
    EXPECT_EQ(all.attribute("create"), "0");

    std::set<std::string> names;
    for (size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(states[i].attribute("name"));
        EXPECT_EQ(states[i].attribute("selected"), "0");
        EXPECT_FALSE(states[i].hasAttribute("create"));
        // insert() reports false in second when the name is already there, which makes a repeated
        // state fail.
        EXPECT_TRUE(names.insert(states[i].attribute("name")).second);
    }

    // 50 states and the District of Columbia, alphabetically, with postal codes.
    for (size_t i = 1; i <= 51; ++i) {
        const std::string abbrev = states[i].attribute("abbrev");
        SCOPED_TRACE(states[i].attribute("name"));
        // The size is tested first, so the two characters are read only from a code that has them.
        EXPECT_TRUE(abbrev.size() == 2 && std::isupper(static_cast<unsigned char>(abbrev[0])) &&
                    std::isupper(static_cast<unsigned char>(abbrev[1])));
        // Index 1 is skipped because the entry before it is "All States", which is not part of the
        // alphabetical run. The comparison is strict.
        if (i > 1) {
            EXPECT_LT(states[i - 1].attribute("name"), states[i].attribute("name"));
        }
    }
    EXPECT_EQ(states[9].attribute("name"), "District of Columbia");
    EXPECT_EQ(states[9].attribute("abbrev"), "DC");

    struct Group {
        size_t first, count;
        std::string prefix, suffix;
    };
    // The ranges join without gaps: 52 to 54, 55 to 67 and 68 to 71. The abbreviation is built
    // from the name, so Guam must have "US-Guam" and Wales "Wales ALL".
    const Group groups[] = {{52, 3, "US-", ""}, {55, 13, "Canada-", ""}, {68, 4, "", " ALL"}};
    for (const Group& group : groups) {
        for (size_t i = group.first; i < group.first + group.count; ++i) {
            const std::string name = states[i].attribute("name");
            EXPECT_EQ(states[i].attribute("abbrev"), group.prefix + name + group.suffix);
        }
    }
    // The first and last entries of the first group and the last entry of the list pin the
    // positions, which the pattern check alone would not do.
    EXPECT_EQ(states[52].attribute("name"), "Guam");
    EXPECT_EQ(states[54].attribute("name"), "US Virgin Islands");
    EXPECT_EQ(states[71].attribute("name"), "Wales");
}

TEST_F(ShippedConfiguration, OneSelectedSearchStringOfAtMostEleven) {
    const xml::XmlNode strings = config.node().selectSingleNode("/config/searchStrings").node();
    ASSERT_TRUE(strings);
    // The limit of eleven is a value in the file. The shipped list itself starts with a single,
    // selected entry.
    EXPECT_EQ(strings.attribute("maxCount"), "11");
    const std::vector<xml::XmlNode> entries = select(config, "/config/searchStrings/searchString");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].attribute("value").empty());
    EXPECT_EQ(entries[0].attribute("selected"), "1");
    // No searchInfo element may be shipped at any depth.
    EXPECT_TRUE(select(config, "//searchInfo").empty());
}

TEST(ShippedCategories, EightCategoriesKeyedByTheirLowerCaseNames) {
    const xml::XmlDocument categories = loadShipped("kestrix.categories.xml");
    ASSERT_EQ(categories.root().name(), "config");
    const std::vector<xml::XmlNode> list = select(categories, "/config/categories/category");
    ASSERT_EQ(list.size(), 8u);
    std::set<std::string> names;
    for (const xml::XmlNode& category : list) {
        const std::string name = category.attribute("name");
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second);
        // The id is the name in lower case and nothing more: blanks and apostrophes stay as they
        // are.
        EXPECT_EQ(category.attribute("id"), lower(name));
        EXPECT_FALSE(category.attribute("descr").empty());
        EXPECT_EQ(category.attribute("highlighted"), "0");
        EXPECT_FALSE(category.hasAttribute("custom"));
        // The set is new for each category, so a site may be listed in several categories but not
        // twice in one.
        std::set<std::string> sites;
        const std::vector<xml::XmlNode> siteList = category.selectNodes("site").nodes();
        for (const xml::XmlNode& site : siteList) {
            SCOPED_TRACE(site.attribute("name"));
            EXPECT_TRUE(sites.insert(site.attribute("name")).second);
            EXPECT_EQ(site.attribute("file"), "");
            EXPECT_EQ(site.attribute("selected"), "0");
            // The address is optional, but where there is one it has to be a web address.
            if (site.hasAttribute("url")) {
                const std::string url = site.attribute("url");
                EXPECT_TRUE(url.starts_with("http://") || url.starts_with("https://")) << url;
            }
        }
    }
}

TEST(ShippedSiteTemplate, OneGetRequestWhoseLastParameterCarriesTheWords) {
    const xml::XmlDocument templ = loadShipped("newsitetemplate.xml");
    ASSERT_EQ(templ.root().name(), "kestrixweb");
    const std::vector<xml::XmlNode> sites = select(templ, "/kestrixweb/website");
    ASSERT_EQ(sites.size(), 1u);
    const std::vector<xml::XmlNode> urls = sites[0].selectNodes("url").nodes();
    // Exactly one website and one url are asserted before they are indexed, as all later queries
    // start from this url element.
    ASSERT_EQ(urls.size(), 1u);
    const xml::XmlNode url = urls[0];
    EXPECT_EQ(url.attribute("method"), "GET");

    const std::vector<xml::XmlNode> aliases = url.selectNodes("aliases/alias").nodes();
    ASSERT_EQ(aliases.size(), 1u);
    EXPECT_EQ(aliases[0].attribute("name"), "__keyword");
    // "%" is escaped before anything that writes a "%".
    const std::vector<xml::XmlNode> escapes = aliases[0].selectNodes("replace").nodes();
    // The order matters because each replacement works on the result of the one before. If a blank
    // had already become "%20", escaping "%" afterwards would turn it into "%2520".
    ASSERT_FALSE(escapes.empty());
    EXPECT_EQ(escapes[0].attribute("what"), "%");

    const std::vector<xml::XmlNode> params = url.selectNodes("parameters/param").nodes();
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].attribute("name"), "_dummy");
    // Separator "_", name "_dummy" and an equals sign together read "__dummy=", exactly the text
    // that the replacement below removes. What remains is the value of the alias, so the words
    // stand bare at the end of the address.
    EXPECT_EQ(params[0].attribute("separator"), "_");
    EXPECT_EQ(params[0].attribute("alias"), "__keyword");
    const std::vector<xml::XmlNode> bare = params[0].selectNodes("replace").nodes();
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].attribute("what"), "__dummy=");
    EXPECT_EQ(bare[0].attribute("with"), "");

    const std::vector<xml::XmlNode> rules = url.selectNodes("parsing/rule").nodes();
    ASSERT_EQ(rules.size(), 4u);
    // Counts the rules whose follow value is "1". Two of the four must have it, in whichever
    // position.
    size_t follow = 0;
    for (const xml::XmlNode& rule : rules) {
        EXPECT_EQ(rule.attribute("getlink"), "1");
        EXPECT_EQ(rule.attribute("start"), "<a ");
        EXPECT_EQ(rule.attribute("end"), "</a>");
        follow += rule.attribute("follow") == "1";
        // A rule without a "contains" condition would accept any link between its start and end
        // marks.
        EXPECT_FALSE(rule.selectNodes("contains").empty());
    }
    EXPECT_EQ(follow, 2u);
    // Exactly one condition in the whole template requires the word "Next".
    EXPECT_EQ(select(templ, "//contains[@what='Next' and @required='1']").size(), 1u);
}

} // namespace
} // namespace kestrix::test
