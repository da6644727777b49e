#include "core/search/CSearchContext.h"

#include "core/engine/CCloneFileWriter.h"
#include "core/site/CSiteDocument.h"
#include "core/site/CSiteIndex.h"
#include "core/site/CSiteWebsite.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

class SearchContextTest : public ::testing::Test {
protected:
    SearchContextTest()
        : search(7, (dir.path() / "kestrix.categories.xml").string(),
                 (dir.path() / "Sites").string() + "/") {}

    void WriteCategories(const std::string& sites) {
        dir.write("kestrix.categories.xml", "<config><categories><category name=\"A\">" + sites +
                                                "</category><category name=\"B\"><group>" +
                                                R"(<site url="deep" selected="1"/>)" +
                                                "</group></category></categories></config>");
    }

    TempDir dir;
    CSearchContext search;
};

TEST_F(SearchContextTest, SelectionFollowsTheCategoriesFile) {
    WriteCategories(R"(<site name="a" url="ticked" selected="1"/>)"
                    R"(<site name="b" url="unticked" selected="0"/>)"
                    R"(<site name="c" url="noflag"/>)"
                    R"(<site name="d" url="excluded" selected="1" exclude="1"/>)"
                    R"(<site name="e" url="excludedTwo" selected="1" exclude="2"/>)"
                    R"(<site name="f" url="excludedZero" selected="1" exclude="0"/>)"
                    R"(<site name="g" url="excludedText" selected="1" exclude="no"/>)"
                    R"(<site name="h" url="quoted'&quot;" selected="1"/>)"
                    R"(<site name="i" selected="1"/>)"
                    R"(<site name="j" url="" selected="1"/>)");
    struct Case {
        const char* link;
        bool selected;
    };
    for (const Case& c :
         {Case{"ticked", true}, Case{"unticked", false}, Case{"noflag", false},
          Case{"excluded", false}, Case{"excludedTwo", false}, Case{"excludedZero", true},
          Case{"excludedText", true}, Case{"quoted'\"", true}, Case{"deep", true}, Case{"", false},
          Case{"TICKED", false}, Case{"absent", false}}) {
        EXPECT_EQ(search.IsSiteSelected(c.link), c.selected) << "link: " << c.link;
    }
}

TEST_F(SearchContextTest, TheFileIsReadOnceUntilReleased) {
    WriteCategories(R"(<site url="one" selected="1"/>)");
    EXPECT_TRUE(search.IsSiteSelected("one"));
    WriteCategories(R"(<site url="two" selected="1"/>)");
    EXPECT_TRUE(search.IsSiteSelected("one"));
    EXPECT_FALSE(search.IsSiteSelected("two"));
    search.ReleaseCategories();
    EXPECT_FALSE(search.IsSiteSelected("one"));
    EXPECT_TRUE(search.IsSiteSelected("two"));
}

TEST_F(SearchContextTest, WithoutACategoriesFileNothingIsSelected) {
    EXPECT_FALSE(search.IsSiteSelected("one"));
    dir.write("kestrix.categories.xml", "<config><site url=\"one\" selected=\"1\"");
    search.ReleaseCategories();
    EXPECT_FALSE(search.IsSiteSelected("one"));
}

TEST_F(SearchContextTest, CloneFilesAreThoseInTheCloneFolder) {
    const std::string sites = search.GetSitesFolder();
    struct Case {
        std::string path;
        bool clone;
    };
    for (const Case& c :
         {Case{sites + "SearchWork/config000.xml", true},
          Case{sites + "searchwork/config001.xml", true}, Case{sites + "SearchWork/", false},
          Case{sites + "SearchWork", false}, Case{sites + "mine.xml", false},
          Case{sites + "SearchWorkshop/config000.xml", false},
          Case{sites + "sub/SearchWork.xml", false},
          Case{sites + "sub/SearchWork/config000.xml", false},
          Case{"/elsewhere/SearchWork/config000.xml", false}, Case{"", false}}) {
        EXPECT_EQ(search.IsCloneFile(c.path), c.clone) << c.path;
    }
}

// The controller tells the files the clone writer wrote, however the sites folder is
// spelt: as the configuration gives it (trailing '/') or without.
TEST_F(SearchContextTest, FilesOfTheCloneWriterAreCloneFiles) {
    xml::XmlDocument site;
    ASSERT_TRUE(site.loadText(R"(<kestrixweb><website link="l"/></kestrixweb>)"));
    const CSiteWebsite website(site.root().firstChild());
    for (const std::string& sites :
         {(dir.path() / "Sites").string() + "/", (dir.path() / "Sites").string()}) {
        const CSearchContext context(1, "", sites);
        const std::string clone = CCloneFileWriter(sites).WriteCloneFile(website);
        ASSERT_FALSE(clone.empty()) << sites;
        EXPECT_TRUE(context.IsCloneFile(clone)) << sites << " wrote " << clone;
    }
}

TEST_F(SearchContextTest, StopWakesAWaiterAndEachClaimIsWonOnce) {
    EXPECT_FALSE(search.WaitForStop(10ms));
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        search.Stop();
    });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(search.WaitForStop(20s));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    stopper.join();
    EXPECT_TRUE(search.IsStopped());

    EXPECT_FALSE(search.HasEnded());
    EXPECT_TRUE(search.ClaimEnd());
    EXPECT_FALSE(search.ClaimEnd());
    EXPECT_TRUE(search.HasEnded());
    EXPECT_TRUE(search.ClaimDone());
    EXPECT_FALSE(search.ClaimDone());
    EXPECT_EQ(search.GetGeneration(), 7u);
}

TEST_F(SearchContextTest, OneIndexOfTheDatabaseServesTheWholeSearch) {
    const auto load = [](const char* text) {
        xml::XmlDocument document;
        EXPECT_TRUE(document.loadText(text));
        return CSiteDocument(document);
    };
    const CSiteDocument database = load(
        R"(<kestrixweb><website link="a" friendlyname="A"><map link="t"/></website></kestrixweb>)");
    const auto first = search.GetDatabaseIndex(database);
    ASSERT_TRUE(first);
    EXPECT_EQ(search.GetDatabaseIndex(database), first);
    EXPECT_EQ(first->MappingTo("t").size(), 1u);
    // Another database (fed in while the search runs) is indexed afresh.
    const CSiteDocument other = load("<kestrixweb/>");
    const auto second = search.GetDatabaseIndex(other);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->MappingTo("t").empty());
}

} // namespace
} // namespace kestrix::test
