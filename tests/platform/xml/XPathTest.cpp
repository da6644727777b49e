#include "platform/xml/XmlDocument.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix::xml {
namespace {

const char* const kCategories = R"(<config><categories>
  <category name="Jobs"><site name="plain"/><site name="say &quot;hi&quot;"/>
    <site name="it's"/><site name="both &quot;'"/><site name="x' or 'a&quot;'='a&quot;"/>
  </category>
  <category name="More"><site name="plain" selected="1"/></category>
</categories></config>)";

XmlDocument categories() {
    XmlDocument doc;
    EXPECT_TRUE(doc.loadText(kCategories));
    return doc;
}

TEST(XmlXPath, SyntaxErrorIsToldApartFromNoMatch) {
    XmlDocument doc = categories();
    const XPathResult none = doc.root().selectNodes("//site[@name='nobody']");
    EXPECT_FALSE(none.failed());
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.node());

    for (const char* bad :
         {"//site[@name=", "//[", "", "count(//site)", "//site[$undefined]", "nosuch:site"}) {
        const XPathResult result = doc.root().selectNodes(bad);
        EXPECT_TRUE(result.failed()) << bad;
        EXPECT_FALSE(result.error().empty()) << bad;
        EXPECT_TRUE(result.empty()) << bad;
    }
}

TEST(XmlXPath, SelectionsRunFromTheGivenNodeInDocumentOrder) {
    XmlDocument doc = categories();
    const XPathResult all = doc.node().selectNodes("//site");
    ASSERT_EQ(all.nodes().size(), 6u);
    EXPECT_EQ(all.nodes()[5].attribute("selected"), "1");

    const XmlNode more = doc.root().selectSingleNode("categories/category[@name='More']").node();
    ASSERT_TRUE(more);
    EXPECT_EQ(more.selectNodes("site").nodes().size(), 1u);
    EXPECT_EQ(more.selectNodes("*").nodes().size(), 1u);
    EXPECT_EQ(doc.root().selectSingleNode("//site").node().attribute("name"), "plain");
    EXPECT_EQ(doc.root().selectSingleNode("//category/@name").node().text(), "Jobs");
    EXPECT_FALSE(doc.root().selectNodes("/config/categories/category/site[@selected='1']").empty());
}

TEST(XmlXPath, VariablesMatchValuesExactlyWhateverTheyHold) {
    XmlDocument doc = categories();
    const XmlNode jobs = doc.root().selectSingleNode("//category").node();
    for (const std::string value :
         {"plain", "say \"hi\"", "it's", "both \"'", "x' or 'a\"'='a\""}) {
        const XPathResult found = jobs.selectNodes("site[@name=$v]", {{"v", value}});
        ASSERT_FALSE(found.failed()) << found.error();
        ASSERT_EQ(found.nodes().size(), 1u) << value;
        EXPECT_EQ(found.node().attribute("name"), value);
    }
    for (const std::string value : {"Plain", "x", "' or '1'='1", "\" or \"1\"=\"1"}) {
        const XPathResult found = jobs.selectNodes("site[@name=$v]", {{"v", value}});
        EXPECT_FALSE(found.failed());
        EXPECT_TRUE(found.empty()) << value;
    }
    // Bindings last for one selection only.
    EXPECT_TRUE(jobs.selectNodes("site[@name=$v]").failed());
    EXPECT_TRUE(jobs.selectNodes("site[@name=$v]", {{"bad name", "x"}}).failed());
}

// The site database is one document that every search thread selects in.
TEST(XmlXPath, ThreadsSelectInADocumentNoneOfThemChanges) {
    const XmlDocument doc = categories();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&doc, &wrong, t] {
            const std::string wanted = t % 2 == 0 ? "plain" : "it's";
            for (int i = 0; i < 500; ++i) {
                const XPathResult found =
                    doc.root().selectNodes("//site[@name=$v]", {{"v", wanted}});
                if (found.failed() || found.nodes().size() != (t % 2 == 0 ? 2u : 1u)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace kestrix::xml
