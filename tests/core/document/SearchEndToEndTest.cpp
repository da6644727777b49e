// A whole search, headless: the document, the search pool, the site engine over HTTP
// against the loopback server, and the results thread writing results.xml.
#include "core/results/CResultsProcessor.h"
#include "platform/xml/XmlDocument.h"
#include "tests/core/document/DocTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ProgramTree.h"
#include "tests/support/ResultsDocHost.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

std::string Anchors(const std::string& base, std::initializer_list<const char*> names) {
    std::string page = "<html><body><ul>";
    for (const char* name : names) {
        page += std::string("<li><a href=\"") + base + "/job/" + name + ".html\">" + name +
                "</a></li>\r\n";
    }
    return page + "</ul></body></html>";
}

constexpr const char* kLinkRule =
    R"(<parsing><rule start="&lt;a" end="&lt;/a&gt;" incstart="1" incend="1" getlink="1"/></parsing>)";

class SearchEndToEndTest : public ::testing::TestWithParam<bool> {
protected:
    SearchEndToEndTest()
        : configHome(root.path() / "home")
        , host(*results) {
        GetConfigData().SetNT(GetParam());
        MakeProgramTree(root);
        root.mkdir("Config/Sites");
        results->SetRequestEventsJoiner(&CSearchRequest::JoinEvents);
        host.appPool.Create(2);
        CKestrixHub::Get().InstallApplication(nullptr, &appListeners);
        CKestrixHub::Get().FireAppStarted();
        doc = std::make_unique<CKestrixDoc>(&host);
        doc->Initialize();
        listener = std::make_unique<TAttachedListener<RecordingListener>>();
        results->CreateThread();
    }

    ~SearchEndToEndTest() override {
        listener.reset();
        doc->OnCloseDocument();
        EndResultsDoc(doc, results, host);
        GetConfigData().SetNT(true);
    }

    TempDir root;
    ScopedConfigHome configHome;
    win::MessageQueue queue;
    std::unique_ptr<CResultsProcessor> results = std::make_unique<CResultsProcessor>();
    ResultsDocHost host;
    CNotifier<CKestrixAppEvents> appListeners;
    std::unique_ptr<CKestrixDoc> doc;
    std::unique_ptr<TAttachedListener<RecordingListener>> listener;
    LoopbackServer server;
};

// Three sites: one that pages, one that posts its form, and one that is searched only
// because the first maps to it; their results land in results.xml under the selected
// sites, in the order they were found.
TEST_P(SearchEndToEndTest, ThreeSitesEndInTheResultsDocument) {
    const std::string base = server.baseUrl();
    server.respond("/alpha/page=1", {.body = Anchors(base, {"a1", "a2"})});
    server.respond("/alpha/page=2", {.body = Anchors(base, {"a3", "a4"})});
    server.respond("/alpha/page=", {.body = Anchors(base, {"a5"})});
    server.respond("/beta", {.body = Anchors(base, {"b1", "b2"})});
    server.respond("/gamma", {.body = Anchors(base, {"g1"})});

    const std::string alpha =
        "<website link=\"alpha\" friendlyname=\"Alpha Jobs\"><url link=\"" + base +
        "/alpha\" method=\"GET\"><parameters><param name=\"page\" paging=\"1\" loopstart=\"1\" "
        "loopstep=\"1\" loopend=\"3\" separator=\"/\"/></parameters>" +
        kLinkRule + "</url><map link=\"gamma\"/></website>";
    const std::string beta = "<website link=\"beta\" friendlyname=\"Beta &amp; Co\"><url link=\"" +
                             base +
                             "/beta\" method=\"POST\"><parameters><param name=\"a\" value=\"1\"/>"
                             "<param name=\"b\" alias=\"__keyword\"/></parameters>" +
                             kLinkRule + "</url></website>";
    const std::string gamma = LinkWebsite("gamma", "Gamma", base + "/gamma");
    CSiteDatabase::Get().SetSource(
        std::make_shared<TextDatabase>("<kestrixweb>" + alpha + beta + gamma + "</kestrixweb>"));
    root.write("Config/kestrix.categories.xml",
               R"(<config><categories>)"
               R"(<category name="Jobs" id="jobs">)"
               R"(<site name="Alpha Jobs" url="alpha" file="" selected="1"/>)"
               R"(<site name="Beta &amp; Co" url="beta" file="" selected="1"/>)"
               R"(<site name="Gamma" url="gamma" file="" selected="0"/></category>)"
               R"(<category name="More Jobs" id="more jobs">)"
               R"(<site name="Beta &amp; Co" url="beta" file="" selected="1"/></category>)"
               R"(</categories></config>)");

    ASSERT_TRUE(doc->OnStartSearch());
    ASSERT_TRUE(PumpUntil([&] { return listener->done.load() == 1; }, 30s));
    PumpFor(100ms);
    EXPECT_EQ(listener->finished.load(), 1);
    EXPECT_EQ(listener->done.load(), 1);
    EXPECT_FALSE(doc->IsSearching());
    // The listing, alpha, beta, and gamma through the map.
    EXPECT_EQ(doc->GetTotal(), 4);

    std::vector<std::string> targets;
    for (const LoopbackServer::Request& request : server.requests()) {
        targets.push_back(request.method + " " + request.target +
                          (request.body.empty() ? "" : " " + request.body));
    }
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"GET /alpha/page=", "GET /alpha/page=1",
                                                 "GET /alpha/page=2", "GET /gamma",
                                                 "POST /beta a=1&b=nurse"}));

    xml::XmlDocument saved;
    ASSERT_TRUE(saved.loadFile((root.path() / "Web/results/results.xml").string()));
    const xml::XmlNode top = saved.root();
    EXPECT_EQ(top.name(), "kxSearchResults");
    const xml::XmlNode info = top.selectSingleNode("searchInfo").node();
    EXPECT_EQ(info.attribute("queryString"), "nurse");
    const auto states = info.selectNodes("states/state").nodes();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].attribute("name"), "All States");

    // category name|catid, then each site with its state and its results in order.
    std::vector<std::string> shape;
    for (const xml::XmlNode& category : top.selectNodes("categories/category").nodes()) {
        shape.push_back(category.attribute("name") + "|" + category.attribute("catid"));
        for (const xml::XmlNode& site : category.selectNodes("site").nodes()) {
            shape.push_back(
                "  " + site.attribute("name") + " processed=" + site.attribute("processed") +
                " failed=" + site.attribute("failed") + " canceled=" + site.attribute("canceled"));
            EXPECT_FALSE(site.attribute("id").empty()) << site.attribute("name");
            EXPECT_EQ(site.attribute("root"), base + "/") << site.attribute("name");
            for (const xml::XmlNode& result : site.selectNodes("result").nodes()) {
                shape.push_back("    " + result.attribute("text") + " " +
                                result.attribute("href").substr(base.size()));
            }
        }
    }
    EXPECT_EQ(shape, (std::vector<std::string>{
                         "Jobs|Jobs",
                         "  Alpha Jobs processed=1 failed=0 canceled=",
                         "    a1 /job/a1.html",
                         "    a2 /job/a2.html",
                         "    a3 /job/a3.html",
                         "    a4 /job/a4.html",
                         "    a5 /job/a5.html",
                         "    g1 /job/g1.html",
                         "  Beta & Co processed=1 failed=0 canceled=",
                         "    b1 /job/b1.html",
                         "    b2 /job/b2.html",
                         "More Jobs|More_Jobs",
                         "  Beta & Co processed=1 failed=0 canceled=",
                         "    b1 /job/b1.html",
                         "    b2 /job/b2.html",
                     }));

    const std::string html = root.read("Web/results/results.html");
    EXPECT_FALSE(html.empty());
    EXPECT_EQ(html.find("charset=UTF-16"), std::string::npos);
}

// A site that asks for one state per request is searched through its clone files: one
// request per chosen state, with the sites folder spelt as the configuration gives it.
TEST_P(SearchEndToEndTest, ChosenStatesAreSearchedThroughTheClones) {
    const std::string base = server.baseUrl();
    server.respond("/states", {.body = Anchors(base, {"s1"})});
    const std::string site =
        "<website link=\"states\" friendlyname=\"States\"><url link=\"" + base +
        "/states\" method=\"GET\"><aliases><alias name=\"__state\" newurl=\"1\" "
        "delimiter=\"|\"><replace what=\"California\" with=\"CA\"/>"
        "<replace what=\"Texas\" with=\"TX\"/></alias></aliases><parameters>"
        "<param name=\"st\" alias=\"__state\"/></parameters>" +
        kLinkRule + "</url></website>";
    CSiteDatabase::Get().SetSource(
        std::make_shared<TextDatabase>("<kestrixweb>" + site + "</kestrixweb>"));
    root.write("Config/kestrix.categories.xml",
               R"(<config><categories><category name="Jobs" id="jobs">)"
               R"(<site name="States" url="states" file="" selected="1"/>)"
               R"(</category></categories></config>)");
    ASSERT_EQ(GetConfigData().GetSiteFolder().back(), '/');
    listener->states = "California|Texas";

    ASSERT_TRUE(doc->OnStartSearch());
    ASSERT_TRUE(PumpUntil([&] { return listener->done.load() == 1; }, 30s));
    std::vector<std::string> targets;
    for (const LoopbackServer::Request& request : server.requests()) {
        targets.push_back(request.target);
    }
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/states?st=CA", "/states?st=TX"}));
}

// Whatever ends a search (its last request, the user, the time-out, the result cap),
// finished comes once and before done: a listener re-enabling its controls at done
// never sees the search finish afterwards. A stopped search is kept from ending by a
// site file whose request hangs in its end, so the forced end finishes it, after the
// results thread's stop timer has run.
TEST_P(SearchEndToEndTest, FinishedComesOnceAndBeforeDoneWhateverEndsTheSearch) {
    FakeResults hold;
    results->SetRequestEventsJoiner([&](IThreadPoolRequest* request, CUrlProcessorEvents* own) {
        CSearchRequest::JoinEvents(request, &hold);
        CSearchRequest::JoinEvents(request, own);
    });
    const std::string base = server.baseUrl();
    server.respond("/quick", {.body = Anchors(base, {"q1"})});
    CSiteDatabase::Get().SetSource(std::make_shared<TextDatabase>(
        "<kestrixweb>" + LinkWebsite("site", "Site", base + "/quick") + "</kestrixweb>"));
    root.write("Config/kestrix.categories.xml",
               R"(<config><categories><category name="Jobs" id="jobs">)"
               R"(<site name="Site" url="site" file="" selected="1"/>)"
               R"(</category></categories></config>)");
    root.write("Config/Sites/hang.xml", "<kestrixweb/>");

    struct Case {
        const char* cause;
        std::function<void()> stop; // empty: the search ends by itself
    };
    const std::vector<Case> cases{
        {"its end", {}},
        {"the user",
         [&] {
             doc->OnCommand(CKestrixDoc::kCmdStopSearch);
         }},
        {"the time-out",
         [&] {
             doc->OnTimer(CKestrixDoc::kTimerSearchTimeout);
         }},
        {"the result cap",
         [&] {
             for (long i = 0; i <= CKestrixDoc::kResultCap; ++i) {
                 doc->OnResultAdded(nullptr, nullptr);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        {
            std::lock_guard<std::mutex> lk(listener->lock);
            listener->ends.clear();
        }
        hold.HangFilesEndingWith(c.stop ? "hang.xml" : "");
        ASSERT_TRUE(doc->OnStartSearch());
        if (c.stop) {
            ASSERT_TRUE(hold.WaitForHanging(1));
            c.stop();
        }
        ASSERT_TRUE(PumpUntil([&] { return listener->Ends().size() == 2; }));
        // Past the forced end and the results thread's stop timer.
        PumpFor(800ms);
        EXPECT_EQ(listener->Ends(), (std::vector<std::string>{"finished", "done"}));
        hold.Release();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SearchEndToEndTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& family) {
                             return std::string(family.param ? "NT" : "Win9x");
                         });

} // namespace
} // namespace kestrix::test
