#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kestrix::xml {
namespace {

namespace fs = std::filesystem;
using kestrix::test::TempDir;

std::string stylesheet(const std::string& body, const std::string& output = "html") {
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
           "xmlns:kx='urn:kestrix:xslt-functions' exclude-result-prefixes='kx'>"
           "<xsl:output method='" +
           output + "'/>" + body + "</xsl:stylesheet>";
}

XmlDocument parse(const std::string& text) {
    XmlDocument doc;
    EXPECT_TRUE(doc.loadText(text)) << text;
    return doc;
}

TEST(XmlTransform, GetSafeXmlStringTurnsApostrophesIntoUnderscores) {
    const XmlDocument source = parse("<r><c catid=\"Bob's &quot;best&quot; jobs\"/></r>");
    const XmlDocument style = parse(
        stylesheet("<xsl:template match='/'><p><xsl:for-each select='//c'>"
                   "<span id=\"{concat('span', kx:getSafeXmlString(@catid))}\">"
                   "<xsl:value-of select='kx:getSafeXmlString(&quot;it&apos;s&quot;)'/></span>"
                   "</xsl:for-each></p></xsl:template>"));
    std::string out;
    std::string error;
    ASSERT_TRUE(source.transform(style, out, {}, &error)) << error;
    EXPECT_NE(out.find("spanBob_s \"best\" jobs"), std::string::npos) << out;
    EXPECT_EQ(out.find("Bob's"), std::string::npos) << out;
    EXPECT_NE(out.find(">it_s</span>"), std::string::npos) << out;
}

TEST(XmlTransform, NonAsciiSurvivesAndOutputIsUtf8) {
    TempDir dir;
    const fs::path file = dir.write(
        "results.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<r><site name=\"M\xC3\xBCnchen \xE2\x82\xAC \xE6\x9D\xB1\"/></r>");
    XmlDocument source;
    ASSERT_TRUE(source.loadFile(file.string()));
    ASSERT_TRUE(source.save(file.string()));
    ASSERT_TRUE(source.loadFile(file.string()));
    // The stylesheet asks for Latin-1; the text handed back is UTF-8 all the same.
    const XmlDocument style =
        parse("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              "<xsl:output method='html' encoding='ISO-8859-1'/>"
              "<xsl:template match='/'><html><head><title>t</title></head><body>"
              "<b><xsl:value-of select='//site/@name'/></b> \xC3\xA9</body></html></xsl:template>"
              "</xsl:stylesheet>");
    std::string out;
    std::string error;
    ASSERT_TRUE(source.transform(style, out, {}, &error)) << error;
    EXPECT_NE(out.find("<b>M\xC3\xBCnchen \xE2\x82\xAC \xE6\x9D\xB1</b> \xC3\xA9"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("ISO-8859-1"), std::string::npos) << out;
}

TEST(XmlTransform, ParametersArriveAsLiteralStrings) {
    const XmlDocument source = parse("<r/>");
    const XmlDocument style = parse(stylesheet(
        "<xsl:param name='who'/><xsl:template match='/'><out v='{$who}'/></xsl:template>", "xml"));
    std::string out;
    ASSERT_TRUE(source.transform(style, out, {{"who", "a'b\"c') or ('1"}}));
    EXPECT_NE(out.find("v=\"a'b&quot;c') or ('1\""), std::string::npos) << out;
    EXPECT_FALSE(source.transform(style, out, {{"bad name", "x"}}));
}

TEST(XmlTransform, StylesheetsCannotWriteFiles) {
    TempDir dir;
    const fs::path target = dir.path() / "written.txt";
    const XmlDocument source = parse("<r/>");
    const XmlDocument style =
        parse("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
              "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>"
              "<xsl:template match='/'><exsl:document href='" +
              target.string() + "'><x/></exsl:document><done/></xsl:template></xsl:stylesheet>");
    std::string out;
    std::string error;
    EXPECT_FALSE(source.transform(style, out, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(target));
}

TEST(XmlTransform, IncludesResolveBesideTheStylesheetFile) {
    TempDir dir;
    dir.write("templates/part.xsl",
              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              "<xsl:template name='part'>from include</xsl:template></xsl:stylesheet>");
    const fs::path main =
        dir.write("templates/main.xsl",
                  "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                  "<xsl:include href='part.xsl'/><xsl:output method='text'/>"
                  "<xsl:template match='/'><xsl:call-template name='part'/></xsl:template>"
                  "</xsl:stylesheet>");
    XmlDocument style;
    ASSERT_TRUE(style.loadFile(main.string()));
    std::string out;
    std::string error;
    ASSERT_TRUE(parse("<r/>").transform(style, out, {}, &error)) << error;
    EXPECT_EQ(out, "from include");
}

TEST(XmlTransform, DocumentsAStylesheetOpensMayNotDeclareEntities) {
    TempDir dir;
    dir.write("templates/part.xsl",
              "<!DOCTYPE xsl:stylesheet [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;'>]>"
              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              "<xsl:template name='part'>&b;</xsl:template></xsl:stylesheet>");
    dir.write("templates/data.xml", "<!DOCTYPE d [<!ENTITY a 'from data'>]><d>&a;</d>");
    dir.write("templates/plain.xml", "<d>plain data</d>");
    struct Case {
        const char* name;
        std::string body;
        const char* expected; // none: the transformation fails
    };
    const Case cases[] = {
        {"include",
         "<xsl:include href='part.xsl'/><xsl:template match='/'>"
         "<xsl:call-template name='part'/></xsl:template>",
         nullptr},
        {"document()",
         "<xsl:template match='/'><xsl:value-of select=\"document('data.xml')\"/>"
         "</xsl:template>",
         ""},
        {"plain document()",
         "<xsl:template match='/'><xsl:value-of select=\"document('plain.xml')\"/>"
         "</xsl:template>",
         "plain data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path main = dir.write("templates/main.xsl", stylesheet(c.body, "text"));
        XmlDocument style;
        std::string out;
        std::string error;
        const bool done = style.loadFile(main.string(), &error) &&
                          parse("<r/>").transform(style, out, {}, &error);
        EXPECT_EQ(done, c.expected != nullptr) << error;
        if (c.expected != nullptr) {
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_NE(error.find("entities"), std::string::npos) << error;
        }
        EXPECT_EQ(out.find("aaaaaaaaaa"), std::string::npos);
        EXPECT_EQ(out.find("from data"), std::string::npos);
    }
}

TEST(XmlTransform, BrokenOrEmptyStylesheetsFailWithAReason) {
    const XmlDocument source = parse("<r/>");
    std::string out;
    std::string error;
    EXPECT_FALSE(source.transform(XmlDocument(), out, {}, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(source.transform(parse("<notxsl/>"), out, {}, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(source.transform(
        parse(stylesheet("<xsl:template match='/'><xsl:value-of select='kx:nosuch()'/>"
                         "</xsl:template>")),
        out, {}, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace kestrix::xml
