#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix::xml {
namespace {

XmlDocument parse(const std::string& text) {
    XmlDocument doc;
    EXPECT_TRUE(doc.loadText(text)) << text;
    return doc;
}

TEST(XmlNodeAttributes, ReadWriteRemoveKeepOrder) {
    XmlDocument doc = parse(R"(<r b="2" a="1" c="3"/>)");
    const XmlNode r = doc.root();
    EXPECT_EQ(r.attribute("a"), "1");
    EXPECT_EQ(r.attribute("absent"), "");
    EXPECT_FALSE(r.hasAttribute("absent"));
    EXPECT_TRUE(r.hasAttribute("b"));

    EXPECT_TRUE(r.setAttribute("a", "one"));    // replaced in place
    EXPECT_TRUE(r.setAttribute("d", "<&\"'>")); // added last, stored literally
    EXPECT_TRUE(r.removeAttribute("b"));
    EXPECT_FALSE(r.removeAttribute("b"));
    EXPECT_EQ(r.attributes(), (XmlAttributes{{"a", "one"}, {"c", "3"}, {"d", "<&\"'>"}}));

    XmlDocument again = parse(doc.xml());
    EXPECT_EQ(again.root().attribute("d"), "<&\"'>");
}

TEST(XmlNodeAttributes, NullAndNonElementNodesAnswerEmpty) {
    XmlDocument doc = parse("<r>text</r>");
    const XmlNode none;
    const XmlNode text = doc.root().firstChild();
    EXPECT_EQ(none.attribute("a"), "");
    EXPECT_FALSE(none.setAttribute("a", "b"));
    EXPECT_EQ(text.type(), XmlNodeType::text);
    EXPECT_FALSE(text.setAttribute("a", "b"));
    EXPECT_TRUE(text.attributes().empty());
    EXPECT_FALSE(doc.node().setAttribute("a", "b"));
}

TEST(XmlNodeTree, NamesParentsAndKinds) {
    XmlDocument doc = parse("<r><!--c--><e><![CDATA[x<y]]></e>t</r>");
    const XmlNode r = doc.root();
    EXPECT_EQ(doc.node().name(), "#document");
    EXPECT_EQ(r.parent(), doc.node());
    EXPECT_FALSE(doc.node().parent());
    XmlNode child = r.firstChild();
    EXPECT_EQ(child.name(), "#comment");
    child = child.nextSibling();
    EXPECT_EQ(child.name(), "e");
    EXPECT_EQ(child.firstChild().name(), "#cdata-section");
    EXPECT_EQ(child.text(), "x<y");
    EXPECT_EQ(child.nextSibling().name(), "#text");
    EXPECT_FALSE(child.nextSibling().nextSibling());
}

TEST(XmlNodeTree, AppendElementGoesLastAndADocumentTakesOneRoot) {
    XmlDocument doc;
    const XmlNode root = doc.node().appendElement("kestrixweb");
    ASSERT_TRUE(root);
    EXPECT_EQ(doc.root(), root);
    EXPECT_FALSE(doc.node().appendElement("second"));
    EXPECT_FALSE(root.appendElement("bad name"));
    EXPECT_FALSE(root.appendElement("p:x"));
    EXPECT_FALSE(root.appendElement(""));

    root.appendElement("a");
    const XmlNode b = root.appendElement("b");
    EXPECT_EQ(root.firstChild().nextSibling(), b);
    EXPECT_EQ(root.xml(), "<kestrixweb><a/><b/></kestrixweb>");
}

TEST(XmlNodeTree, RemovedNodesStayValidAndCanBeReinserted) {
    XmlDocument doc = parse("<r><a k='1'><deep/></a><b/></r>");
    const XmlNode r = doc.root();
    const XmlNode a = r.firstChild();
    const XmlNode deep = a.firstChild();
    ASSERT_TRUE(r.removeChild(a));
    EXPECT_FALSE(r.removeChild(a)); // no longer its child
    EXPECT_EQ(r.xml(), "<r><b/></r>");
    EXPECT_EQ(a.attribute("k"), "1");
    EXPECT_FALSE(a.parent());
    EXPECT_EQ(deep.parent(), a);

    EXPECT_EQ(r.appendChild(a), a);
    EXPECT_EQ(r.xml(), "<r><b/><a k=\"1\"><deep/></a></r>");
}

TEST(XmlNodeTree, AppendChildRefusesCyclesForeignNodesAndText) {
    XmlDocument doc = parse("<r><a><b/></a>text</r>");
    XmlDocument other = parse("<o/>");
    const XmlNode a = doc.root().firstChild();
    const XmlNode b = a.firstChild();
    EXPECT_FALSE(b.appendChild(a));
    EXPECT_FALSE(a.appendChild(a));
    EXPECT_FALSE(other.root().appendChild(a));
    EXPECT_FALSE(b.appendChild(a.nextSibling()));
    EXPECT_EQ(doc.root().xml(), "<r><a><b/></a>text</r>");
}

TEST(XmlNodeTree, CloneAndImportCopyWithoutTouchingTheSource) {
    XmlDocument source = parse("<r><cat n='x'><site n='1'>t</site></cat></r>");
    const XmlNode cat = source.root().firstChild();

    const XmlNode shallow = cat.cloneNode(false);
    EXPECT_EQ(shallow.xml(), "<cat n=\"x\"/>");
    const XmlNode deep = cat.cloneNode(true);
    EXPECT_FALSE(deep.parent());
    source.root().appendChild(deep);
    EXPECT_EQ(source.root().xml(), "<r><cat n=\"x\"><site n=\"1\">t</site></cat><cat n=\"x\"><site "
                                   "n=\"1\">t</site></cat></r>");

    XmlDocument target = parse("<config/>");
    const XmlNode imported = target.importNode(cat, true);
    ASSERT_TRUE(imported);
    ASSERT_TRUE(target.root().appendChild(imported));
    cat.setAttribute("n", "changed");
    EXPECT_EQ(target.root().xml(), "<config><cat n=\"x\"><site n=\"1\">t</site></cat></config>");
    // A clone that is never inserted is freed with its document.
    (void)target.root().cloneNode(true);
}

TEST(XmlNodeTree, CDataHoldsTextThatIsNotMarkup) {
    XmlDocument doc = parse("<r/>");
    ASSERT_TRUE(doc.root().appendCData("a < b & \xC3\xA9"));
    EXPECT_FALSE(doc.root().appendCData("ends ]]> early"));
    XmlDocument again = parse(doc.xml());
    EXPECT_EQ(again.root().text(), "a < b & \xC3\xA9");
}

TEST(XmlNodeTree, XmlTextOfANodeIsUtf8) {
    XmlDocument doc = parse("<r><e a='\xC3\xA9'>\xE2\x82\xAC</e></r>");
    EXPECT_EQ(doc.root().firstChild().xml(), "<e a=\"\xC3\xA9\">\xE2\x82\xAC</e>");
    XmlDocument built;
    built.node().appendElement("n").setAttribute("v", "\xC3\xBC");
    EXPECT_NE(built.xml().find("<n v=\"\xC3\xBC\"/>"), std::string::npos) << built.xml();
}

} // namespace
} // namespace kestrix::xml
