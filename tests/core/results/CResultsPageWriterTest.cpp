#include "core/results/CResultsPageWriter.h"

#include "tests/core/results/ResultsTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// A template that asks for UTF-16 twice: in its output and in a literal meta.
constexpr const char* kWideTemplate = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-16"/>
  <xsl:template match="/">
    <html><head><meta http-equiv="Content-Type" content="text/html; charset=UTF-16"/></head>
    <body><xsl:value-of select="kxSearchResults/@name"/></body></html>
  </xsl:template>
</xsl:stylesheet>)";

class ResultsPageWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        document.node().appendElement("kxSearchResults").setAttribute("name", "Caf\xC3\xA9 & Co");
    }
    std::string Web() const { return (dir.path() / "Web/").string(); }

    test::TempDir dir;
    xml::XmlDocument document;
};

TEST_F(ResultsPageWriterTest, ThePageNeverClaimsToBeWide) {
    dir.write("Web/templates/results.xsl", kWideTemplate);
    std::string html;
    ASSERT_TRUE(CResultsPageWriter::SaveAndRender(document, Web(), &html));
    EXPECT_EQ(html, (dir.path() / "Web/results/results.html").string());
    const std::string page = dir.read("Web/results/results.html");
    EXPECT_EQ(page.find("charset=UTF-16"), std::string::npos) << page;
    EXPECT_NE(page.find("Caf\xC3\xA9 &amp; Co"), std::string::npos) << page;

    xml::XmlDocument saved;
    ASSERT_TRUE(saved.loadFile((dir.path() / "Web/results/results.xml").string()));
    EXPECT_EQ(saved.root().attribute("name"), "Caf\xC3\xA9 & Co");
}

TEST_F(ResultsPageWriterTest, AFailingStepKeepsTheOldPage) {
    dir.write("Web/results/results.html", "old page");
    std::string error;
    // No template.
    EXPECT_FALSE(CResultsPageWriter::SaveAndRender(document, Web(), nullptr, &error));
    EXPECT_NE(error.find("results.xsl"), std::string::npos) << error;
    // A template that is not XML.
    dir.write("Web/templates/results.xsl", "<xsl:stylesheet");
    EXPECT_FALSE(CResultsPageWriter::SaveAndRender(document, Web()));
    // A document that failed to load is never saved over the results.
    dir.write("Web/templates/results.xsl", kWideTemplate);
    xml::XmlDocument broken;
    EXPECT_FALSE(broken.loadText("<kxSearchResults>"));
    EXPECT_FALSE(CResultsPageWriter::SaveAndRender(broken, Web()));
    EXPECT_EQ(dir.read("Web/results/results.html"), "old page");
}

} // namespace
} // namespace kestrix
