// A search's results saved as a .kxd document, a new search, and the document opened
// again: the same results come back, and so does the search's selection.
#include "core/results/CResultsProcessor.h"
#include "platform/xml/XmlDocument.h"
#include "tests/core/document/DocTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PageCounter.h"
#include "tests/support/ProgramTree.h"
#include "tests/support/ResultsDocHost.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The search's criteria and what it found: names and results, not the progress marks.
std::vector<std::string> Shape(const std::string& path) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadFile(path)) << path;
    std::vector<std::string> shape;
    for (const auto& [name, value] :
         document.node().selectSingleNode("/kxSearchResults/searchInfo").node().attributes()) {
        shape.push_back(name + "=" + value);
    }
    for (const xml::XmlNode& state :
         document.node().selectNodes("//searchInfo/states/state").nodes()) {
        shape.push_back("state " + state.attribute("name"));
    }
    for (const xml::XmlNode& category : document.node().selectNodes("//category").nodes()) {
        shape.push_back("category " + category.attribute("name"));
        for (const xml::XmlNode& site : category.selectNodes("site").nodes()) {
            shape.push_back(" site " + site.attribute("name"));
            for (const xml::XmlNode& result : site.selectNodes("result").nodes()) {
                std::string line = "  result";
                for (const auto& [name, value] : result.attributes()) {
                    line += " " + name + "=" + value;
                }
                shape.push_back(line);
            }
        }
    }
    return shape;
}

TEST(DocumentRoundTrip, SavedOpenedAgainGivesTheSameResults) {
    TempDir root;
    ScopedConfigHome configHome(root.path() / "home");
    MakeProgramTree(root);
    root.mkdir("Config/Sites");
    root.write("Config/kestrix.config.xml",
               R"(<config><postingDates><option name="All" value="0" selected="1"/></postingDates>)"
               R"(<states><state name="All States" abbrev="ALL" selected="1"/></states>)"
               R"(<searchStrings maxCount="11"/></config>)");
    root.write("Config/kestrix.categories.xml",
               R"(<config><categories><category name="Jobs" id="jobs">)"
               R"(<site name="Alpha &amp; Sons" url="alpha" file="" selected="1"/>)"
               R"(<site name="Gamma" url="gamma" file="" selected="0"/></category>)"
               R"(</categories></config>)");
    LoopbackServer server;
    const std::string base = server.baseUrl();
    server.respond("/alpha", {.body = "<html><body><a href=\"" + base +
                                      "/job/1.html\">Night nurse</a> <a href=\"" + base +
                                      "/job/2.html\">Day &amp; night</a></body></html>"});
    CSiteDatabase::Get().SetSource(std::make_shared<TextDatabase>(
        "<kestrixweb>" + LinkWebsite("alpha", "Alpha &amp; Sons", base + "/alpha") +
        "</kestrixweb>"));

    win::MessageQueue queue;
    auto results = std::make_unique<CResultsProcessor>();
    results->SetRequestEventsJoiner(&CSearchRequest::JoinEvents);
    ResultsDocHost host(*results);
    host.appPool.Create(2);
    CNotifier<CKestrixAppEvents> appListeners;
    CKestrixHub::Get().InstallApplication(nullptr, &appListeners);
    CKestrixHub::Get().FireAppStarted();
    auto doc = std::make_unique<CKestrixDoc>(&host);
    doc->Initialize();
    doc->SetHomePageBuilt(true);
    auto listener = std::make_unique<TAttachedListener<RecordingListener>>();
    PageCounter pages;
    results->Register(&pages);
    results->CreateThread();

    ASSERT_TRUE(doc->OnStartSearch());
    ASSERT_TRUE(PumpUntil([&] { return listener->done.load() == 1; }, 30s));
    const std::string resultsXml = (root.path() / "Web/results/results.xml").string();
    const std::vector<std::string> searched = Shape(resultsXml);
    ASSERT_EQ(std::count_if(searched.begin(), searched.end(),
                            [](const std::string& line) { return line.find("  result") == 0; }),
              2);

    host.answer = (root.path() / "Results/round trip.kxd").string();
    ASSERT_TRUE(doc->OnCommand(CKestrixDoc::kCmdSaveAs));
    ASSERT_TRUE(fs::exists(host.answer));
    ASSERT_TRUE(doc->OnCommand(CKestrixDoc::kCmdNewSearch));
    EXPECT_EQ(root.read("Config/kestrix.categories.xml").find("selected=\"1\""), std::string::npos);
    fs::remove(resultsXml);

    const int pagesBefore = pages.pages.load();
    ASSERT_TRUE(doc->OnCommand(CKestrixDoc::kCmdOpen));
    ASSERT_TRUE(PumpUntil([&] { return pages.pages.load() > pagesBefore; }, 10s));
    EXPECT_TRUE(host.Errors().empty());
    EXPECT_EQ(Shape(resultsXml), searched);
    EXPECT_NE(root.read("Web/results/results.html").find("Night nurse"), std::string::npos);
    xml::XmlDocument categories;
    ASSERT_TRUE(categories.loadFile((root.path() / "Config/kestrix.categories.xml").string()));
    const xml::XmlNode alpha = categories.node().selectSingleNode("//site[@url = 'alpha']").node();
    EXPECT_EQ(alpha.attribute("selected"), "1");
    xml::XmlDocument config;
    ASSERT_TRUE(config.loadFile((root.path() / "Config/kestrix.config.xml").string()));
    EXPECT_TRUE(
        config.node().selectSingleNode("//searchString[@value = 'nurse' and @selected = '1']"));

    results->Unregister(&pages);
    listener.reset();
    doc->OnCloseDocument();
    EndResultsDoc(doc, results, host);
}

} // namespace
} // namespace kestrix::test
