// The document's file commands on a program tree in a temporary folder: New search, Open
// (a saved .kxd document loaded back), Save, Save As, and the home page.
#include "core/config/CConfigData.h"
#include "core/config/CSearchHistory.h"
#include "core/document/CKestrixDoc.h"
#include "core/pool/CThreadPoolBase.h" // complete, for the holder's inline constructor
#include "core/pool/CThreadPoolHolder.h"
#include "platform/xml/XmlDocument.h"
#include "tests/core/document/DocCommandsSupport.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSearchInfo =
    R"(<searchInfo searchType="1" searchTypeFS="OR" postDate="2" postDateFS="Last 7 Days" )"
    R"(queryString="Nurse Practitioner"><states><state name="Alaska" selected="1"/>)"
    R"(<state name="Nowhere" selected="1"/></states></searchInfo>)";

std::string Kxd(const std::string& categories, const std::string& searchInfo = kSearchInfo) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><kxSearchResults>)" + searchInfo +
           R"(<versionInfo name="Kestrix" version="14.00" provider="Morvane Organization L.L.C."/>)"
           "<categories>" +
           categories + "</categories></kxSearchResults>";
}

const std::string kCategories =
    R"(<category name="Jobs"><site name="Alpha"><result text="Job A" href="https://a.example/1"/>)"
    R"(</site><site name="O'Brien &quot;Jobs&quot;"/><site name="Unlisted"/></category>)"
    R"(<category name="Night Shifts"><site name="Night Owl"/></category>)";

// What is selected in a file: "category/site" for sites, "element:name-or-value" else.
std::vector<std::string> Selected(const std::string& path) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadFile(path)) << path;
    std::vector<std::string> selected;
    for (const xml::XmlNode& node : document.node().selectNodes("//*[@selected = '1']").nodes()) {
        if (node.name() == "site") {
            selected.push_back(node.parent().attribute("name") + "/" + node.attribute("name"));
        } else {
            const std::string key =
                node.hasAttribute("value") ? node.attribute("value") : node.attribute("name");
            selected.push_back(node.name() + ":" + key);
        }
    }
    return selected;
}

class DocCommandsTest : public ::testing::Test, public DocCommandsFixture {
protected:
    std::string WriteKxd(const std::string& text, const std::string& name = "saved.kxd") {
        return root.write("Results/" + name, text).string();
    }
    // Open through the command and its dialog.
    void Open(const std::string& path) {
        host.answer = path;
        ASSERT_TRUE(doc->OnCommand(CKestrixDoc::kCmdOpen));
    }
};

TEST_F(DocCommandsTest, NewSearchLeavesOnlyTheAllStateSelected) {
    ASSERT_TRUE(doc->OnCommand(CKestrixDoc::kCmdNewSearch));
    EXPECT_EQ(Selected(ConfigFile()), (std::vector<std::string>{"state:All States"}));
    EXPECT_TRUE(Selected(CategoriesFile()).empty());
    EXPECT_EQ(listener->Events(), (std::vector<std::string>{"new search", "config changed"}));
}

TEST_F(DocCommandsTest, OpenSelectsTheSavedSearchAndShowsItsResults) {
    const std::string path = WriteKxd(Kxd(kCategories));
    Open(path);
    EXPECT_TRUE(host.Errors().empty());
    EXPECT_EQ(host.Recent(), (std::vector<std::string>{path}));
    EXPECT_EQ(Selected(ConfigFile()),
              (std::vector<std::string>{"option:2", "option:1", "state:Alaska",
                                        "searchString:Nurse Practitioner"}));
    EXPECT_EQ(Selected(CategoriesFile()),
              (std::vector<std::string>{"Jobs/Alpha", "Jobs/O'Brien \"Jobs\""}));

    xml::XmlDocument config;
    ASSERT_TRUE(config.loadFile(ConfigFile()));
    const std::vector<xml::XmlNode> infos = config.node().selectNodes("/config/searchInfo").nodes();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].attributes(), (xml::XmlAttributes{{"searchType", "1"},
                                                         {"searchTypeFS", "OR"},
                                                         {"postDate", "2"},
                                                         {"postDateFS", "Last 7 Days"},
                                                         {"queryString", "Nurse Practitioner"}}));
    EXPECT_FALSE(infos[0].firstChild());
    // The string selected before is kept, unmarked; the new one is last.
    std::vector<std::string> strings;
    for (const xml::XmlNode& entry : config.node().selectNodes("//searchString").nodes()) {
        strings.push_back(entry.attribute("value"));
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"welder", "nurse", "Nurse Practitioner"}));

    // A category the file lacks joins as the user's own, without its sites.
    xml::XmlDocument categories;
    ASSERT_TRUE(categories.loadFile(CategoriesFile()));
    const xml::XmlNode added =
        categories.node().selectSingleNode("//category[@name = 'Night Shifts']").node();
    ASSERT_TRUE(added);
    EXPECT_EQ(
        added.attributes(),
        (xml::XmlAttributes{{"name", "Night Shifts"}, {"id", "night shifts"}, {"custom", "1"}}));
    EXPECT_FALSE(added.firstChild());
    EXPECT_FALSE(categories.node().selectSingleNode("//site[@name = 'Unlisted']"));

    xml::XmlDocument shown;
    ASSERT_TRUE(shown.loadFile((root.path() / "Web/results/results.xml").string()));
    EXPECT_EQ(shown.node().selectSingleNode("//result").node().attribute("href"),
              "https://a.example/1");
    EXPECT_NE(root.read("Web/results/results.html").find("Job A"), std::string::npos);
    EXPECT_EQ(listener->Events(), (std::vector<std::string>{"config changed"}));
}

TEST_F(DocCommandsTest, AKnownStringInAnotherCaseIsSelectedNotAddedTwice) {
    Open(WriteKxd(Kxd("", R"(<searchInfo postDate="0" queryString="NURSE"/>)")));
    xml::XmlDocument config;
    ASSERT_TRUE(config.loadFile(ConfigFile()));
    std::vector<std::string> strings;
    for (const xml::XmlNode& entry : config.node().selectNodes("//searchString").nodes()) {
        strings.push_back(entry.attribute("value") + ":" + entry.attribute("selected"));
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"welder:0", "NURSE:1"}));
}

TEST_F(DocCommandsTest, ADamagedDocumentIsReportedAndChangesNothing) {
    struct Case {
        const char* name;
        std::string text; // none: no file at all
        const char* reason;
    };
    const Case cases[] = {
        {"missing", "", "there is no such file"},
        {"not XML", "<kxSearchResults><searchInfo queryString=\"x\">", "damaged"},
        {"empty file", " ", "damaged"},
        {"another root", "<results><searchInfo/></results>", "not a Kestrix results document"},
        {"no searchInfo", "<kxSearchResults><categories/></kxSearchResults>",
         "not a Kestrix results document"},
    };
    const std::string configBefore = root.read("Config/kestrix.config.xml");
    const std::string categoriesBefore = root.read("Config/kestrix.categories.xml");
    for (const Case& c : cases) {
        const std::string path =
            c.text.empty() ? (root.path() / "Results/none.kxd").string() : WriteKxd(c.text);
        const size_t before = host.Errors().size();
        Open(path);
        const std::vector<std::string> errors = host.Errors();
        ASSERT_EQ(errors.size(), before + 1) << c.name;
        EXPECT_NE(errors.back().find("Cannot open \"" + path + "\""), std::string::npos)
            << errors.back();
        EXPECT_NE(errors.back().find(c.reason), std::string::npos) << errors.back();
        EXPECT_EQ(root.read("Config/kestrix.config.xml"), configBefore) << c.name;
        EXPECT_EQ(root.read("Config/kestrix.categories.xml"), categoriesBefore) << c.name;
        EXPECT_FALSE(fs::exists(root.path() / "Web/results/results.xml")) << c.name;
    }
    EXPECT_TRUE(listener->Events().empty());
    EXPECT_TRUE(host.Recent().empty());
}

// A document is outside data: the paths and extra attributes it carries are not taken,
// and its names select entries by comparison, whatever quotes or XPath they hold.
TEST_F(DocCommandsTest, ADocumentNamingFilesOutsideTheSitesFolderWritesNoneOfThem) {
    const std::string path = WriteKxd(
        Kxd(R"(<category name="Jobs" file="../x" id="../x"><site name="Alpha" file="../x" )"
            R"(url="../../x" selected="1"/><site name="x' or '1'='1" file="../../x"/></category>)"
            R"(<category name="../x"><site name="Gamma" file="../x"/></category>)"
            R"(<category name="Jobs']/site | //*[@name='"><site name="Gamma"/></category>)"));
    const std::vector<std::string> filesBefore = Files();
    Open(path);
    EXPECT_TRUE(host.Errors().empty());

    std::vector<std::string> made;
    for (const std::string& file : Files()) {
        // The lock files beside the settings files are the writers' own, not written from
        // the document.
        const bool lockFile = file.size() > 5 && file.ends_with(".lock");
        if (!lockFile &&
            std::find(filesBefore.begin(), filesBefore.end(), file) == filesBefore.end()) {
            made.push_back(file);
        }
    }
    EXPECT_EQ(made,
              (std::vector<std::string>{"Web/results/results.html", "Web/results/results.xml"}));
    EXPECT_FALSE(fs::exists(root.path() / "x"));
    EXPECT_FALSE(fs::exists(root.path() / "Config/x"));

    EXPECT_EQ(Selected(CategoriesFile()), (std::vector<std::string>{"Jobs/Alpha"}));
    xml::XmlDocument categories;
    ASSERT_TRUE(categories.loadFile(CategoriesFile()));
    const xml::XmlNode alpha =
        categories.node().selectSingleNode("//category[@id = 'jobs']/site[@name = 'Alpha']").node();
    EXPECT_EQ(alpha.attribute("file"), "");
    EXPECT_EQ(alpha.attribute("url"), "alpha");
    // The two new categories carry their names and nothing of the document's attributes.
    std::vector<std::string> custom;
    for (const xml::XmlNode& category :
         categories.node().selectNodes("//category[@custom = '1']").nodes()) {
        custom.push_back(category.attribute("name") + "|" + category.attribute("id") + "|" +
                         category.attribute("file"));
        EXPECT_FALSE(category.firstChild());
    }
    EXPECT_EQ(custom, (std::vector<std::string>{"../x|../x|", "Jobs']/site | //*[@name='|"
                                                              "jobs']/site | //*[@name='|"}));
}

TEST_F(DocCommandsTest, AConfigurationThatCannotBeSavedLeavesBothFilesAsTheyWere) {
    // The configuration file is a link into a folder nothing can be written in, so its
    // save fails after the categories file was saved.
    const fs::path locked = root.mkdir("locked");
    fs::rename(root.path() / "Config/kestrix.config.xml", locked / "kestrix.config.xml");
    fs::create_symlink(locked / "kestrix.config.xml", root.path() / "Config/kestrix.config.xml");
    const std::string configBefore = root.read("Config/kestrix.config.xml");
    const std::string path = WriteKxd(Kxd(kCategories));
    ReadOnlyFolder readOnly(locked);
    if (!readOnly.active()) {
        GTEST_SKIP() << "no folder can be made read-only here";
    }
    Open(path);
    const std::vector<std::string> errors = host.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Cannot open \"" + path + "\": cannot "), std::string::npos)
        << errors[0];
    EXPECT_EQ(root.read("Config/kestrix.config.xml"), configBefore);
    EXPECT_EQ(Selected(CategoriesFile()),
              (std::vector<std::string>{"Jobs/Gamma", "More Jobs/Alpha"}));
    EXPECT_FALSE(fs::exists(root.path() / "Web/results/results.xml"));
}

TEST_F(DocCommandsTest, OpenAndSaveAsAskInTheResultsFolder) {
    doc->OnCommand(CKestrixDoc::kCmdOpen);
    root.write("Web/results/results.xml", Kxd(kCategories));
    doc->OnCommand(CKestrixDoc::kCmdSaveAs);
    ASSERT_EQ(host.dialogs.size(), 2u);
    for (const CKestrixDocHost::FileDialog& dialog : host.dialogs) {
        EXPECT_EQ(dialog.defaultExtension, "kxd");
        EXPECT_EQ(dialog.initialName, "searchResults");
        EXPECT_EQ(dialog.filter, "Kestrix Document Files (*.kxd)|*.kxd||");
        EXPECT_EQ(dialog.initialFolder, (root.path() / "Results/").string());
        EXPECT_TRUE(dialog.overwritePrompt);
        EXPECT_TRUE(dialog.hideReadOnly);
    }
    EXPECT_FALSE(host.dialogs[0].save);
    EXPECT_TRUE(host.dialogs[1].save);
    EXPECT_TRUE(fs::is_directory(root.path() / "Results"));
    // Cancelled: nothing written, nothing reported; the status icon back to automatic.
    EXPECT_TRUE(host.Errors().empty());
    EXPECT_EQ(host.icons, (std::vector<std::string>{"Save file|180", "|0"}));
    EXPECT_TRUE(listener->Events().empty());
}

TEST_F(DocCommandsTest, SaveAsWritesTheFormatItsExtensionNames) {
    struct Case {
        const char* chosen;
        const char* written; // empty: nothing
        const char* error;   // empty: none
    };
    const Case cases[] = {
        {"a.kxd", "a.kxd", ""},
        {"b.KXD", "b.KXD", ""},
        {"c", "c.kxd", ""},
        {"d.html", "d.html", ""},
        {"e.htm", "e.htm", ""},
        {"f.txt", "", "Cannot save \"{}f.txt\": only .kxd documents and .html pages"},
        {"g.xml", "", "Cannot save \"{}g.xml\": only .kxd documents and .html pages"},
    };
    root.write("Web/results/results.xml",
               Kxd(R"(<category name="Jobs" catid="Jobs"><site name="Alpha" processed="1" )"
                   R"(id="3" home="h" root="r" failed="0" canceled="1"><result text="Job A" )"
                   R"(href="https://a.example/1"/></site></category>)"));
    const fs::path folder = root.mkdir("out");
    for (const Case& c : cases) {
        const size_t before = host.Errors().size();
        host.answer = (folder / c.chosen).string();
        ASSERT_TRUE(doc->OnCommand(CKestrixDoc::kCmdSaveAs));
        const std::vector<std::string> errors = host.Errors();
        if (*c.error != '\0') {
            std::string error = c.error;
            error.replace(error.find("{}"), 2, folder.string() + "/");
            ASSERT_EQ(errors.size(), before + 1) << c.chosen;
            EXPECT_EQ(errors.back().find(error), 0u) << errors.back();
        } else {
            EXPECT_EQ(errors.size(), before) << c.chosen << ": " << errors.back();
        }
        if (*c.written == '\0') {
            EXPECT_FALSE(fs::exists(folder / c.chosen)) << c.chosen;
            continue;
        }
        const std::string text = root.read("out/" + std::string(c.written));
        if (std::string(c.written).find(".ht") != std::string::npos) {
            EXPECT_NE(text.find("Job A"), std::string::npos) << c.chosen;
            continue;
        }
        xml::XmlDocument saved;
        ASSERT_TRUE(saved.loadText(text)) << c.chosen;
        EXPECT_EQ(saved.node().selectSingleNode("//site").node().attributes(),
                  (xml::XmlAttributes{{"name", "Alpha"}}));
        EXPECT_EQ(saved.node().selectSingleNode("//category").node().attributes(),
                  (xml::XmlAttributes{{"name", "Jobs"}}));
        EXPECT_EQ(saved.node().selectSingleNode("//result").node().attribute("href"),
                  "https://a.example/1");
    }
    // Only the documents join the recent-file list: a page cannot be opened again.
    EXPECT_EQ(host.Recent(),
              (std::vector<std::string>{(folder / "a.kxd").string(), (folder / "b.KXD").string(),
                                        (folder / "c.kxd").string()}));
}

TEST_F(DocCommandsTest, ASaveThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    struct Case {
        const char* name;
        const char* results; // the last search's results.xml; empty: none
        const char* reason;
    };
    const Case cases[] = {
        {"kxd", "<kxSearchResults><searchInfo/></kxSearchResults>",
         ": cannot create a file beside"},
        {"html", "<kxSearchResults><searchInfo/></kxSearchResults>", ": cannot write"},
    };
    const fs::path folder = root.mkdir("readonly");
    for (const Case& c : cases) {
        root.write("Web/results/results.xml", c.results);
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.active()) {
            GTEST_SKIP() << "no folder can be made read-only here";
        }
        const std::string path = (folder / (std::string("saved.") + c.name)).string();
        host.answer = path;
        const size_t before = host.Errors().size();
        doc->OnCommand(CKestrixDoc::kCmdSaveAs);
        const std::vector<std::string> errors = host.Errors();
        ASSERT_EQ(errors.size(), before + 1) << c.name;
        EXPECT_EQ(errors.back().find("Cannot save \"" + path + "\"" + c.reason), 0u)
            << errors.back();
        EXPECT_TRUE(fs::is_empty(folder)) << c.name;
    }
    // Without results to save, that is told too.
    fs::remove(root.path() / "Web/results/results.xml");
    host.answer = (folder / "none.kxd").string();
    doc->OnCommand(CKestrixDoc::kCmdSaveAs);
    EXPECT_NE(host.Errors().back().find("there are no search results to save"), std::string::npos);
    EXPECT_TRUE(host.Recent().empty());
}

TEST_F(DocCommandsTest, CommandsOfTheDocumentWaitForTheSearchToEnd) {
    const unsigned notSearching[] = {
        CKestrixDoc::kCmdNewSearch, CKestrixDoc::kCmdOpen,         CKestrixDoc::kCmdBack,
        CKestrixDoc::kCmdForward,   CKestrixDoc::kCmdRefresh,      CKestrixDoc::kCmdHome,
        CKestrixDoc::kCmdPrint,     CKestrixDoc::kCmdPrintPreview, CKestrixDoc::kCmdNewCategory};
    for (const bool searching : {false, true}) {
        host.resultsIdle = !searching;
        EXPECT_EQ(doc->OnUpdateNotSearching(), !searching);
        for (const unsigned id : notSearching) {
            EXPECT_EQ(doc->IsCommandEnabled(id), !searching) << id;
        }
        EXPECT_TRUE(doc->IsCommandEnabled(CKestrixDoc::kCmdSave));
    }
    // While a search runs, New search, Open and Save As do nothing; Save never does anything.
    const std::string configBefore = root.read("Config/kestrix.config.xml");
    host.answer = WriteKxd(Kxd(kCategories));
    for (const unsigned id : {CKestrixDoc::kCmdNewSearch, CKestrixDoc::kCmdOpen,
                              CKestrixDoc::kCmdSaveAs, CKestrixDoc::kCmdSave}) {
        EXPECT_TRUE(doc->OnCommand(id)) << id;
    }
    host.resultsIdle = true;
    EXPECT_TRUE(doc->OnCommand(CKestrixDoc::kCmdSave));
    EXPECT_EQ(root.read("Config/kestrix.config.xml"), configBefore);
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_TRUE(listener->Events().empty());
}

TEST_F(DocCommandsTest, TheHomePageIsWrittenFromBothFilesAndAnnounced) {
    doc->SetHomePageBuilt(false);
    const std::string configBefore = root.read("Config/kestrix.config.xml");
    const std::string categoriesBefore = root.read("Config/kestrix.categories.xml");
    doc->BuildHomePage();
    const std::string page = root.read("Web/results/default.html");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("charset=UTF-16"), std::string::npos);
    // Text-mode line ends, and the categories that the stylesheet found in the configuration.
    EXPECT_NE(page.find("\r\n"), std::string::npos);
    for (std::size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1)) {
        ASSERT_EQ(page[at - 1], '\r');
    }
    EXPECT_NE(page.find("More Jobs"), std::string::npos);
    EXPECT_EQ(listener->Events(),
              (std::vector<std::string>{"home page " +
                                        (root.path() / "Web/results/default.html").string()}));
    EXPECT_TRUE(doc->IsHomePageBuilt());
    EXPECT_EQ(root.read("Config/kestrix.config.xml"), configBefore);
    EXPECT_EQ(root.read("Config/kestrix.categories.xml"), categoriesBefore);
}

TEST_F(DocCommandsTest, TheHomePageTimerBuildsThePageOnTheApplicationPool) {
    CThreadPoolHolder pool;
    pool.Create(1);
    host.pool = pool.GetPool();
    doc->SetHomePageBuilt(false);
    doc->Initialize();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!doc->IsHomePageBuilt() && std::chrono::steady_clock::now() < end) {
        win::DispatchMessagesFor(10);
    }
    EXPECT_TRUE(doc->IsHomePageBuilt());
    EXPECT_TRUE(fs::exists(root.path() / "Web/results/default.html"));
    doc->OnCloseDocument();
    pool.Destroy();
    host.pool = nullptr;
}

TEST_F(DocCommandsTest, ADocumentGivenBeforeTheHomePageIsOpenedAfterIt) {
    struct Case {
        const char* name;
        bool stylesheet;
        bool unpacked;
        std::vector<std::string> events;
    };
    const std::string page = (root.path() / "Web/results/default.html").string();
    const Case cases[] = {
        {"written", true, false, {"config changed"}},
        {"unpacked now", true, true, {"config changed", "config changed"}},
        {"no stylesheet", false, false, {"config changed"}},
    };
    const fs::path stylesheet = root.path() / "Web/templates/default.xsl";
    const std::string kept = root.read("Web/templates/default.xsl");
    for (const Case& c : cases) {
        root.write("Config/kestrix.config.xml", kTestConfig);
        fs::remove(page);
        if (!c.stylesheet) {
            fs::remove(stylesheet);
        }
        host.unpack = c.unpacked;
        doc->SetHomePageBuilt(false);
        listener.reset();
        listener = std::make_unique<TAttachedListener<CommandsListener>>();
        const std::string path = WriteKxd(Kxd(kCategories));
        EXPECT_TRUE(doc->OnOpenDocument(path)) << c.name;
        EXPECT_EQ(doc->GetPendingDocumentPath(), path);
        EXPECT_FALSE(fs::exists(root.path() / "Web/results/results.xml")) << c.name;
        doc->BuildHomePage();
        // No home page announced: the view goes straight to the results.
        EXPECT_EQ(listener->Events(), c.events) << c.name;
        EXPECT_EQ(fs::exists(page), c.stylesheet) << c.name;
        EXPECT_TRUE(doc->IsHomePageBuilt()) << c.name;
        EXPECT_TRUE(doc->GetPendingDocumentPath().empty()) << c.name;
        EXPECT_TRUE(fs::exists(root.path() / "Web/results/results.xml")) << c.name;
        EXPECT_EQ(Selected(ConfigFile()).back(), "searchString:Nurse Practitioner") << c.name;
        fs::remove(root.path() / "Web/results/results.xml");
        root.write("Web/templates/default.xsl", kept);
    }
}

TEST_F(DocCommandsTest, ADamagedDocumentGivenBeforeTheHomePageIsReportedAfterIt) {
    doc->SetHomePageBuilt(false);
    const std::string path = WriteKxd("<kxSearchResults>");
    EXPECT_TRUE(doc->OpenDocument(path));
    EXPECT_TRUE(host.Errors().empty());
    doc->BuildHomePage();
    ASSERT_EQ(host.Errors().size(), 1u);
    EXPECT_EQ(host.Errors()[0].find("Cannot open \"" + path + "\": the document is damaged"), 0u);
    // Waiting for the home page is no opening: only a document that opens is listed.
    EXPECT_TRUE(host.Recent().empty());
    doc->SetHomePageBuilt(false);
    const std::string good = WriteKxd(Kxd(kCategories), "good.kxd");
    EXPECT_TRUE(doc->OpenDocument(good));
    EXPECT_TRUE(host.Recent().empty());
    doc->BuildHomePage();
    EXPECT_EQ(host.Recent(), (std::vector<std::string>{good}));
}

TEST_F(DocCommandsTest, HistoryWritersOnOtherThreadsAndAnOpenLoseNothing) {
    const std::string path = WriteKxd(Kxd(kCategories));
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < 15; ++i) {
                CSearchHistory::SaveSearch(ConfigFile(),
                                           "t" + std::to_string(t) + "-" + std::to_string(i), 0);
            }
        });
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(doc->OnOpenDocument(path));
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    xml::XmlDocument config;
    ASSERT_TRUE(config.loadFile(ConfigFile()));
    // 45 saved strings, the two the file had and the document's.
    EXPECT_EQ(config.node().selectNodes("//searchString").nodes().size(), 48u);
    EXPECT_TRUE(config.node().selectSingleNode("//searchString[@value = 'Nurse Practitioner']"));
    EXPECT_TRUE(config.node().selectSingleNode("/config/searchInfo"));
}

} // namespace
} // namespace kestrix::test
