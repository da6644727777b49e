#include "app/main/CUiAdapter.h"
#include "app/view/CLiveResultsPage.h"
#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "core/http/ReadStatus.h"
#include "core/search/_tagSiteMessage.h"
#include "platform/browser/WebBrowser.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/frame.h>

namespace kestrix {
namespace {

using namespace std::chrono_literals;

_tagSearchResult Result(std::string href, std::string text) {
    _tagSearchResult result;
    result.href = std::move(href);
    result.text = std::move(text);
    return result;
}

TEST(LivePageIds, CategoryAndSiteIds) {
    const struct {
        const char* category;
        const char* site;
        const char* categoryId;
        const char* siteId;
    } cases[] = {
        {"Tech", "Site A", "Tech", "Tech____Site A"},
        {"Big Data", "O'Brien Jobs", "Big_Data", "Big_Data____O_Brien Jobs"},
        {"Rock 'n' Roll", "x", "Rock__n__Roll", "Rock__n__Roll____x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLiveResultsPage::CategoryId(c.category), c.categoryId);
        EXPECT_EQ(CLiveResultsPage::SiteElementId(c.category, c.site), c.siteId);
    }
}

TEST(LivePageFragments, ResultsAreEscapedAndOnlyWebLinksBecomeLinks) {
    _tagSearchResult full = Result("https://jobs.example/1?a=1&b=2", "Engineer <b>now</b>");
    full.descr = "full time";
    full.descrlong = "Build \"things\"";
    full.company = "Acme & Co";
    full.location = "Springfield";
    full.state = "OR";
    const struct {
        _tagSearchResult result;
        const char* openRoot;
        const char* html;
    } cases[] = {
        {Result("http://a.example/j", "Job"), "",
         "<a target=\"_kestrix\" href=\"http://a.example/j\">Job</a>"},
        {full, "",
         "<a target=\"_kestrix\" href=\"https://jobs.example/1?a=1&amp;b=2\">Engineer "
         "&lt;b&gt;now&lt;/b&gt;</a>, full time<br>Build &quot;things&quot;<br>Company: "
         "<b>Acme &amp; Co</b><br>Location: <font color=\"#008000\">Springfield</font><br>State: "
         "<font color=\"#000080\">OR</font>"},
        {Result("javascript:alert(1)", "Click"), "", "Click"},
        {Result("file:///etc/passwd", "File"), "", "File"},
        {Result("https://a.example/j\"onmouseover=\"x", "Q"), "",
         "<a target=\"_kestrix\" href=\"https://a.example/j&quot;onmouseover=&quot;x\">Q</a>"},
        {Result("https://a.example/j", "Root"), "https://a.example/",
         "<a href=\"javascript:openByRoot(&quot;https://a.example/&quot;, "
         "&quot;https://a.example/j&quot;);\">Root</a>"},
        {Result("https://a.example/j'); alert('x", "Quote"), "https://a.example/",
         "<a href=\"javascript:openByRoot(&quot;https://a.example/&quot;, "
         "&quot;https://a.example/j&#39;); alert(&#39;x&quot;);\">Quote</a>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLiveResultsPage::ResultFragment(c.result, c.openRoot), c.html) << c.result.href;
    }
}

TEST(LivePageFragments, StatusByReadStatus) {
    EXPECT_EQ(CLiveResultsPage::StatusFor(kReadTimedOut), "Timed out");
    EXPECT_EQ(CLiveResultsPage::StatusFor(kReadNotAvailable), "Not Available");
    EXPECT_EQ(CLiveResultsPage::StatusFor(kReadComplete), "");
    EXPECT_EQ(CLiveResultsPage::StatusFor(kReadFailed), "");
}

TEST(LivePageFragments, ScriptValuesAreJsonEncoded) {
    const std::string script = CLiveResultsPage::InsertScript(
        {{"C____S", "spanCItemsCountIn", "spanSiteResultsCountC____S", "</script><b>\"x\"</b>"}});
    EXPECT_NE(script.find("[\"ulC____S\",\"spanCItemsCountIn\",\"spanSiteResultsCountC____S\","),
              std::string::npos);
    EXPECT_EQ(script.find("</script>"), std::string::npos);
    EXPECT_NE(
        CLiveResultsPage::StatusScript({"a\"b"}, "Reading ...").find("[\"spSiteStatusa\\\"b\"]"),
        std::string::npos);
}

// A results page with two categories; "Site A" is in both, "Site B" maps "Site C".
constexpr const char* kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<config><categories>
  <category name="Tech" id="tech"><site name="Site A" url="https://a.example/" file="" selected="1"/>
    <site name="Site B" url="https://b.example/" file="" selected="1"/>
    <site name="Site C" url="https://c.example/" file="" selected="1"/></category>
  <category name="Big Data" id="big data"><site name="Site A" url="https://a.example/" file="" selected="1"/></category>
</categories></config>)";

std::string SiteBlock(const std::string& id) {
    return "<div><span id=\"spanSiteResultsCount" + id + "\">0</span><span id=\"spSiteStatus" + id +
           "\"></span><ol id=\"ul" + id + "\"></ol></div>";
}

class LivePage : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.mkdir("Kestrix/Bin");
        m_tree.write("Kestrix/Config/kestrix.categories.xml", kCategories);
        const std::string page = "<html><body><span id=\"spanTechItemsCountIn\">0</span>"
                                 "<span id=\"spanBig_DataItemsCountIn\">0</span>" +
                                 SiteBlock("Tech____Site A") + SiteBlock("Tech____Site B") +
                                 SiteBlock("Tech____Site C") + SiteBlock("Big_Data____Site A") +
                                 "</body></html>";
        const std::string path = m_tree.write("Kestrix/Web/results/results.html", page).string();
        setenv("XDG_CONFIG_HOME", (m_tree.path() / "config").c_str(), 1);
        GetConfigData().SetProgramPath((m_tree.path() / "Kestrix/Bin/kestrix").string());
        m_adapter = std::make_unique<CUiAdapter>(wxTheApp);
        m_frame = new wxFrame(nullptr, wxID_ANY, "live page", wxDefaultPosition, wxSize(800, 600));
        m_browser = std::make_unique<browser::WebBrowser>(m_frame);
        m_frame->Show();
        m_browser->Navigate("file://" + path);
        ASSERT_TRUE(test::PumpUntil([&] { return m_browser->HasDocument(); }));
        m_page = std::make_unique<CLiveResultsPage>(*m_browser);
        m_page->StartSearch();
    }
    void TearDown() override {
        m_page.reset();
        m_browser.reset();
        m_frame->Destroy();
        m_adapter.reset();
    }

    _tagSiteMessage Record(const std::string& site, _tagSearchResult result) {
        _tagSiteMessage record;
        record.request.siteName = site;
        record.result = std::make_unique<_tagSearchResult>(std::move(result));
        return record;
    }
    std::string Text(const std::string& id) {
        return m_browser->GetInnerText(id).value_or("(none)");
    }
    std::string Html(const std::string& id) {
        return m_browser->GetInnerHtml(id).value_or("(none)");
    }
    bool WaitFor(const std::string& id, const std::string& text) {
        return test::PumpUntil([&] { return Text(id) == text; }, 10s);
    }

    test::TempDir m_tree;
    std::unique_ptr<CUiAdapter> m_adapter;
    wxFrame* m_frame = nullptr;
    std::unique_ptr<browser::WebBrowser> m_browser;
    std::unique_ptr<CLiveResultsPage> m_page;
};

TEST_F(LivePage, AResultAppearsUnderEveryCategoryOfItsSiteWithItsCounters) {
    m_page->InsertResult(Record("Site A", Result("https://a.example/1", "First <job>")));
    m_page->InsertResult(Record("Site A", Result("javascript:void(0)", "Second")));
    ASSERT_TRUE(WaitFor("spanTechItemsCountIn", "2"));
    EXPECT_EQ(Text("spanBig_DataItemsCountIn"), "2");
    EXPECT_EQ(Text("spanSiteResultsCountTech____Site A"), "2");
    EXPECT_EQ(Text("spanSiteResultsCountBig_Data____Site A"), "2");
    EXPECT_EQ(Text("spanSiteResultsCountTech____Site B"), "0");
    EXPECT_EQ(Html("ulTech____Site A"),
              "<li><a target=\"_kestrix\" href=\"https://a.example/1\">First &lt;job&gt;</a></li>"
              "<li>Second</li>");
    EXPECT_EQ(Html("ulBig_Data____Site A"), Html("ulTech____Site A"));
    // Two ids that differ only in case are one element.
    EXPECT_EQ(Html("ULTECH____SITE A"), Html("ulTech____Site A"));
}

TEST_F(LivePage, FailedStatusesStayAndMappedSitesShareTheStatus) {
    _tagSiteMessage b;
    b.request.siteName = "Site B";
    b.request.mapSiteNames = {"Site C"};
    m_page->SetSiteStatus(b, CLiveResultsPage::kReading);
    ASSERT_TRUE(WaitFor("spSiteStatusTech____Site C", "Reading ..."));
    EXPECT_EQ(Text("spSiteStatusTech____Site B"), "Reading ...");

    _tagSiteMessage a;
    a.request.siteName = "Site A";
    const struct {
        const char* status;
        const char* shown;
    } steps[] = {
        {"Reading ...", "Reading ..."},
        {"Not Available", "Not Available"},
        {"Reading ...", "Not Available"},
        {"Timed out", "Not Available"},
        {"", "Not Available"},
    };
    for (const auto& step : steps) {
        m_page->SetSiteStatus(a, step.status);
        m_page->SetSiteStatus(b, "");
        ASSERT_TRUE(WaitFor("spSiteStatusTech____Site B", "")) << step.status;
        EXPECT_EQ(Text("spSiteStatusTech____Site A"), step.shown) << step.status;
        EXPECT_EQ(Text("spSiteStatusBig_Data____Site A"), step.shown) << step.status;
    }
    EXPECT_EQ(Text("spSiteStatusTech____Site C"), "");
}

TEST_F(LivePage, TheTenThousandthResultIsShownAndTheNextStopsTheSearch) {
    CKestrixDoc doc;
    m_page->SetDocument(&doc);
    // Results of a site in no category count but show nothing.
    _tagSiteMessage elsewhere = Record("Nowhere", Result("https://n.example/", "n"));
    for (long i = 1; i < CLiveResultsPage::kResultCap; ++i) {
        m_page->OnResultAdded(nullptr, &elsewhere);
    }
    EXPECT_FALSE(doc.IsStopRequested());
    _tagSiteMessage shown = Record("Site A", Result("https://a.example/10000", "last"));
    m_page->OnResultAdded(nullptr, &shown);
    EXPECT_FALSE(doc.IsStopRequested());
    _tagSiteMessage dropped = Record("Site A", Result("https://a.example/10001", "over"));
    m_page->OnResultAdded(nullptr, &dropped);
    EXPECT_TRUE(doc.IsStopRequested());
    ASSERT_TRUE(WaitFor("spanSiteResultsCountTech____Site A", "1"));
    test::PumpFor(300ms);
    EXPECT_EQ(Text("spanSiteResultsCountTech____Site A"), "1");
    EXPECT_NE(Html("ulTech____Site A").find("10000"), std::string::npos);
    EXPECT_EQ(Html("ulTech____Site A").find("10001"), std::string::npos);
}

} // namespace
} // namespace kestrix
