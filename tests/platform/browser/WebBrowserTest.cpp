#include "platform/browser/WebBrowser.h"

#include "tests/support/GuiTest.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace kestrix::browser {
namespace {

using namespace std::chrono_literals;
using test::PumpFor;
using test::PumpUntil;

struct Recorder : WebBrowserEvents {
    void OnBeforeNavigate(WebBrowser&, const Navigation& navigation, bool& cancel) override {
        navigations.push_back(navigation);
        cancel = navigation.url.find(cancelMarker) != std::string::npos;
    }
    void OnNewWindow(WebBrowser&, const std::string& url, const std::string& target) override {
        newWindows.emplace_back(url, target);
    }
    void OnDocumentComplete(WebBrowser&, const std::string& url) override {
        completes.push_back(url);
    }
    void OnNavigateComplete(WebBrowser&, const std::string& url) override {
        navigated.push_back(url);
    }
    void OnTitleChange(WebBrowser& browser, const std::string& title) override {
        titles.push_back(title);
        if (readOnTitle) {
            // A script call from inside an event that may itself arrive during one.
            readInsideEvent = browser.GetInnerText("t");
        }
    }

    // Navigations whose address holds this are cancelled.
    std::string cancelMarker = "/cancelled";
    std::vector<Navigation> navigations;
    std::vector<std::pair<std::string, std::string>> newWindows;
    std::vector<std::string> completes;
    std::vector<std::string> navigated;
    std::vector<std::string> titles;
    bool readOnTitle = false;
    std::optional<std::string> readInsideEvent;
};

class WebBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "browser", wxDefaultPosition, wxSize(800, 600));
        m_browser = std::make_unique<WebBrowser>(m_frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_browser->GetWindow(), 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        m_browser->SetEvents(&m_events);
    }

    void TearDown() override {
        m_browser.reset();
        m_frame->Destroy();
        PumpFor(50ms);
    }

    // Navigates and waits for the page's document-complete event.
    bool Load(const std::string& url) {
        const std::size_t before = m_events.completes.size();
        m_browser->Navigate(url);
        return PumpUntil([&] { return m_events.completes.size() > before; });
    }

    // Waits until a navigation to an address holding `part` was reported.
    const Navigation* WaitForNavigation(const std::string& part) {
        const Navigation* found = nullptr;
        PumpUntil([&] {
            for (const Navigation& navigation : m_events.navigations) {
                if (navigation.url.find(part) != std::string::npos) {
                    found = &navigation;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    test::LoopbackServer m_server;
    wxFrame* m_frame = nullptr;
    std::unique_ptr<WebBrowser> m_browser;
    Recorder m_events;
};

TEST_F(WebBrowserTest, FirstReportedLoadIsThePageAskedFor) {
    PumpFor(700ms); // the engine's own about:blank loads meanwhile
    EXPECT_TRUE(m_events.completes.empty());
    EXPECT_TRUE(m_events.navigations.empty());
    EXPECT_FALSE(m_browser->HasDocument());
    EXPECT_EQ(m_browser->GetLocationUrl(), "");

    m_server.respond("/page",
                     {.body = "<html><head><title>One</title></head><body>x</body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));
    ASSERT_EQ(m_events.completes.size(), 1u);
    EXPECT_EQ(m_events.completes[0], m_server.url("/page"));
    EXPECT_TRUE(m_browser->HasDocument());
    EXPECT_EQ(m_browser->GetLocationUrl(), m_server.url("/page"));
    ASSERT_FALSE(m_events.navigations.empty());
    EXPECT_EQ(m_events.navigations[0].url, m_server.url("/page"));
    EXPECT_EQ(m_events.navigations[0].method, "GET");
    EXPECT_EQ(m_events.navigations[0].postData, "");
}

TEST_F(WebBrowserTest, ElementsAreFoundByIdWithoutRegardToCase) {
    m_server.respond("/page", {.body = "<html><body><div id='Status'>old</div>"
                                       "<p id='item'>lower</p><p id='ITEM'>upper</p>"
                                       "<img id='Pic' src='/a.png'><a id='Go' href='/x'>go</a>"
                                       "</body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));

    EXPECT_TRUE(m_browser->SetInnerHtml("status", "<b>new</b>"));
    EXPECT_EQ(m_browser->GetInnerHtml("STATUS"), "<b>new</b>");
    EXPECT_EQ(m_browser->GetTagName("sTaTuS"), "DIV");

    // An exact spelling finds its own element; another finds the first in order.
    EXPECT_EQ(m_browser->GetInnerText("item"), "lower");
    EXPECT_EQ(m_browser->GetInnerText("ITEM"), "upper");
    EXPECT_EQ(m_browser->GetInnerText("Item"), "lower");

    // Values reach the page as data, whatever they hold.
    const std::string tricky = "a \"quoted\" 'text'</script>\\n;alert(1)//";
    EXPECT_TRUE(m_browser->SetInnerText("status", tricky));
    EXPECT_EQ(m_browser->GetInnerText("status"), tricky);

    EXPECT_TRUE(m_browser->SetAttribute("status", "data-x", "1\"2"));
    EXPECT_EQ(m_browser->GetAttribute("Status", "data-x"), "1\"2");
    EXPECT_FALSE(m_browser->GetAttribute("status", "absent").has_value());

    EXPECT_EQ(m_browser->GetImageSource("pic"), m_server.url("/a.png"));
    EXPECT_TRUE(m_browser->SetImageSource("pic", "/b.png"));
    EXPECT_EQ(m_browser->GetImageSource("pic"), m_server.url("/b.png"));
    EXPECT_FALSE(m_browser->SetImageSource("status", "/b.png")); // not an image

    EXPECT_TRUE(m_browser->SetLinkTarget("go", "_kestrix_7"));
    EXPECT_EQ(m_browser->GetAttribute("go", "target"), "_kestrix_7");
    EXPECT_EQ(m_browser->SetAllLinkTargets("_kestrix_8"), 1);
    EXPECT_EQ(m_browser->GetAttribute("go", "target"), "_kestrix_8");

    EXPECT_FALSE(m_browser->GetInnerHtml("nothing").has_value());
    EXPECT_FALSE(m_browser->SetInnerHtml("nothing", "x"));
    EXPECT_FALSE(m_browser->Click("nothing"));
}

TEST_F(WebBrowserTest, FailingScriptAnswersNoneWithoutABox) {
    m_server.respond("/page", {.body = "<html><body>x</body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));
    EXPECT_FALSE(m_browser->RunScript("throw new Error('broken')").has_value());
    EXPECT_EQ(m_browser->RunScript("'still' + ' here'"), "still here");
}

TEST_F(WebBrowserTest, TitleChangesArrive) {
    m_server.respond("/page",
                     {.body = "<html><head><title>First</title></head><body></body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));
    ASSERT_TRUE(
        PumpUntil([&] { return !m_events.titles.empty() && m_events.titles.back() == "First"; }));
    m_browser->RunScript("document.title = 'Second'; 1");
    EXPECT_TRUE(PumpUntil([&] { return m_events.titles.back() == "Second"; }));
    EXPECT_EQ(m_browser->GetTitle(), "Second");
}

TEST_F(WebBrowserTest, HandlersMayRunScriptsWhileAScriptCallWaits) {
    m_server.respond("/page", {.body = "<html><head><title>A</title></head>"
                                       "<body><p id='t'>inside</p></body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));
    m_events.readOnTitle = true;
    // The title event reaches the handler while this call's nested loop runs
    // or right after; either way both scripts answer.
    const auto outer = m_browser->RunScript(
        "document.title = 'B'; var end = Date.now() + 300; while (Date.now() < end) {} 'outer'");
    EXPECT_EQ(outer, "outer");
    ASSERT_TRUE(PumpUntil([&] { return m_events.readInsideEvent.has_value(); }));
    EXPECT_EQ(m_events.readInsideEvent, "inside");
    EXPECT_EQ(m_browser->GetInnerText("t"), "inside");
}

TEST_F(WebBrowserTest, CancelledNavigationLeavesThePage) {
    m_server.respond("/page",
                     {.body = "<html><body><a id='l' href='/cancelled'>x</a></body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));
    ASSERT_TRUE(m_browser->Click("l"));
    ASSERT_NE(WaitForNavigation("/cancelled"), nullptr);
    PumpFor(300ms);
    EXPECT_EQ(m_browser->GetLocationUrl(), m_server.url("/page"));
    for (const auto& request : m_server.requests()) {
        EXPECT_NE(request.path, "/cancelled");
    }
}

struct FormCase {
    const char* name;
    const char* trigger; // script that submits
    const char* target;  // path the submission goes to
    const char* method;
    const char* postData;
    const char* query; // expected at the end of the address
    bool inFrame;
};

void PrintTo(const FormCase& form, std::ostream* out) {
    *out << form.name;
}

class FormCaptureTest : public WebBrowserTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormCaptureTest, SubmissionReachesBeforeNavigate) {
    const FormCase& form = GetParam();
    m_server.respond(
        "/page", {.body = "<html><body>"
                          "<form id='g' action='/cancelled/get' method='get'>"
                          "<input name='q' value='Sales &amp; more'><input name='n' value='1'>"
                          "<input type='submit' id='gs'></form>"
                          "<form id='p' action='/cancelled/post' method='POST'>"
                          "<input name='q' value='a;b \"c\"'><input name='x' value='&#233;'></form>"
                          "<iframe name='inner' id='f' src='/frame'></iframe>"
                          "</body></html>"});
    m_server.respond("/frame", {.body = "<html><body><form id='fp' action='/cancelled/framed' "
                                        "method='post'><input name='k' value='Sales'></form>"
                                        "</body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));
    ASSERT_NE(WaitForNavigation("/frame"), nullptr);
    PumpFor(200ms);

    ASSERT_TRUE(m_browser->RunScript(std::string(form.trigger) + "; 1").has_value());
    const Navigation* navigation = WaitForNavigation(form.target);
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->method, form.method);
    EXPECT_EQ(navigation->postData, form.postData);
    EXPECT_TRUE(navigation->url.ends_with(form.query)) << navigation->url;
    if (std::string(form.method) == "POST") {
        EXPECT_EQ(navigation->headers, "Content-Type: application/x-www-form-urlencoded\r\n");
    } else {
        EXPECT_EQ(navigation->headers, "");
    }
    EXPECT_EQ(navigation->targetFrame, form.inFrame ? "inner" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormCaptureTest,
    ::testing::Values(FormCase{"GetByButton", "document.getElementById('gs').click()",
                               "/cancelled/get", "GET", "", "/cancelled/get?q=Sales+%26+more&n=1",
                               false},
                      FormCase{"PostBySubmit", "document.getElementById('p').submit()",
                               "/cancelled/post", "POST", "q=a%3Bb+%22c%22&x=%C3%A9",
                               "/cancelled/post", false},
                      FormCase{"PostInFrameByRequestSubmit",
                               "document.getElementById('f').contentDocument.getElementById('fp')"
                               ".requestSubmit()",
                               "/cancelled/framed", "POST", "k=Sales", "/cancelled/framed", true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WebBrowserTest, PageMessagesNeedAListener) {
    m_server.respond("/page", {.body = "<html><body><form id='p' action='/posted' method='post'>"
                                       "<input name='a' value='1'></form></body></html>"});
    m_server.respond("/posted", {.body = "<html><body>posted</body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));

    // With nobody listening the submission is not kept for later.
    m_browser->SetEvents(nullptr);
    m_browser->RunScript("document.getElementById('p').submit(); 1");
    ASSERT_TRUE(PumpUntil([&] { return m_server.requests().size() >= 2; }));
    PumpFor(300ms);
    m_browser->SetEvents(&m_events);
    ASSERT_TRUE(Load(m_server.url("/posted")));
    const Navigation* navigation = WaitForNavigation("/posted");
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->method, "GET");
    EXPECT_EQ(navigation->postData, "");
}

TEST_F(WebBrowserTest, NewWindowsReachTheOwner) {
    m_server.respond("/page", {.body = "<html><body><a id='t' href='/linked' target='_kestrix_2'>"
                                       "x</a></body></html>"});
    ASSERT_TRUE(Load(m_server.url("/page")));

    m_browser->RunScript("window.open('/opened?a=1&b=2', '_kestrix_1'); 1");
    ASSERT_TRUE(PumpUntil([&] { return !m_events.newWindows.empty(); }));
    EXPECT_EQ(m_events.newWindows[0].first, m_server.url("/opened?a=1&b=2"));
    EXPECT_EQ(m_events.newWindows[0].second, "_kestrix_1");

    ASSERT_TRUE(m_browser->Click("t"));
    ASSERT_TRUE(PumpUntil([&] { return m_events.newWindows.size() == 2; }));
    EXPECT_EQ(m_events.newWindows[1].first, m_server.url("/linked"));
    EXPECT_EQ(m_events.newWindows[1].second, "_kestrix_2");
    EXPECT_EQ(m_browser->GetLocationUrl(), m_server.url("/page"));
}

// A window that owns its browser, as the program's views do.
class BrowserPanel : public wxPanel {
public:
    explicit BrowserPanel(wxWindow* parent)
        : wxPanel(parent)
        , browser(std::make_unique<WebBrowser>(this)) {}
    std::unique_ptr<WebBrowser> browser;
};

TEST(WebBrowserLifetimeTest, WindowDeletedWhileAScriptCallWaits) {
    test::LoopbackServer server;
    server.respond("/page", {.body = "<html><body>x</body></html>"});
    auto* frame = new wxFrame(nullptr, wxID_ANY, "browser");
    auto* panel = new BrowserPanel(frame);
    frame->Show();
    Recorder events;
    panel->browser->SetEvents(&events);
    panel->browser->Navigate(server.url("/page"));
    ASSERT_TRUE(PumpUntil([&] { return panel->browser->HasDocument(); }));
    panel->browser->SetEvents(nullptr);

    // The frame goes at idle time, which comes while the script call waits.
    bool returned = false;
    frame->CallAfter([&, panel] {
        frame->Destroy();
        panel->browser->RunScript("var end = Date.now() + 500; while (Date.now() < end) {} 1");
        returned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return returned; }));
    PumpFor(1500ms); // the late answer arrives: nothing may break
    SUCCEED();
}

} // namespace
} // namespace kestrix::browser
