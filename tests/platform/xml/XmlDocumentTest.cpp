#include "platform/xml/XmlDocument.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace kestrix::xml {
namespace {

namespace fs = std::filesystem;
using kestrix::test::TempDir;

TEST(XmlDocumentLoad, NewDocumentIsEmptyAndNeitherLoadedNorFailed) {
    XmlDocument doc;
    EXPECT_FALSE(doc.root());
    EXPECT_TRUE(doc.node().isDocument());
    EXPECT_FALSE(doc.loaded());
    EXPECT_FALSE(doc.loadFailed());
}

TEST(XmlDocumentLoad, TextLoadsAndFailureLeavesTheDocumentEmpty) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadText(R"(<config><a x="1"/></config>)"));
    EXPECT_TRUE(doc.loaded());
    EXPECT_EQ(doc.root().name(), "config");

    std::string error;
    EXPECT_FALSE(doc.loadText("<config><a></config>", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(doc.loadFailed());
    EXPECT_FALSE(doc.loaded());
    EXPECT_FALSE(doc.root());
}

TEST(XmlDocumentLoad, ZeroByteDoesNotCutTheText) {
    // Taken as a C string this would be the complete document "<r/>".
    const std::string text("<r/>\0<junk>", 11);
    XmlDocument doc;
    EXPECT_FALSE(doc.loadText(text));
    EXPECT_FALSE(doc.root());
}

TEST(XmlDocumentLoad, CopiesShareOneDocumentAndKeepNodesAlive) {
    XmlNode kept;
    XmlDocument outer;
    {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadText("<r><c n='1'/></r>"));
        kept = doc.root().firstChild();
        outer = doc;
        EXPECT_TRUE(outer == doc);
    }
    EXPECT_EQ(kept.attribute("n"), "1");
    ASSERT_TRUE(kept.ownerDocument().has_value());
    EXPECT_TRUE(*kept.ownerDocument() == outer);
}

TEST(XmlDocumentLoad, MissingFileFailsWithAReason) {
    TempDir dir;
    XmlDocument doc;
    std::string error;
    EXPECT_FALSE(doc.loadFile((dir.path() / "absent.xml").string(), &error));
    EXPECT_NE(error.find("absent.xml"), std::string::npos);
    EXPECT_TRUE(doc.loadFailed());
}

TEST(XmlDocumentLoad, ExternalEntitiesAndDtdsAreNeverRead) {
    TempDir dir;
    const fs::path secret = dir.write("secret.txt", "TOPSECRET");
    const fs::path dtd = dir.write("defaults.dtd", "<!ATTLIST r injected CDATA 'FROMDTD'>");
    // A document type naming a DTD loads; the DTD is not read.
    XmlDocument doc;
    ASSERT_TRUE(doc.loadText("<?xml version='1.0'?>\n<!DOCTYPE r SYSTEM '" + dtd.string() +
                             "'>\n<r><v/></r>"));
    EXPECT_FALSE(doc.root().hasAttribute("injected"));
    // Entities that would pull the file in are refused before anything is read.
    for (const std::string& text :
         {"<!DOCTYPE r [<!ENTITY leak SYSTEM 'file://" + secret.string() +
              "'>]>\n<r><v>&leak;</v></r>",
          "<!DOCTYPE r [<!ENTITY % p SYSTEM 'file://" + secret.string() + "'> %p;]><r/>"}) {
        XmlDocument refused;
        std::string error;
        EXPECT_FALSE(refused.loadText(text, &error)) << text;
        EXPECT_EQ(refused.xml().find("TOPSECRET"), std::string::npos);
        EXPECT_EQ(error.find("TOPSECRET"), std::string::npos);
    }
}

// A few hundred bytes whose entities expand manyfold: each level uses the one below
// ten times.
std::string Laughs(int levels, const std::string& use) {
    std::string text = "<?xml version='1.0'?>\n<!DOCTYPE site [\n<!ENTITY l0 'ha'>\n";
    for (int level = 1; level <= levels; ++level) {
        text += "<!ENTITY l" + std::to_string(level) + " '";
        for (int i = 0; i < 10; ++i) {
            text += "&l" + std::to_string(level - 1) + ";";
        }
        text += "'>\n";
    }
    return text + "]>\n" + use;
}

TEST(XmlDocumentLoad, DocumentsThatDeclareEntitiesAreRefused) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"in an attribute", Laughs(6, "<kestrixweb><website link='&l6;'/></kestrixweb>")},
        {"in text", Laughs(6, "<config><v>&l6;</v></config>")},
        {"declared, never used", Laughs(1, "<config/>")},
        {"unparsed", "<!DOCTYPE r [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n>]><r/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.write("refused.xml", c.text);
        XmlDocument fromText;
        std::string error;
        EXPECT_FALSE(fromText.loadText(c.text, &error));
        EXPECT_TRUE(fromText.loadFailed());
        EXPECT_FALSE(fromText.root());
        EXPECT_NE(error.find("entities"), std::string::npos) << error;
        XmlDocument fromFile;
        EXPECT_FALSE(fromFile.loadFile(file.string(), &error));
        EXPECT_NE(error.find("entities"), std::string::npos) << error;
    }
    // The predefined entities and character references need no declaration.
    XmlDocument ordinary;
    ASSERT_TRUE(ordinary.loadText("<!DOCTYPE config>\n<config a='&lt;&amp;&#233;'/>"));
    EXPECT_EQ(ordinary.root().attribute("a"), "<&\xC3\xA9");
}

struct EncodingCase {
    const char* name;
    std::string bytes;
    std::string expected; // the attribute value, in UTF-8
};

class XmlDocumentEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(XmlDocumentEncoding, FileBytesAreReadAsDeclared) {
    TempDir dir;
    const fs::path file = dir.write("doc.xml", GetParam().bytes);
    XmlDocument doc;
    std::string error;
    ASSERT_TRUE(doc.loadFile(file.string(), &error)) << error;
    EXPECT_EQ(doc.root().attribute("v"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDocumentEncoding,
    ::testing::Values(
        EncodingCase{"Utf8Undeclared", "<r v=\"caf\xC3\xA9 \xE2\x82\xAC\"/>",
                     "caf\xC3\xA9 \xE2\x82\xAC"},
        EncodingCase{"Utf8Declared",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r v=\"\xC3\xA9\"/>", "\xC3\xA9"},
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF<r v=\"\xC3\xA9\"/>", "\xC3\xA9"},
        EncodingCase{"Latin1Declared",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"caf\xE9\"/>",
                     "caf\xC3\xA9"},
        // Undeclared and not UTF-8: Windows-1252, where 0x80 is the euro sign.
        EncodingCase{"Windows1252Fallback", "<r v=\"caf\xE9 \x80\"/>", "caf\xC3\xA9 \xE2\x82\xAC"},
        EncodingCase{"Windows1252FallbackWithBareDeclaration",
                     "<?xml version=\"1.0\" ?><r v=\"\x93q\x94\"/>", "\xE2\x80\x9Cq\xE2\x80\x9D"},
        EncodingCase{"Utf16LeBom", std::string("\xFF\xFE<\0r\0 \0v\0=\0\"\0\xE9\0\"\0/\0>\0", 22),
                     "\xC3\xA9"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(XmlDocumentSave, UnknownAttributesAndTheirOrderSurviveARoundTrip) {
    TempDir dir;
    const fs::path file =
        dir.write("sites.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<kestrixweb>\n  <website zeta=\"1\" link=\"http://a/\" alpha=\"2\" "
                               "tart=\"x\" mid=\"&amp;&quot;&lt;\">\n"
                               "    <url link=\"l\" when=\"w\"/>\n  </website>\n</kestrixweb>\n");
    XmlDocument doc;
    ASSERT_TRUE(doc.loadFile(file.string()));
    std::string error;
    ASSERT_TRUE(doc.save(file.string(), &error)) << error;

    XmlDocument again;
    ASSERT_TRUE(again.loadFile(file.string()));
    const XmlNode website = again.root().firstChild();
    const XmlAttributes expected{
        {"zeta", "1"}, {"link", "http://a/"}, {"alpha", "2"}, {"tart", "x"}, {"mid", "&\"<"}};
    EXPECT_EQ(website.attributes(), expected);
    EXPECT_EQ(website.firstChild().attributes(), (XmlAttributes{{"link", "l"}, {"when", "w"}}));
}

TEST(XmlDocumentSave, WritesUtf8WithADeclarationAndNonAsciiSurvives) {
    TempDir dir;
    const std::string path = (dir.path() / "out.xml").string();
    XmlDocument doc;
    ASSERT_TRUE(doc.loadText("<r/>"));
    ASSERT_TRUE(doc.root().setAttribute("name", "Z\xC3\xBCrich \xE2\x82\xAC \xE6\x9D\xB1"));
    ASSERT_TRUE(doc.save(path));

    const std::string bytes = dir.read("out.xml");
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("Z\xC3\xBCrich \xE2\x82\xAC \xE6\x9D\xB1"), std::string::npos) << bytes;

    XmlDocument again;
    ASSERT_TRUE(again.loadFile(path));
    EXPECT_EQ(again.root().attribute("name"), "Z\xC3\xBCrich \xE2\x82\xAC \xE6\x9D\xB1");
}

TEST(XmlDocumentSave, CharactersXmlCannotHoldAreRefusedSoTheFileStaysReadable) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadText("<r a='keep'/>"));
    const XmlNode root = doc.root();
    EXPECT_FALSE(root.setAttribute("a", std::string("x\x01y")));
    EXPECT_FALSE(root.setAttribute("a", std::string("x\0y", 3)));
    EXPECT_FALSE(root.setAttribute("a", "\xE9"));
    EXPECT_FALSE(root.setAttribute("bad name", "v"));
    EXPECT_FALSE(root.setAttribute("", "v"));
    EXPECT_EQ(root.attribute("a"), "keep");
    EXPECT_TRUE(root.setAttribute("a", "tab\tand\nline"));
    XmlDocument again;
    ASSERT_TRUE(again.loadText(doc.xml()));
    EXPECT_EQ(again.root().attribute("a"), "tab\tand\nline");
}

TEST(XmlDocumentSave, KeepsTheOldFilesPermissions) {
    TempDir dir;
    const fs::path file = dir.write("p.xml", "<r/>");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadFile(file.string()));
    ASSERT_TRUE(doc.save(file.string()));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(XmlDocumentSave, FailuresAreReportedAndLeaveNothingBehind) {
    TempDir dir;
    XmlDocument doc;
    ASSERT_TRUE(doc.loadText("<r/>"));

    std::string error;
    EXPECT_FALSE(doc.save((dir.path() / "missing" / "out.xml").string(), &error));
    EXPECT_FALSE(error.empty());

    // A folder where the file should go: the rename fails after the data was written.
    dir.mkdir("taken.xml/inside");
    error.clear();
    EXPECT_FALSE(doc.save((dir.path() / "taken.xml").string(), &error));
    EXPECT_FALSE(error.empty());

    // A file where the folder should be.
    dir.write("plain", "x");
    EXPECT_FALSE(doc.save((dir.path() / "plain" / "out.xml").string()));

    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST(XmlDocumentSave, AnEmptyDocumentIsNotWrittenOverAFile) {
    TempDir dir;
    const fs::path file = dir.write("keep.xml", "<precious/>");
    XmlDocument doc;
    EXPECT_FALSE(doc.loadText("not xml"));
    std::string error;
    EXPECT_FALSE(doc.save(file.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.read("keep.xml"), "<precious/>");
}

TEST(XmlDocumentErrors, NothingIsPrintedOnAnyThread) {
    const auto misuse = [] {
        XmlDocument doc;
        (void)doc.loadText("<a><b></a>");
        (void)doc.loadText("<r/>");
        (void)doc.root().selectNodes("//[");
        XmlDocument style;
        (void)style.loadText("<xsl:stylesheet version='1.0' "
                             "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:template match='/'><xsl:value-of select='nosuch()'/>"
                             "</xsl:template></xsl:stylesheet>");
        std::string out;
        (void)doc.transform(style, out);
    };
    ::testing::internal::CaptureStderr();
    misuse();
    std::thread other(misuse);
    other.join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace kestrix::xml
