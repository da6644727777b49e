// A lint of the shipped site database and of the categories file's entries for it:
// what the engine and the option panels rely on, and the slips a hand-written
// definition is prone to (a misspelt attribute is silently ignored by the engine).

#include "core/site/CSiteDocument.h"
#include "core/site/CSiteUrl.h"
#include "platform/xml/XmlDocument.h"
#include "tests/sitedb/SiteRun.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace kestrix::test {
namespace {

using Children = std::vector<xml::XmlNode>;

Children ElementChildren(const xml::XmlNode& node) {
    Children children;
    for (xml::XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement()) {
            children.push_back(child);
        }
    }
    return children;
}

Children Select(const xml::XmlNode& node, const char* xpath) {
    const xml::XPathResult result = node.selectNodes(xpath);
    EXPECT_FALSE(result.failed()) << xpath << ": " << result.error();
    return result.nodes();
}

bool IsWebAddress(const std::string& text) {
    return text.starts_with("https://") || text.starts_with("http://");
}

// Where each element may stand and the attributes it may carry.
struct ElementRule {
    std::set<std::string> parents;
    std::set<std::string> attributes;
};

const std::set<std::string> kRuleAttributes = {
    "start",   "end",      "incstart",         "incend",        "nocase",      "getlink", "follow",
    "addroot", "openroot", "querylink_result", "noxmlreformat", "noxmlremove", "removelf"};
const std::set<std::string> kRuleNames = {"rule",  "location", "state", "company",
                                          "descr", "descrl",   "dummy"};
const std::set<std::string> kAliasNames = {"__keyword", "__searchtype", "__state", "__postdate",
                                           "__resultscount"};

std::set<std::string> RuleParents() {
    std::set<std::string> parents = kRuleNames;
    parents.insert("parsing");
    parents.insert("group");
    return parents;
}

const std::map<std::string, ElementRule>& ElementRules() {
    static const std::map<std::string, ElementRule> rules = [] {
        std::map<std::string, ElementRule> r;
        r["kestrixweb"] = {{""}, {}};
        r["website"] = {{"kestrixweb"}, {"link", "friendlyname"}};
        r["url"] = {{"website"}, {"link", "method", "nourlread"}};
        r["map"] = {{"website"}, {"link", "file"}};
        r["aliases"] = {{"url"}, {}};
        r["alias"] = {{"aliases"}, {"name", "newurl", "delimiter"}};
        r["parameters"] = {{"url"}, {}};
        r["param"] = {{"parameters"},
                      {"name", "value", "alias", "separator", "equalsign", "paging", "loopstart",
                       "loopstep", "loopend"}};
        r["parsing"] = {{"url"}, {}};
        r["group"] = {RuleParents(), {}};
        std::set<std::string> ruleParents = RuleParents();
        for (const std::string& name : kRuleNames) {
            r[name] = {ruleParents, kRuleAttributes};
        }
        std::set<std::string> replaceParents = kRuleNames;
        replaceParents.insert("alias");
        replaceParents.insert("param");
        r["replace"] = {replaceParents, {"what", "with", "alias", "break", "whatalias"}};
        r["remove"] = {kRuleNames, {"start", "end", "incstart", "incend"}};
        r["contains"] = {
            kRuleNames, {"where", "what", "alias", "nocase", "required", "minlength", "maxlength"}};
        return r;
    }();
    return rules;
}

class ShippedSiteDatabaseLint : public testing::Test {
protected:
    std::shared_ptr<const CSiteDocument> database = ShippedSiteDatabase();
    xml::XmlNode root = database->Document().root();
    std::vector<CSiteWebsite> websites = database->Websites();
};

TEST_F(ShippedSiteDatabaseLint, LoadsAsOneKestrixwebDocumentDeclaredUtf8) {
    const std::string text = ReadSourceFile("resources/sitedb/sitedb.xml");
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root.name(), "kestrixweb");
    EXPECT_GE(websites.size(), 15u);
}

TEST_F(ShippedSiteDatabaseLint, EveryElementAndAttributeIsOneTheEngineReads) {
    const std::map<std::string, ElementRule>& rules = ElementRules();
    std::vector<xml::XmlNode> pending = {root};
    while (!pending.empty()) {
        const xml::XmlNode element = pending.back();
        pending.pop_back();
        const std::string name = element.name();
        const std::string parent = element == root ? "" : element.parent().name();
        const auto rule = rules.find(name);
        if (rule == rules.end()) {
            ADD_FAILURE() << "element <" << name << "> under <" << parent << ">";
            continue;
        }
        EXPECT_TRUE(rule->second.parents.count(parent))
            << "<" << name << "> under <" << parent << ">";
        for (const auto& [attribute, value] : element.attributes()) {
            EXPECT_TRUE(rule->second.attributes.count(attribute))
                << "attribute " << attribute << " of <" << name << "> in " << element.xml();
        }
        for (const xml::XmlNode& child : ElementChildren(element)) {
            pending.push_back(child);
        }
    }
}

TEST_F(ShippedSiteDatabaseLint, WebsitesHaveOneIdentityAndEveryUrlIsSent) {
    std::set<std::string> links;
    std::set<std::string> names;
    for (const CSiteWebsite& website : websites) {
        const std::string link = website.Link();
        SCOPED_TRACE(link);
        EXPECT_TRUE(IsWebAddress(link));
        EXPECT_TRUE(links.insert(link).second) << "link given twice";
        EXPECT_FALSE(website.FriendlyName().empty());
        EXPECT_TRUE(names.insert(website.FriendlyName()).second) << "name given twice";
        EXPECT_FALSE(website.IsCloned());
        EXPECT_FALSE(website.Urls().empty() && website.Maps().empty()) << "asks nothing";
        for (const CSiteUrl& url : website.Urls()) {
            EXPECT_TRUE(IsWebAddress(url.Link())) << url.Link();
            const SiteMethod method = url.Method();
            EXPECT_TRUE(method == SiteMethod::get || method == SiteMethod::post)
                << "method \"" << url.MethodText() << "\" is never sent";
            EXPECT_FALSE(url.NoUrlRead());
        }
    }
}

TEST_F(ShippedSiteDatabaseLint, AliasesAreTheCriteriasAndParametersNameThem) {
    for (const CSiteWebsite& website : websites) {
        SCOPED_TRACE(website.Link());
        for (const CSiteUrl& url : website.Urls()) {
            std::set<std::string> aliases;
            for (const CSiteAlias& alias : url.Aliases()) {
                EXPECT_TRUE(kAliasNames.count(alias.Name())) << "alias " << alias.Name();
                EXPECT_TRUE(aliases.insert(alias.Name()).second) << "alias " << alias.Name();
            }
            for (const CSiteParam& param : url.Params()) {
                EXPECT_FALSE(param.Name().empty());
                if (!param.Alias().empty()) {
                    EXPECT_TRUE(kAliasNames.count(param.Alias()))
                        << "param alias " << param.Alias();
                }
                if (param.Paging()) {
                    EXPECT_GT(param.LoopEnd(), param.LoopStart())
                        << "paging of " << param.Name() << " never counts";
                }
            }
        }
    }
}

TEST_F(ShippedSiteDatabaseLint, StateSplitsCoverAllStatesAndNameShippedStates) {
    xml::XmlDocument config;
    std::string error;
    ASSERT_TRUE(config.loadFile(SourcePath("resources/Config/kestrix.config.xml"), &error))
        << error;
    std::set<std::string> states;
    for (const xml::XmlNode& state : Select(config.node(), "/config/states/state")) {
        states.insert(state.attribute("name"));
    }
    ASSERT_TRUE(states.count("All States"));

    for (const CSiteWebsite& website : websites) {
        SCOPED_TRACE(website.Link());
        for (const CSiteUrl& url : website.Urls()) {
            for (const CSiteAlias& alias : url.Aliases()) {
                if (!alias.NewUrl()) {
                    continue;
                }
                EXPECT_EQ(alias.Name(), "__state");
                EXPECT_EQ(alias.Delimiter(), "|");
                const std::vector<CSiteParam> params = url.Params();
                EXPECT_TRUE(std::any_of(params.begin(), params.end(), [&](const CSiteParam& p) {
                    return p.Alias() == alias.Name();
                })) << "no parameter carries the split value";
                // Without "All States" a search of every place would send nothing.
                std::set<std::string> names;
                for (const CSiteReplace& replace : alias.Replaces()) {
                    EXPECT_TRUE(states.count(replace.What())) << "no state " << replace.What();
                    EXPECT_TRUE(names.insert(replace.What()).second) << replace.What();
                    // A later name inside an earlier one would write a second clone.
                    for (const std::string& earlier : names) {
                        EXPECT_TRUE(earlier == replace.What() ||
                                    replace.What().find(earlier) == std::string::npos)
                            << earlier << " in " << replace.What();
                    }
                }
                EXPECT_TRUE(names.count("All States"));
            }
        }
    }
}

TEST_F(ShippedSiteDatabaseLint, EveryParsingHasARuleOutsideAGroup) {
    // Only a rule element outside any group hands the site's home and root to the results.
    for (const CSiteWebsite& website : websites) {
        for (const CSiteUrl& url : website.Urls()) {
            const std::vector<CSiteParsingElement> elements = url.ParsingElements();
            EXPECT_TRUE(std::any_of(elements.begin(), elements.end(),
                                    [](const CSiteParsingElement& e) {
                                        return !CSiteElement::EqualsNoCase(e.ElementName(),
                                                                           "group");
                                    }))
                << website.Link();
        }
    }
}

TEST_F(ShippedSiteDatabaseLint, JsonKeyMarkersAreWrittenCompact) {
    // A JSON object is made compact before its keys are cut, whatever the server's
    // spacing: a key marker written with a blank after its colon would never match.
    const xml::XmlNode node = database->Document().node();
    for (const xml::XmlNode& element : Select(node, "//parsing//*[@start or @end]")) {
        for (const char* attribute : {"start", "end"}) {
            const std::string marker = element.attribute(attribute);
            if (marker.find("\":") == std::string::npos &&
                marker.find("\",") == std::string::npos) {
                continue;
            }
            EXPECT_EQ(marker.find("\": "), std::string::npos) << element.xml();
            EXPECT_EQ(marker.find(", \""), std::string::npos) << element.xml();
        }
    }
}

TEST_F(ShippedSiteDatabaseLint, MapsPointAtWebsitesOfTheDatabase) {
    for (const CSiteWebsite& website : websites) {
        for (const CSiteMap& map : website.Maps()) {
            SCOPED_TRACE(website.Link() + " -> " + map.Link());
            EXPECT_EQ(map.Element().attribute("file"), "");
            const std::optional<CSiteWebsite> target = database->FindWebsite(map.Link());
            ASSERT_TRUE(target);
            EXPECT_FALSE(target->Urls().empty());
            EXPECT_NE(map.Link(), website.Link());
        }
    }
}

TEST_F(ShippedSiteDatabaseLint, EveryConstructOfTheLanguageIsUsed) {
    const xml::XmlNode node = database->Document().node();
    const std::map<std::string, std::string> constructs = {
        {"GET", "//url[@method='GET']"},
        {"POST", "//url[@method='POST']"},
        {"paging", "//param[@paging='1']"},
        {"per-word requests",
         "//url[parameters/param/@alias='__keyword' and not(aliases/alias/@name='__searchtype')]"},
        {"per-state clone files", "//alias[@newurl='1' and @delimiter='|']"},
        {"maps", "//website/map"},
        {"groups", "//group"},
        {"contains filters", "//contains"},
        {"replacements in rules", "//parsing//replace"},
        {"replacements of aliases", "//alias/replace"},
        {"removals", "//remove"},
        {"followed links", "//rule[@getlink='1' and @follow='1']"},
        {"addroot", "//rule[@addroot!='']"},
    };
    for (const auto& [construct, xpath] : constructs) {
        EXPECT_FALSE(Select(node, xpath.c_str()).empty()) << construct;
    }
}

TEST_F(ShippedSiteDatabaseLint, CategoriesFileHasACompleteEntryForEverySite) {
    xml::XmlDocument categories;
    std::string error;
    ASSERT_TRUE(categories.loadFile(SourcePath("resources/Config/kestrix.categories.xml"), &error))
        << error;
    std::map<std::string, std::string> names; // link -> friendly name
    for (const CSiteWebsite& website : websites) {
        names[website.Link()] = website.FriendlyName();
    }
    std::set<std::string> listed;
    std::set<std::string> categoriesWithSites;
    for (const xml::XmlNode& site : Select(categories.node(), "/config/categories/category/site")) {
        const std::string url = site.attribute("url");
        SCOPED_TRACE(site.attribute("name") + " " + url);
        const auto website = names.find(url);
        ASSERT_NE(website, names.end()) << "no definition in the site database";
        EXPECT_EQ(site.attribute("name"), website->second);
        EXPECT_TRUE(site.hasAttribute("file"));
        EXPECT_EQ(site.attribute("file"), "");
        EXPECT_EQ(site.attribute("selected"), "0");
        listed.insert(url);
        categoriesWithSites.insert(site.parent().attribute("name"));
    }
    for (const auto& [link, name] : names) {
        EXPECT_TRUE(listed.count(link)) << name << " is in no category";
    }
    EXPECT_EQ(categoriesWithSites.size(),
              Select(categories.node(), "/config/categories/category").size())
        << "a category without sites";
}

} // namespace
} // namespace kestrix::test
