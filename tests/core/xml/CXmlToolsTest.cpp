#include "core/xml/CXmlTools.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kestrix {
namespace {

using kestrix::test::TempDir;

const char* const kCategories = R"(<config><categories>
  <category name="Jobs">
    <site name="decoy"/>
    <site name="plain"/>
    <site name="say &quot;hi&quot;"/>
    <site name="it's"/>
    <site name="both &quot; and '"/>
    <site name="x' or 'a&quot;'='a&quot;"/>
  </category>
</categories></config>)";

xml::XmlDocument load(const std::string& text) {
    xml::XmlDocument doc;
    EXPECT_TRUE(doc.loadText(text)) << text;
    return doc;
}

struct QuotingCase {
    std::string value;
    bool present;
};

TEST(CXmlToolsFindNode, EveryQuotingGivesTheExactMatchOrNone) {
    const QuotingCase cases[] = {
        {"plain", true},
        {"say \"hi\"", true},
        {"it's", true},
        {"both \" and '", true},
        {"x' or 'a\"'='a\"", true},
        {"Plain", false},
        {"say \"hi", false},
        {"' or '1'='1", false},
        {"\" or \"1\"=\"1", false},
        {"x' or 'a\"'='a\"]|//*[@name='decoy", false},
        {"", false},
    };
    const CXmlTools tools;
    for (const QuotingCase& c : cases) {
        xml::XmlDocument doc = load(kCategories);
        const xml::XmlNode category = doc.root().selectSingleNode("//category").node();
        xml::XmlNode found;
        EXPECT_EQ(tools.FindNode(category, "site", "name", c.value, found, false), c.present)
            << c.value;
        if (c.present) {
            EXPECT_EQ(found.attribute("name"), c.value);
        } else {
            EXPECT_FALSE(found) << c.value << " matched " << found.attribute("name");
            // Asked to create, it makes exactly one new element carrying the value.
            ASSERT_TRUE(tools.FindNode(category, "site", "name", c.value, found, true)) << c.value;
            EXPECT_EQ(found.attribute("name"), c.value);
            EXPECT_EQ(found.parent(), category);
            EXPECT_EQ(category.selectNodes("site").nodes().size(), 7u);
        }
    }
}

TEST(CXmlToolsFindNode, AFailingExpressionFallsBackToAnExactScan) {
    const CXmlTools tools;
    xml::XmlDocument doc = load(kCategories);
    xml::XmlNode found;
    // "." takes no predicate, so the expression with the value fails; the bare path works.
    ASSERT_TRUE(tools.FindNode(doc.node(), "//site/.", "name", "it's", found, false));
    EXPECT_EQ(found.attribute("name"), "it's");
    EXPECT_FALSE(tools.FindNode(doc.node(), "//site/.", "name", "IT'S", found, false));
    // A malformed bare path finds nothing and cannot name a new element.
    EXPECT_FALSE(tools.FindNode(doc.node(), "//site[", "name", "plain", found, true));
}

TEST(CXmlToolsFindNode, DocumentStandsForItsRootAndCreateLeavesExistingNodesAlone) {
    const CXmlTools tools;
    xml::XmlDocument doc = load("<config><searchStrings maxCount='5' x='1'/></config>");
    xml::XmlNode node;
    ASSERT_TRUE(tools.FindNode(doc.node(), "searchStrings", "", "", node, true));
    EXPECT_EQ(node.attributes(), (xml::XmlAttributes{{"maxCount", "5"}, {"x", "1"}}));

    ASSERT_TRUE(tools.FindNode(doc.node(), "states", "", "", node, true));
    EXPECT_EQ(node.parent(), doc.root());
    EXPECT_EQ(doc.root().xml(),
              "<config><searchStrings maxCount=\"5\" x=\"1\"/><states/></config>");

    // The out variable may be the parent itself.
    xml::XmlNode walk = doc.root();
    ASSERT_TRUE(tools.FindNode(walk, "states", "", "", walk, false));
    EXPECT_EQ(walk.name(), "states");

    EXPECT_FALSE(tools.FindNode(xml::XmlNode(), "x", "", "", node, true));
    EXPECT_FALSE(node);
    EXPECT_FALSE(tools.FindNode(xml::XmlDocument().node(), "x", "", "", node, true));
}

TEST(CXmlToolsLoadDocument, MissingEmptyAndDamagedFiles) {
    TempDir dir;
    const CXmlTools tools;

    xml::XmlDocument missing = load("<old/>");
    ASSERT_TRUE(tools.LoadDocument((dir.path() / "missing.xml").string(), missing));
    EXPECT_FALSE(missing.root());
    EXPECT_TRUE(missing.loadFailed());
    xml::XmlNode node;
    EXPECT_FALSE(tools.FindNode(missing.node(), "config", "name", "x", node, true));
    EXPECT_FALSE(missing.root());

    xml::XmlDocument empty;
    ASSERT_TRUE(tools.LoadDocument("", empty));
    EXPECT_FALSE(empty.root());
    EXPECT_FALSE(empty.loadFailed());

    const auto damaged = dir.write("damaged.xml", "<config><categories>");
    xml::XmlDocument broken;
    ASSERT_TRUE(tools.LoadDocument(damaged.string(), broken));
    EXPECT_FALSE(broken.root());
    EXPECT_TRUE(broken.loadFailed());

    const auto good = dir.write("good.xml", "<config a='\xE9'/>"); // Windows-1252, undeclared
    xml::XmlDocument loaded;
    ASSERT_TRUE(tools.LoadDocument(good.string(), loaded));
    EXPECT_TRUE(loaded.loaded());
    EXPECT_EQ(tools.GetAttribute(loaded.root(), "a"), "\xC3\xA9");
}

TEST(CXmlToolsAttributes, ReadWriteRemoveAndTheirFailureValues) {
    const CXmlTools tools;
    xml::XmlDocument doc = load("<r a='1'>text</r>");
    const xml::XmlNode r = doc.root();
    EXPECT_EQ(tools.GetAttribute(r, "a"), "1");
    EXPECT_EQ(tools.GetAttribute(r, "b"), "");
    EXPECT_EQ(tools.GetAttribute(xml::XmlNode(), "a"), "");
    EXPECT_EQ(tools.GetAttribute(r.firstChild(), "a"), "");

    EXPECT_TRUE(tools.SetAttribute(r, "a", "2"));
    EXPECT_TRUE(tools.SetAttribute(r, "b", "\"'<&"));
    EXPECT_TRUE(tools.SetAttribute(xml::XmlNode(), "a", "x"));
    EXPECT_TRUE(tools.SetAttribute(r.firstChild(), "a", "x"));
    EXPECT_EQ(r.attributes(), (xml::XmlAttributes{{"a", "2"}, {"b", "\"'<&"}}));

    EXPECT_TRUE(tools.RemoveAttribute(r, "a"));
    EXPECT_TRUE(tools.RemoveAttribute(r, "absent"));
    EXPECT_TRUE(tools.RemoveAttribute(xml::XmlNode(), "a"));
    EXPECT_EQ(r.attributes(), (xml::XmlAttributes{{"b", "\"'<&"}}));
}

TEST(CXmlToolsAttributes, RemoveAttributesExceptKeepsOnlyTheNameInAnyCase) {
    const CXmlTools tools;
    xml::XmlDocument doc = load(
        "<site processed='0' name='a' id='3' NAME='b' home='h' Name='c' root='r' failed='0'/>");
    EXPECT_TRUE(tools.RemoveAttributesExcept(doc.root(), "name"));
    EXPECT_EQ(doc.root().attributes(),
              (xml::XmlAttributes{{"name", "a"}, {"NAME", "b"}, {"Name", "c"}}));
    EXPECT_TRUE(tools.RemoveAttributesExcept(xml::XmlNode(), "name"));
}

TEST(CXmlToolsElements, CreateChildAppendsUnderTheElementOrTheRoot) {
    const CXmlTools tools;
    xml::XmlDocument doc = load("<r><a/></r>");
    xml::XmlNode made;
    ASSERT_TRUE(tools.CreateChild(doc.node(), "b", &made));
    EXPECT_EQ(made.parent(), doc.root());
    EXPECT_TRUE(tools.CreateChild(made, "c"));
    EXPECT_EQ(doc.root().xml(), "<r><a/><b><c/></b></r>");
    EXPECT_FALSE(tools.CreateChild(xml::XmlNode(), "x", &made));
    EXPECT_FALSE(tools.CreateChild(xml::XmlDocument().node(), "x"));
    EXPECT_FALSE(tools.CreateChild(doc.root(), "not a name"));
}

TEST(CXmlToolsElements, CopyElementTakesAttributesAndChildElementsButNoText) {
    const CXmlTools tools;
    xml::XmlDocument source = load(
        "<r><cat z='1' a='2'>text<!--c--><site n='x'>inner<deep/></site><site n='y'/></cat></r>");
    const xml::XmlNode cat = source.root().firstChild();

    xml::XmlDocument target = load("<config/>");
    xml::XmlNode copy;
    ASSERT_TRUE(tools.CopyElement(cat, target.root(), &copy, true));
    EXPECT_EQ(copy.parent(), target.root());
    EXPECT_EQ(
        target.root().xml(),
        "<config><cat z=\"1\" a=\"2\"><site n=\"x\"><deep/></site><site n=\"y\"/></cat></config>");

    ASSERT_TRUE(tools.CopyElement(cat, target.node(), nullptr, false));
    EXPECT_EQ(target.root().selectNodes("cat[2]/*").nodes().size(), 0u);

    // Copying an element into itself copies what it held before.
    ASSERT_TRUE(tools.CopyElement(cat, cat, nullptr, true));
    EXPECT_EQ(cat.selectNodes("cat/site").nodes().size(), 2u);
    EXPECT_EQ(cat.selectNodes(".//cat").nodes().size(), 1u);

    EXPECT_FALSE(tools.CopyElement(xml::XmlNode(), target.root(), &copy, true));
    EXPECT_FALSE(tools.CopyElement(cat, xml::XmlNode(), &copy, true));
}

TEST(CXmlToolsNodes, OwnerDocumentAndName) {
    const CXmlTools tools;
    xml::XmlDocument doc = load("<r><e/></r>");
    xml::XmlDocument owner;
    ASSERT_TRUE(tools.GetOwnerDocument(doc.root().firstChild(), owner));
    EXPECT_TRUE(owner == doc);
    ASSERT_TRUE(tools.GetOwnerDocument(doc.node(), owner));
    EXPECT_TRUE(owner == doc);
    EXPECT_FALSE(tools.GetOwnerDocument(xml::XmlNode(), owner));

    std::string name;
    EXPECT_TRUE(tools.GetNodeName(doc.root().firstChild(), name));
    EXPECT_EQ(name, "e");
    EXPECT_FALSE(tools.GetNodeName(xml::XmlNode(), name));
    EXPECT_EQ(name, "");
}

} // namespace
} // namespace kestrix
