// Save As of the results document: the extension table, the .kxd writer, the HTML
// export, and what a failed conversion leaves behind.

#include "core/convert/CResultsConverter.h"

#include "platform/xml/XmlDocument.h"
#include "tests/core/convert/ConvertTree.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace kestrix::test {
namespace {

using Format = CResultsConverter;

xml::XmlDocument parse(const std::string& text) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadText(text)) << text.substr(0, 200);
    return document;
}

std::vector<xml::XmlNode> select(const xml::XmlDocument& document, const char* xpath) {
    return document.node().selectNodes(xpath).nodes();
}

class ResultsConverter : public testing::Test {
protected:
    void SetUp() override {
        tree.write("Web/results/results.xml", fixtureText("results.xml"));
        tree.write("Web/templates/saveResults.xsl",
                   sourceText("resources/web/templates/saveResults.xsl"));
    }

    // Converts the fixture to `name` with the format its extension selects.
    bool saveAs(const std::string& name, const std::string& extension) {
        CResultsConverter converter;
        converter.SetSourcePath(tree.path("Web/results/results.xml"));
        converter.SetDestPath(tree.path(name));
        converter.SetFormat(extension);
        return converter.Convert();
    }

    ConvertTree tree;
};

TEST(ResultsConverterFormat, LastMatchingRowOfTheTableWinsWhateverTheCase) {
    struct Case {
        const char* extension;
        bool matches;
        int format;
    };
    const Case cases[] = {
        {"kxd", true, Format::kFormatKxd},     {"KXD", true, Format::kFormatKxd},
        {"Kxd", true, Format::kFormatKxd},     {"html", true, Format::kFormatHtml},
        {"HTML", true, Format::kFormatHtml},   {"htm", true, Format::kFormatHtm},
        {"HtM", true, Format::kFormatHtm},     {"xml", true, Format::kFormatXml},
        {"XML", true, Format::kFormatXml},     {"txt", true, Format::kFormatTxt},
        {"pdf", false, Format::kFormatUnset},  {"", false, Format::kFormatUnset},
        {".kxd", false, Format::kFormatUnset}, {"kxd ", false, Format::kFormatUnset},
        {"kx", false, Format::kFormatUnset},   {"kxdx", false, Format::kFormatUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        CResultsConverter converter;
        EXPECT_EQ(converter.SetFormat(c.extension), c.matches);
        EXPECT_EQ(converter.GetFormat(), c.format);
    }
}

TEST(ResultsConverterFormat, AnUnknownExtensionLeavesTheFormatAsItWas) {
    CResultsConverter converter;
    ASSERT_TRUE(converter.SetFormat("htm"));
    EXPECT_FALSE(converter.SetFormat("doc"));
    EXPECT_EQ(converter.GetFormat(), Format::kFormatHtm);
}

TEST_F(ResultsConverter, ExtensionDecidesWhatIsWrittenAndFailureIsReported) {
    struct Case {
        const char* file;
        const char* extension;
        const char* written; // "kxd", "html" or nothing
    };
    const Case cases[] = {
        {"a.kxd", "kxd", "kxd"},    {"b.KXD", "KXD", "kxd"},    {"c.htm", "htm", "html"},
        {"d.html", "html", "html"}, {"e.HTML", "HTML", "html"}, {"f.xml", "xml", nullptr},
        {"g.txt", "txt", nullptr},  {"h.doc", "doc", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(saveAs(c.file, c.extension), c.written != nullptr);
        const std::string text = tree.read(c.file);
        if (c.written == nullptr) {
            EXPECT_FALSE(tree.exists(c.file));
        } else if (std::string(c.written) == "kxd") {
            EXPECT_EQ(parse(text).root().name(), "kxSearchResults");
        } else {
            EXPECT_NE(text.find("<html>"), std::string::npos);
            EXPECT_NE(text.find("Night nurse"), std::string::npos);
        }
    }
}

TEST_F(ResultsConverter, KxdKeepsOnlyTheNamesOfCategoriesAndSites) {
    ASSERT_TRUE(saveAs("saved.kxd", "kxd"));
    const xml::XmlDocument saved = parse(tree.read("saved.kxd"));
    const xml::XmlDocument source = parse(fixtureText("results.xml"));

    const auto entries = select(saved, "//site | //category");
    ASSERT_EQ(entries.size(), 5u);
    for (const xml::XmlNode& entry : entries) {
        const xml::XmlAttributes attributes = entry.attributes();
        ASSERT_EQ(attributes.size(), 1u) << entry.xml();
        EXPECT_EQ(attributes[0].first, "name");
    }
    std::vector<std::string> names;
    for (const xml::XmlNode& entry : entries) {
        names.push_back(entry.attribute("name"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Health Care", "Nurse's Board", "Care Jobs",
                                               "Dev's  Corner", "Nurse's Board"}));

    // Everything else stays as the search wrote it: criteria, version, banner, every
    // result with all its attributes in order, the collapsed flag of a category.
    for (const char* xpath : {"/kxSearchResults/searchInfo", "/kxSearchResults/versionInfo",
                              "/kxSearchResults/bannerInfo", "//result", "//expanded"}) {
        SCOPED_TRACE(xpath);
        const auto before = select(source, xpath);
        const auto after = select(saved, xpath);
        ASSERT_EQ(before.size(), after.size());
        ASSERT_FALSE(after.empty());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].xml(), before[i].xml());
        }
    }
    EXPECT_EQ(saved.node().selectSingleNode("//searchInfo").node().attribute("queryString"),
              "nurse & \"care\"");
}

TEST_F(ResultsConverter, HtmlPageHasNoUtf16CharsetAndCrLfLineEnds) {
    tree.write("Web/templates/saveResults.xsl", fixtureText("charset.xsl"));
    ASSERT_TRUE(saveAs("page.html", "html"));
    const std::string page = tree.read("page.html");
    EXPECT_EQ(page.find("charset=UTF-16"), std::string::npos) << page;
    EXPECT_NE(page.find("<p>Night nurse</p>"), std::string::npos) << page;
    ASSERT_NE(page.find('\n'), std::string::npos);
    for (std::size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && page[at - 1] == '\r') << "bare line feed at " << at;
        ASSERT_FALSE(at > 1 && page[at - 2] == '\r') << "doubled carriage return at " << at;
    }
}

TEST_F(ResultsConverter, HtmlExportShowsEveryResultOfTheDocument) {
    ASSERT_TRUE(saveAs("export.htm", "htm"));
    const std::string page = tree.read("export.htm");
    EXPECT_EQ(page.find("charset=UTF-16"), std::string::npos);
    for (const char* text : {"Health Care", "Dev's  Corner", "Care Jobs", "Night nurse",
                             "Day nurse", "St. Mary's", "https://nurses.example/jobs/2"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

TEST_F(ResultsConverter, SourcePathKeepsItsCaseAndOnlyATrailingHtmlIsReplaced) {
    struct Case {
        const char* documentAt; // where the results document lies
        const char* sourceGiven;
        bool written;
    };
    const Case cases[] = {
        {"Web/Results/Results.xml", "Web/Results/Results.xml", true},
        {"Web/Results/Results.xml", "Web/Results/Results.html", true},
        {"Web/Results/Results.xml", "Web/Results/Results.HTML", true},
        {"Saved.html.d/results.xml", "Saved.html.d/results.xml", true},
        {"Web/Results/Results.xml", "Web/results/results.xml", false},
        {"Web/Results/Results.xml", "Web/Results/Results.htm", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceGiven);
        TempDir dir;
        dir.write(c.documentAt, fixtureText("results.xml"));
        const std::string dest = (dir.path() / ("out" + std::to_string(n++) + ".kxd")).string();
        CResultsConverter converter;
        converter.SetSourcePath((dir.path() / c.sourceGiven).string());
        converter.SetDestPath(dest);
        ASSERT_TRUE(converter.SetFormat("kxd"));
        EXPECT_EQ(converter.Convert(), c.written);
        EXPECT_EQ(std::filesystem::exists(dest), c.written);
    }
}

TEST_F(ResultsConverter, FailedConversionLeavesTheDestinationAsItWas) {
    struct Case {
        const char* name;
        const char* source;     // written to Web/results/results.xml, or nullptr for none
        const char* stylesheet; // written to Web/templates/saveResults.xsl, or nullptr
        const char* extension;
    };
    const std::string results = fixtureText("results.xml");
    const std::string good = sourceText("resources/web/templates/saveResults.xsl");
    const Case cases[] = {
        {"missing source, kxd", nullptr, good.c_str(), "kxd"},
        {"missing source, html", nullptr, good.c_str(), "html"},
        {"damaged source, kxd", "<kxSearchResults><categories>", good.c_str(), "kxd"},
        {"damaged source, html", "<kxSearchResults><categories>", good.c_str(), "html"},
        {"missing stylesheet", results.c_str(), nullptr, "htm"},
        {"damaged stylesheet", results.c_str(), "<xsl:stylesheet", "htm"},
        {"no writer", results.c_str(), good.c_str(), "txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertTree local;
        if (c.source != nullptr) {
            local.write("Web/results/results.xml", c.source);
        }
        if (c.stylesheet != nullptr) {
            local.write("Web/templates/saveResults.xsl", c.stylesheet);
        }
        local.write("Results/old.file", "the user's earlier file");
        CResultsConverter converter;
        converter.SetSourcePath(local.path("Web/results/results.xml"));
        converter.SetDestPath(local.path("Results/old.file"));
        ASSERT_TRUE(converter.SetFormat(c.extension));
        EXPECT_FALSE(converter.Convert());
        EXPECT_EQ(local.read("Results/old.file"), "the user's earlier file");
    }
}

TEST_F(ResultsConverter, UnwritableDestinationOrNoFormatReportsFailure) {
    tree.write("Results/plain", "a file, not a folder");
    for (const char* extension : {"kxd", "html"}) {
        SCOPED_TRACE(extension);
        EXPECT_FALSE(saveAs("Results/plain/inside.out", extension));
        EXPECT_FALSE(saveAs("Missing/folder/out.file", extension));
    }
    CResultsConverter unset;
    unset.SetSourcePath(tree.path("Web/results/results.xml"));
    unset.SetDestPath(tree.path("unset.kxd"));
    EXPECT_FALSE(unset.Convert());
    EXPECT_FALSE(tree.exists("unset.kxd"));
    // Nothing but the files of the tree: no temporary file was left behind.
    for (const auto& entry : std::filesystem::directory_iterator(tree.dir().path() / "Results")) {
        EXPECT_EQ(entry.path().filename(), "plain");
    }
}

// The ids of a results page: every id="..." of the HTML, in order.
std::vector<std::string> pageIds(const xml::XmlDocument& document) {
    xml::XmlDocument stylesheet;
    EXPECT_TRUE(stylesheet.loadText(sourceText("resources/web/templates/results.xsl")));
    std::string page;
    std::string error;
    EXPECT_TRUE(document.transform(stylesheet, page, {}, &error)) << error;
    std::vector<std::string> ids;
    const std::string mark = " id=\"";
    for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at)) {
        at += mark.size();
        const std::size_t end = page.find('"', at);
        ids.push_back(page.substr(at, end - at));
    }
    return ids;
}

TEST_F(ResultsConverter, MissingCategoryIdsAreMadeFromTheNamesAsTheSearchMadeThem) {
    ASSERT_TRUE(saveAs("saved.kxd", "kxd"));
    const xml::XmlDocument reopened = parse(tree.read("saved.kxd"));
    EXPECT_TRUE(select(reopened, "//category[@catid]").empty());

    CResultsConverter::AddMissingCategoryIds(reopened);
    std::vector<std::string> ids;
    for (const xml::XmlNode& category : select(reopened, "//category")) {
        ids.push_back(category.attribute("catid"));
    }
    // The ids equal the ones the search wrote into the fixture.
    EXPECT_EQ(ids, (std::vector<std::string>{"Health_Care", "Dev's__Corner"}));
    EXPECT_EQ(CResultsConverter::CategoryIdFromName(" a  b\tc "), "_a__b\tc_");

    // A category that has an id keeps it.
    const xml::XmlDocument withIds =
        parse("<kxSearchResults><categories><category name=\"A B\" catid=\"given\"/>"
              "<category name=\"C D\" catid=\"\"/></categories></kxSearchResults>");
    CResultsConverter::AddMissingCategoryIds(withIds);
    EXPECT_EQ(withIds.node().selectSingleNode("//category[1]").node().attribute("catid"), "given");
    EXPECT_EQ(withIds.node().selectSingleNode("//category[2]").node().attribute("catid"), "");

    // The reopened page gets the ids of the page the search showed, with or without
    // the ids filled in, and no two categories share one.
    const std::vector<std::string> original = pageIds(parse(fixtureText("results.xml")));
    const std::vector<std::string> bare = pageIds(parse(tree.read("saved.kxd")));
    EXPECT_EQ(pageIds(reopened), original);
    EXPECT_EQ(bare, original);
    const std::set<std::string> unique(original.begin(), original.end());
    EXPECT_NE(unique.count("imgHealth_Care"), 0u);
    EXPECT_NE(unique.count("imgDev_s__Corner"), 0u);
}

} // namespace
} // namespace kestrix::test
