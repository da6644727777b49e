#include "core/site/CSiteParsingElement.h"
#include "core/site/CSiteUrl.h"
#include "platform/xml/XmlDocument.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

// One element with the given attribute text; the document lives as long as the element.
struct OneElement {
    explicit OneElement(const std::string& xml) { EXPECT_TRUE(doc.loadText(xml)) << xml; }
    xml::XmlNode element() const { return doc.root(); }
    xml::XmlDocument doc;
};

TEST(CSiteValues, IntegersAreTheDecimalPrefix) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"  -3x", -3},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"+7", 7},
        {"12abc", 12},
        {"\t5", 5},
        {"- 3", 0},
        {"0x10", 0},
        {"007", 7},
        {"3.9", 3},
        {" ", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSiteElement::ParseInteger(c.text), c.value) << '"' << c.text << '"';
        OneElement e(std::string("<param loopstart=\"") + c.text + "\"/>");
        EXPECT_EQ(CSiteParam(e.element()).LoopStart(), c.value) << '"' << c.text << '"';
    }
    OneElement missing("<param/>");
    EXPECT_EQ(CSiteParam(missing.element()).LoopStart(), 0);
    EXPECT_EQ(CSiteParam(missing.element()).Name(), "");
}

TEST(CSiteValues, FlagsAreOnWhenTheIntegerIsNotZero) {
    const struct {
        const char* attribute;
        bool on;
    } cases[] = {
        {"newurl=\"1\"", true},    {"newurl=\"-1\"", true},
        {"newurl=\"2x\"", true},   {"newurl=\"0\"", false},
        {"newurl=\"-\"", false},   {"newurl=\"\"", false},
        {"newurl=\"yes\"", false}, {"", false},
        {"NEWURL=\"1\"", false},
    };
    for (const auto& c : cases) {
        OneElement e(std::string("<alias ") + c.attribute + "/>");
        EXPECT_EQ(CSiteAlias(e.element()).NewUrl(), c.on) << c.attribute;
    }
}

TEST(CSiteValues, NoCaseIsOnWhenMissingOrEmpty) {
    const struct {
        const char* attribute;
        bool on;
    } cases[] = {
        {"", true},
        {"nocase=\"\"", true},
        {"nocase=\"1\"", true},
        {"nocase=\"0\"", false},
        {"nocase=\" 0\"", false},
        {"nocase=\"x\"", false},
        {"nocase=\"-2\"", true},
    };
    for (const auto& c : cases) {
        OneElement e(std::string("<rule start=\"&lt;TD Class=X&gt;\" end=\"&lt;/TD&gt;\" ") +
                     c.attribute + "/>");
        const CSiteParsingElement rule(e.element());
        EXPECT_EQ(rule.NoCase(), c.on) << c.attribute;
        EXPECT_EQ(rule.Start(), "<TD Class=X>");
        EXPECT_EQ(rule.StartMarker(), c.on ? "<td class=x>" : "<TD Class=X>") << c.attribute;
        EXPECT_EQ(rule.EndMarker(), c.on ? "</td>" : "</TD>") << c.attribute;
    }
    // A filter's nocase is a plain flag, off by default.
    OneElement filter("<contains what=\"Next\"/>");
    EXPECT_FALSE(CSiteContains(filter.element()).NoCase());
}

TEST(CSiteValues, MethodIsUpperCasedAndFoundByContainmentInOrder) {
    const struct {
        const char* text;
        SiteMethod method;
    } cases[] = {
        {"get", SiteMethod::get},    {"GET", SiteMethod::get},      {"Post", SiteMethod::post},
        {"put", SiteMethod::put},    {"PATCH", SiteMethod::none},   {"HEAD", SiteMethod::none},
        {"", SiteMethod::none},      {"post,get", SiteMethod::get}, {"xPOSTx", SiteMethod::post},
        {"output", SiteMethod::put},
    };
    for (const auto& c : cases) {
        OneElement e(std::string("<url method=\"") + c.text + "\"/>");
        EXPECT_EQ(CSiteUrl(e.element()).Method(), c.method) << c.text;
    }
    OneElement missing("<url link=\"http://a/\"/>");
    EXPECT_EQ(CSiteUrl(missing.element()).Method(), SiteMethod::none);
}

TEST(CSiteValues, ParamDefaults) {
    const struct {
        const char* attributes;
        int step;
        const char* equalSign;
    } cases[] = {
        {"", 1, "="},
        {"loopstep=\"0\" equalsign=\"\"", 1, "="},
        {"loopstep=\"1\" equalsign=\"_\"", 1, "_"},
        {"loopstep=\"-5\" equalsign=\"/\"", 1, "/"},
        {"loopstep=\"2\"", 2, "="},
        {"loopstep=\"10p\"", 10, "="},
    };
    for (const auto& c : cases) {
        OneElement e(std::string("<param ") + c.attributes + "/>");
        const CSiteParam param(e.element());
        EXPECT_EQ(param.LoopStep(), c.step) << c.attributes;
        EXPECT_EQ(param.EqualSign(), c.equalSign) << c.attributes;
        EXPECT_EQ(param.Separator(), "") << c.attributes;
    }
    OneElement paging("<param name=\"p\" value=\"v\" paging=\"1\" loopstart=\"1\" loopstep=\"0\" "
                      "loopend=\"4\"/>");
    const CSiteParam param(paging.element());
    EXPECT_TRUE(param.Paging());
    EXPECT_EQ(param.LoopStart(), 1);
    EXPECT_EQ(param.LoopStep(), 1);
    EXPECT_EQ(param.LoopEnd(), 4);
}

TEST(CSiteValues, RuleElementFlagsAndForcedValues) {
    const struct {
        const char* attributes;
        bool incStart;
        bool noXmlRemove;
    } cases[] = {
        {"start=\"&lt;b&gt;\" end=\"&lt;/b&gt;\" incstart=\"1\"", true, false},
        // Equal markers, as searched, switch incstart off.
        {"start=\"&lt;B&gt;\" end=\"&lt;b&gt;\" incstart=\"1\"", false, false},
        {"start=\"&lt;B&gt;\" end=\"&lt;b&gt;\" incstart=\"1\" nocase=\"0\"", true, false},
        {"start=\"x\" end=\"x\" incstart=\"1\" nocase=\"0\"", false, false},
        {"start=\"a\" end=\"b\" follow=\"1\"", false, true},
        {"start=\"a\" end=\"b\" noxmlremove=\"1\"", false, true},
    };
    for (const auto& c : cases) {
        OneElement e(std::string("<rule ") + c.attributes + "/>");
        const CSiteParsingElement rule(e.element());
        EXPECT_EQ(rule.IncStart(), c.incStart) << c.attributes;
        EXPECT_EQ(rule.NoXmlRemove(), c.noXmlRemove) << c.attributes;
    }
    OneElement full("<rule getlink=\"1\" incend=\"1\" addroot=\"http://h/x\" openroot=\"o\" "
                    "querylink_result=\"1\" noxmlreformat=\"1\" removelf=\"1\" gelink=\"0\"/>");
    const CSiteParsingElement rule(full.element());
    EXPECT_TRUE(rule.GetLink());
    EXPECT_TRUE(rule.IncEnd());
    EXPECT_FALSE(rule.Follow());
    EXPECT_EQ(rule.AddRoot(), "http://h/x/");
    EXPECT_EQ(rule.OpenRoot(), "o");
    EXPECT_TRUE(rule.QueryLinkResult());
    EXPECT_TRUE(rule.NoXmlReformat());
    EXPECT_TRUE(rule.RemoveLf());
    OneElement slash("<rule addroot=\"http://h/\"/>");
    EXPECT_EQ(CSiteParsingElement(slash.element()).AddRoot(), "http://h/");
    OneElement none("<rule/>");
    EXPECT_EQ(CSiteParsingElement(none.element()).AddRoot(), "");
}

TEST(CSiteValues, RuleKindsAndGroupsIgnoreCase) {
    const struct {
        const char* name;
        SiteRuleKind kind;
        bool group;
    } cases[] = {
        {"rule", SiteRuleKind::rule, false},         {"RULE", SiteRuleKind::rule, false},
        {"Location", SiteRuleKind::location, false}, {"state", SiteRuleKind::state, false},
        {"COMPANY", SiteRuleKind::company, false},   {"descr", SiteRuleKind::descr, false},
        {"DescrL", SiteRuleKind::descrl, false},     {"dummy", SiteRuleKind::other, false},
        {"whatever", SiteRuleKind::other, false},    {"group", SiteRuleKind::other, true},
        {"GROUP", SiteRuleKind::other, true},
    };
    for (const auto& c : cases) {
        OneElement e(std::string("<") + c.name + "/>");
        const CSiteParsingElement element(e.element());
        EXPECT_EQ(element.Kind(), c.kind) << c.name;
        EXPECT_EQ(element.IsGroup(), c.group) << c.name;
    }
}

TEST(CSiteValues, ContainsFieldsAndMisspeltRequired) {
    OneElement doc(R"(<parsing>
      <rule><contains what="a"/><contains where="href"/><contains where="HREF"/></rule>
      <RULE><contains/></RULE>
      <location><contains require="1"/><contains where="descrl" required="1"/></location>
      <Location><contains/></Location>
      <descr><contains where="company"/><contains/></descr>
      <dummy><contains where="state" minlength="3x" maxlength="-"/></dummy>
    </parsing>)");
    const auto filters = [&](int index) {
        return CSiteParsingElement(doc.element()).Children().at(index).Contains();
    };
    EXPECT_EQ(filters(0).at(0).Field(), SiteField::text);
    EXPECT_EQ(filters(0).at(1).Field(), SiteField::href);
    EXPECT_EQ(filters(0).at(2).Field(), SiteField::text); // where compared with case
    EXPECT_EQ(filters(1).at(0).Field(), SiteField::text); // owner name "RULE" is no field
    EXPECT_EQ(filters(2).at(0).Field(), SiteField::location);
    EXPECT_FALSE(filters(2).at(0).Required()); // "require" is not "required"
    EXPECT_EQ(filters(2).at(1).Field(), SiteField::descrl);
    EXPECT_TRUE(filters(2).at(1).Required());
    EXPECT_EQ(filters(3).at(0).Field(), SiteField::text);
    EXPECT_EQ(filters(4).at(0).Field(), SiteField::company);
    EXPECT_EQ(filters(4).at(1).Field(), SiteField::descr);
    EXPECT_EQ(filters(5).at(0).Field(), SiteField::state);
    EXPECT_EQ(filters(5).at(0).MinLength(), 3);
    EXPECT_EQ(filters(5).at(0).MaxLength(), 0);
}

} // namespace
} // namespace kestrix
