#include "core/engine/CRequestBuilder.h"

#include "EngineTestSupport.h"
#include "core/engine/CCloneFileWriter.h"
#include "core/http/UrlTools.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// One website with one url, given its attributes and inner elements.
std::string SiteWithUrl(const std::string& urlAttributes, const std::string& inner) {
    return "<kestrixweb><website link=\"http://site.example/\" friendlyname=\"Site\">"
           "<url " +
           urlAttributes + ">" + inner + "</url></website></kestrixweb>";
}

const char* const kKeywordParameters = R"(
    <aliases><alias name="__keyword"><replace what=" " with="+"/></alias></aliases>
    <parameters>
      <param name="a" value="1"/>
      <param name="b" alias="__keyword"/>
    </parameters>)";

struct BuildFixture {
    explicit BuildFixture(std::string keyword = "nurse manager", LONG type = 0)
        : criteria(std::move(keyword), type)
        , engine(host) {
        engine.State().SetCriteria(&criteria);
        engine.State().websiteLink = "http://site.example/";
    }
    CSiteUrl FirstUrl(const std::string& text) {
        sites = std::make_unique<CSiteDocument>(LoadSites(text));
        return sites->Websites().front().Urls().front();
    }
    CRequestBuilder& Builder() { return engine.Builder(); }

    FakeSearchInfo criteria;
    RecordingHost host;
    CSiteEngine engine;
    std::unique_ptr<CSiteDocument> sites;
};

TEST(BuildUrlInfo, GetPostAndSeparators) {
    struct Case {
        const char* name;
        const char* urlAttributes;
        const char* inner;
        const char* url;
        const char* postData;
        const char* query;
        int method;
    };
    const Case cases[] = {
        {"GET", R"(link="http://site.example/search" method="GET")", kKeywordParameters,
         "http://site.example/search?a=1&b=nurse+manager", "", "?a=1&b=nurse+manager", kMethodGet},
        {"POST", R"(link="http://site.example/search" method="POST")", kKeywordParameters,
         "http://site.example/search", "a=1&b=nurse+manager", "a=1&b=nurse+manager", kMethodPost},
        {"lower-case get", R"(link="http://site.example/s" method="get")",
         R"(<parameters><param name="a" value="1"/></parameters>)", "http://site.example/s?a=1", "",
         "?a=1", kMethodGet},
        {"link with a question mark", R"(link="http://site.example/s?x=0" method="GET")",
         R"(<parameters><param name="a" value="1"/></parameters>)", "http://site.example/s?x=0?a=1",
         "", "?a=1", kMethodGet},
        {"own separator and equal sign", R"(link="http://site.example/s" method="GET")",
         R"(<parameters><param name="a" value="1" separator="/" equalsign="_"/>
                        <param name="b" value="2" equalsign="/"/></parameters>)",
         "http://site.example/s/a_1&b/2", "", "/a_1&b/2", kMethodGet},
        {"bare value through a replacement", R"(link="http://site.example/jobs" method="GET")",
         R"(<parameters><param name="_dummy" separator="_" value="/nurse">
              <replace what="__dummy=" with=""/></param></parameters>)",
         "http://site.example/jobs/nurse", "", "/nurse", kMethodGet},
        {"PATCH sends nothing", R"(link="http://site.example/s" method="PATCH")",
         R"(<parameters><param name="a" value="1"/></parameters>)", "http://site.example/s", "a=1",
         "a=1", kMethodNone},
        {"put", R"(link="http://site.example/s" method="put")", "", "http://site.example/s", "", "",
         kMethodPut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildFixture f;
        const CSiteUrl url = f.FirstUrl(SiteWithUrl(c.urlAttributes, c.inner));
        _tagUrlInfo info;
        ASSERT_TRUE(f.Builder().BuildUrlInfo(url, info));
        EXPECT_EQ(info.url, c.url);
        EXPECT_EQ(info.postData, c.postData);
        EXPECT_EQ(info.query, c.query);
        EXPECT_EQ(info.method, c.method);
        EXPECT_EQ(info.rootUrl, "http://site.example/");
        EXPECT_EQ(info.homeLink, "http://site.example/");
        EXPECT_EQ(info.websiteLink, "http://site.example/");
        EXPECT_EQ(info.siteName, "Site");
        EXPECT_EQ(info.readStatus, kReadFailed);
    }
}

// A request's root is made before the fetch from its address and again by the reader
// from the final address; a page without a redirect must get the same root both ways.
TEST(BuildUrlInfo, RootMatchesTheReadersRootOfTheSameAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://site.example/jobs/list.asp?q=nurse", "http://site.example/"},
        {"https://jobs.example.org:8443/a.b/c", "https://jobs.example.org:8443/"},
        {"http://127.0.0.1:5000/search", "http://127.0.0.1:5000/"},
        {"http://site.example?q=nurse", "http://site.example/"},
        {"http://site.example:8080#top", "http://site.example:8080/"},
        {"http://a/b", "http://a/"},
        {"HTTPS://Site.Example/Jobs", "HTTPS://Site.Example/"},
    };
    for (const auto& [url, root] : cases) {
        SCOPED_TRACE(url);
        BuildFixture f;
        const CSiteUrl siteUrl =
            f.FirstUrl(SiteWithUrl(std::string("link=\"") + url + "\" method=\"GET\"", ""));
        _tagUrlInfo info;
        ASSERT_TRUE(f.Builder().BuildUrlInfo(siteUrl, info));
        EXPECT_EQ(info.rootUrl, root);
        EXPECT_EQ(GetRootUrl(info.url), root);
    }
}

TEST(BuildUrlInfo, UrlWithoutLinkGivesNoRequest) {
    BuildFixture f;
    const CSiteUrl url = f.FirstUrl(SiteWithUrl(R"(method="GET")", kKeywordParameters));
    _tagUrlInfo info;
    EXPECT_FALSE(f.Builder().BuildUrlInfo(url, info));
}

TEST(ApplyReplaces, BreakAliasValuesAndCycles) {
    struct Case {
        const char* name;
        const char* alias;
        const char* value;
    };
    const Case cases[] = {
        {"break after a change", R"(<alias name="__keyword">
            <replace what=" " with="+" break="1"/><replace what="+" with="%2B"/></alias>)",
         "nurse+manager"},
        {"without break", R"(<alias name="__keyword">
            <replace what=" " with="+"/><replace what="+" with="%2B"/></alias>)",
         "nurse%2Bmanager"},
        {"break only once something changed", R"(<alias name="__keyword">
            <replace what="#" with="x" break="1"/><replace what=" " with="_"/></alias>)",
         "nurse_manager"},
        {"with taken from another alias", R"(<alias name="__keyword">
            <replace what="manager" with="ignored" alias="__searchtype"/></alias>)",
         "nurse and"},
        // A replacement that asks for the alias it belongs to gets the raw value.
        {"an alias of its own", R"(<alias name="__keyword">
            <replace what="nurse" with="x" alias="__keyword"/></alias>)",
         "nurse manager manager"},
        {"no such alias element", "", "nurse manager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildFixture f;
        const CSiteUrl url =
            f.FirstUrl(SiteWithUrl(R"(link="http://site.example/s" method="GET")",
                                   std::string("<aliases>") + c.alias + "</aliases>"));
        std::string value;
        EXPECT_TRUE(f.Builder().ResolveAlias(url, "__keyword", value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(BuildUrlInfo, PagingCountsUpToLoopEndThenSendsTheBareValue) {
    BuildFixture f;
    const CSiteUrl url = f.FirstUrl(SiteWithUrl(
        R"(link="http://site.example/s" method="GET")",
        R"(<parameters><param name="page" value="p" paging="1" loopstart="1" loopstep="0"
                              loopend="4"/></parameters>)"));
    std::vector<std::string> urls;
    _tagUrlInfo previous;
    for (int request = 0; request < 6; ++request) {
        _tagUrlInfo info;
        info.paging = previous.paging;
        info.pageCounter = previous.pageCounter;
        ASSERT_TRUE(f.Builder().BuildUrlInfo(url, info));
        urls.push_back(info.url);
        if (info.paging == 0) {
            break;
        }
        previous = info;
    }
    EXPECT_THAT(urls, ElementsAre("http://site.example/s?page=p1", "http://site.example/s?page=p2",
                                  "http://site.example/s?page=p3", "http://site.example/s?page=p"));
}

TEST(SplitKeywordRequests, OneRequestPerWordForAnyWordSearches) {
    struct Case {
        const char* name;
        const char* keyword;
        LONG type;
        const char* extraAlias;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"any word",
         "nurse manager",
         1,
         "",
         {"http://site.example/search?a=1&b=nurse+manager",
          "http://site.example/search?a=1&b=nurse", "http://site.example/search?a=1&b=manager"}},
        {"all words", "nurse manager", 0, "", {"http://site.example/search?a=1&b=nurse+manager"}},
        {"search type alias keeps one request",
         "nurse manager",
         1,
         R"(<alias name="__searchtype"/>)",
         {"http://site.example/search?a=1&b=nurse+manager"}},
        {"one word", "nurse", 1, "", {"http://site.example/search?a=1&b=nurse"}},
        {"plus signs and blanks",
         "+nurse   manager ",
         1,
         "",
         {"http://site.example/search?a=1&b=+nurse+++manager+",
          "http://site.example/search?a=1&b=nurse", "http://site.example/search?a=1&b=manager"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildFixture f(c.keyword, c.type);
        std::string inner = kKeywordParameters;
        inner.insert(inner.find("</aliases>"), c.extraAlias);
        const CSiteUrl url =
            f.FirstUrl(SiteWithUrl(R"(link="http://site.example/search" method="GET")", inner));
        auto info = std::make_unique<_tagUrlInfo>();
        ASSERT_TRUE(f.Builder().BuildUrlInfo(url, *info));
        CEngineState& state = f.engine.State();
        state.Enqueue(std::move(info));
        f.Builder().SplitKeywordRequests(url, *state.Head());
        std::vector<std::string> urls;
        for (std::size_t i = 0; i < state.QueueSize(); ++i) {
            urls.push_back(state.QueuedAt(i).url);
        }
        EXPECT_EQ(urls, c.urls);
    }
}

TEST(SplitKeywordRequests, PostBodiesAreSplitToo) {
    BuildFixture f("nurse manager", 1);
    const CSiteUrl url = f.FirstUrl(
        SiteWithUrl(R"(link="http://site.example/search" method="POST")", kKeywordParameters));
    auto info = std::make_unique<_tagUrlInfo>();
    ASSERT_TRUE(f.Builder().BuildUrlInfo(url, *info));
    CEngineState& state = f.engine.State();
    state.Enqueue(std::move(info));
    f.Builder().SplitKeywordRequests(url, *state.Head());
    ASSERT_EQ(state.QueueSize(), 3u);
    EXPECT_EQ(state.QueuedAt(1).postData, "a=1&b=nurse");
    EXPECT_EQ(state.QueuedAt(2).postData, "a=1&b=manager");
    EXPECT_EQ(state.QueuedAt(2).url, "http://site.example/search");
}

const char* const kMappedDatabase = R"(<kestrixweb>
  <website link="http://target.example/" friendlyname="Target">
    <url link="http://target.example/s" method="GET"/>
  </website>
  <website link="http://a.example/" friendlyname="A"><map link="http://target.example/"/></website>
  <website link="http://b.example/" friendlyname="B"><map link="http://a.example/"/></website>
  <website link="http://c.example/" friendlyname="C"><map link="http://target.example/"/></website>
  <holder>
    <website link="http://x.example/" friendlyname="X"><map link="http://y.example/"/></website>
  </holder>
  <website link="http://y.example/" friendlyname="Y"><map link="http://x.example/"/>
    <map link="http://target.example/"/></website>
</kestrixweb>)";

TEST(CollectMappedSiteNames, SelectedSitesMappingDirectlyOrThroughOthers) {
    BuildFixture f;
    f.host.selected = {"http://a.example/", "http://b.example/", "http://x.example/",
                       "http://y.example/"};
    const CSiteDocument database = LoadSites(kMappedDatabase);
    _tagUrlInfo info;
    f.Builder().CollectMappedSiteNames(database, "http://target.example/", info);
    // C is not selected; X and Y map to each other, and the walk ends.
    EXPECT_THAT(info.mapSiteNames, ElementsAre("A", "B", "Y", "X"));
}

TEST(BuildUrlInfo, MappedNamesComeFromTheSiteDatabase) {
    BuildFixture f;
    f.host.selected = {"http://a.example/"};
    f.engine.State().siteDatabase = std::make_shared<CSiteDocument>(LoadSites(kMappedDatabase));
    const CSiteUrl url = f.FirstUrl(R"(<kestrixweb>
        <website link="http://target.example/" friendlyname="Target">
          <url link="http://target.example/s" method="GET"/></website></kestrixweb>)");
    _tagUrlInfo info;
    ASSERT_TRUE(f.Builder().BuildUrlInfo(url, info));
    EXPECT_THAT(info.mapSiteNames, ElementsAre("A"));

    // For the site file of maps the url's own document holds them.
    f.engine.State().siteFilePath = "/sites/searchconfig.xml";
    _tagUrlInfo own;
    ASSERT_TRUE(f.Builder().BuildUrlInfo(url, own));
    EXPECT_TRUE(own.mapSiteNames.empty());
}

const char* const kStatesSite = R"(<kestrixweb>
  <website link="http://site.example/" friendlyname="Site">
    <url link="http://site.example/search" method="GET">
      <aliases>
        <alias name="__state" newurl="1" delimiter="|">
          <replace what="California" with="CA"/>
          <replace what="Texas" with="TX"/>
          <replace what="West Virginia" with="WV"/>
          <replace what="Virginia" with="VA"/>
        </alias>
      </aliases>
      <parameters>
        <param name="q" value="x"/>
        <param name="st" alias="__state"/>
      </parameters>
    </url>
  </website>
</kestrixweb>)";

struct CloneFixture : BuildFixture {
    CloneFixture() {
        engine.State().sitesFolder = (folder.path() / "Sites").string();
        criteria.states = "California|Texas";
    }
    std::vector<std::string> CloneValues() {
        std::vector<std::string> values;
        for (const RecordingHost::Found& found : host.found) {
            xml::XmlDocument clone;
            EXPECT_TRUE(clone.loadFile(found.siteFile));
            const CSiteDocument document(clone);
            const std::vector<CSiteWebsite> websites = document.Websites();
            EXPECT_EQ(websites.size(), 1u);
            EXPECT_TRUE(websites.front().IsCloned());
            const CSiteParam param = websites.front().Urls().front().Params().back();
            EXPECT_EQ(param.Alias(), "");
            EXPECT_TRUE(param.Element().hasAttribute("alias"));
            values.push_back(param.Value());
        }
        return values;
    }
    TempDir folder;
};

// The sites folder as the configuration gives it (with its trailing '/') and without.
TEST(CloneFiles, SplitAliasWritesOneCloneFilePerPart) {
    for (const char* slash : {"/", ""}) {
        SCOPED_TRACE(std::string("sites folder ending in \"") + slash + "\"");
        CloneFixture f;
        f.engine.State().sitesFolder += slash;
        const CSiteUrl url = f.FirstUrl(kStatesSite);
        _tagUrlInfo info;
        EXPECT_FALSE(f.Builder().BuildUrlInfo(url, info)); // the clones send the requests
        ASSERT_EQ(f.host.found.size(), 2u);
        const std::string work = (f.folder.path() / "Sites" / "SearchWork").string();
        EXPECT_EQ(f.host.found[0].siteFile, work + "/config000.xml");
        EXPECT_EQ(f.host.found[1].siteFile, work + "/config001.xml");
        for (const RecordingHost::Found& found : f.host.found) {
            EXPECT_EQ(found.link, "");
            EXPECT_EQ(found.name, "");
            EXPECT_FALSE(found.mapped);
        }
        EXPECT_THAT(f.CloneValues(), ElementsAre("CA", "TX"));
    }
}

TEST(CloneFiles, NumbersGoOnAfterTakenFilesAndOverlappingNamesCloneTwice) {
    CloneFixture f;
    f.criteria.states = "West Virginia|Nowhere";
    f.folder.write("Sites/SearchWork/config000.xml", "<kestrixweb/>");
    const CSiteUrl url = f.FirstUrl(kStatesSite);
    _tagUrlInfo info;
    EXPECT_FALSE(f.Builder().BuildUrlInfo(url, info));
    ASSERT_EQ(f.host.found.size(), 2u);
    EXPECT_NE(f.host.found[0].siteFile.find("config001.xml"), std::string::npos);
    EXPECT_NE(f.host.found[1].siteFile.find("config002.xml"), std::string::npos);
    // "West Virginia" is matched by two replacements; "Nowhere" by none.
    EXPECT_THAT(f.CloneValues(), ElementsAre("WV", "West VA"));
}

TEST(CloneFiles, OnlyParametersClone) {
    CloneFixture f;
    const CSiteUrl url = f.FirstUrl(kStatesSite);
    // Rule replacements and keyword splitting take the value with its replacements.
    std::string value;
    EXPECT_TRUE(f.Builder().ResolveAlias(url, "__state", value));
    EXPECT_EQ(value, "CA|TX");
    EXPECT_TRUE(f.host.found.empty());
    EXPECT_FALSE(std::filesystem::exists(f.folder.path() / "Sites" / "SearchWork"));
}

TEST(CloneFiles, ParallelWritersNeverShareAFile) {
    TempDir folder;
    const CSiteDocument site = LoadSites(kStatesSite);
    // Each thread writes its own copy of the definition, as each engine would.
    constexpr int kThreads = 8;
    constexpr int kClonesEach = 25;
    std::vector<std::vector<std::string>> paths(kThreads);
    {
        std::vector<std::string> texts(kThreads, site.Document().xml());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const CSiteDocument own = LoadSites(texts[static_cast<std::size_t>(t)]);
                const CCloneFileWriter writer((folder.path() / "Sites").string());
                for (int i = 0; i < kClonesEach; ++i) {
                    paths[static_cast<std::size_t>(t)].push_back(
                        writer.WriteCloneFile(own.Websites().front()));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    std::vector<std::string> all;
    for (const auto& list : paths) {
        all.insert(all.end(), list.begin(), list.end());
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kThreads * kClonesEach; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/config%03d.xml", i);
        expected.push_back((folder.path() / "Sites" / "SearchWork").string() + name);
    }
    EXPECT_THAT(all, UnorderedElementsAreArray(expected));
    for (const std::string& path : all) {
        xml::XmlDocument clone;
        EXPECT_TRUE(clone.loadFile(path)) << path;
        EXPECT_EQ(clone.root().name(), "kestrixweb");
    }
}

TEST(CloneFiles, UnwritableFolderWritesAndAnnouncesNothing) {
    CloneFixture f;
    f.folder.write("Sites", "a file where the folder should be");
    const CSiteUrl url = f.FirstUrl(kStatesSite);
    _tagUrlInfo info;
    EXPECT_FALSE(f.Builder().BuildUrlInfo(url, info));
    EXPECT_TRUE(f.host.found.empty());
}

} // namespace
} // namespace kestrix::test
