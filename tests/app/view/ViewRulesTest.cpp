#include "app/view/CDlgHiddenBrowser.h"
#include "app/view/CViewNavigation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrix {
namespace {

// An extension that records what it is told and cancels what it is asked to.
struct RecordingExtension : CKestrixViewEvents {
    void OnBeforeNavigate(CKestrixView*, const std::string& url, const std::string&,
                          const std::string& postData, const std::string&, bool& cancel) override {
        asked.push_back(url);
        seenPostData = postData;
        if (cancelNavigations) {
            cancel = true;
        }
    }
    void OnNavigateStopped(CKestrixView*, const std::string& url) override {
        stopped.push_back(url);
    }
    void OnNewWindow(CKestrixView*, bool& cancel, bool& useDefaultBrowser) override {
        ++newWindows;
        cancel = cancel || cancelNewWindows;
        useDefaultBrowser = useDefaultBrowser && !keepFromDefaultBrowser;
    }

    bool cancelNavigations = false;
    bool cancelNewWindows = false;
    bool keepFromDefaultBrowser = false;
    std::vector<std::string> asked;
    std::vector<std::string> stopped;
    std::string seenPostData;
    int newWindows = 0;
};

class ViewNavigationTest : public ::testing::Test {
protected:
    ViewNavigationTest()
        : m_web(m_tree.mkdir("Kestrix/Web").string() + "/")
        , m_navigation(m_web) {
        m_tree.write("Kestrix/Web/results/default.html", "<html></html>");
        m_tree.write("Kestrix/Web/pages/my license.html", "<html></html>");
        m_tree.write("Kestrix/outside.html", "<html></html>");
        m_extensions.SetEnabled(true);
        m_extensions.Register(&m_extension);
    }
    ~ViewNavigationTest() override { m_extensions.Unregister(&m_extension); }

    std::string OwnUrl(const std::string& relative) const {
        return CViewNavigation::FileUrl(m_web + relative);
    }

    test::TempDir m_tree;
    std::string m_web;
    CViewNavigation m_navigation;
    CNotifier<CKestrixViewEvents> m_extensions;
    RecordingExtension m_extension;
};

TEST_F(ViewNavigationTest, OnlyWebAddressesAndFilesOfTheWebFolderAreShown) {
    const std::string home = CViewNavigation::FileUrl(m_web + "results/default.html");
    struct Case {
        std::string address;
        std::optional<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"http://example.com/jobs", "http://example.com/jobs"},
        {"HTTPS://example.com/", "HTTPS://example.com/"},
        {"results/default.html", home},
        {"results\\default.html", home},
        {m_web + "results/default.html", home},
        {home, home},
        {"pages/my license.html", CViewNavigation::FileUrl(m_web + "pages/my license.html")},
        // The scheme is tested where it stands, not found anywhere.
        {"javascript:alert('http:')", std::nullopt},
        {"xhttp://example.com/", std::nullopt},
        {"about:blank#https:", std::nullopt},
        {"ftp://example.com/", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        // Missing files, files outside the web folder, folders.
        {"results/results.html", std::nullopt},
        {"../outside.html", std::nullopt},
        {"results/../../outside.html", std::nullopt},
        {m_tree.path().string() + "/Kestrix/outside.html", std::nullopt},
        {CViewNavigation::FileUrl(m_tree.path().string() + "/Kestrix/outside.html"), std::nullopt},
        {"results", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_navigation.PageToShow(c.address), c.shown) << c.address;
    }
    EXPECT_EQ(CViewNavigation::FileUrl("/a b/c%d.html"), "file:///a%20b/c%25d.html");
    EXPECT_EQ(CViewNavigation::FilePath("file:///a%20b/c.html?x#y"), "/a b/c.html");
}

TEST_F(ViewNavigationTest, PseudoLinksAreObeyedOnlyOnOwnPages) {
    struct Case {
        std::string url;
        bool cancel;
        bool print;
        std::vector<int> commands;
    };
    const std::vector<Case> cases = {
        {OwnUrl("results/doprint"), true, true, {}},
        {OwnUrl("results/doShowCategories"), true, false, {32793}},
        {OwnUrl("results/default.html?doShowStates"), true, false, {32772}},
        {OwnUrl("results/doprint?doShowCategories&doShowStates"), true, true, {32793, 32772}},
        // Letter case as written.
        {OwnUrl("results/doshowcategories"), false, false, {}},
        // A job site's link is a link, whatever it holds.
        {"http://jobs.example.com/view?doprint=1", false, false, {}},
        {"https://jobs.example.com/doShowCategories", false, false, {}},
        {CViewNavigation::FileUrl(m_tree.path().string() + "/Kestrix/doprint"), false, false, {}},
        {OwnUrl("results/results.html"), false, false, {}},
    };
    for (const Case& c : cases) {
        m_extension.stopped.clear();
        const auto actions = m_navigation.BeforeNavigate(nullptr, m_extensions, c.url, "", "", "");
        EXPECT_EQ(actions.cancel, c.cancel) << c.url;
        EXPECT_EQ(actions.print, c.print) << c.url;
        EXPECT_EQ(actions.mainCommands, c.commands) << c.url;
        EXPECT_EQ(actions.emptySiteCache, !c.cancel) << c.url;
        // Extensions are asked in every case, and told of what was stopped.
        EXPECT_EQ(m_extension.asked.back(), c.url);
        EXPECT_EQ(m_extension.stopped,
                  c.cancel ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    }
}

TEST_F(ViewNavigationTest, AnExtensionsCancelStopsWithTheSameAddress) {
    m_extension.cancelNavigations = true;
    const std::string url = "http://jobs.example.com/search";
    const auto actions = m_navigation.BeforeNavigate(nullptr, m_extensions, url, "", "q=Sales",
                                                     "Content-Type: x\r\n");
    EXPECT_TRUE(actions.cancel);
    EXPECT_FALSE(actions.emptySiteCache);
    EXPECT_EQ(m_extension.seenPostData, "q=Sales");
    EXPECT_EQ(m_extension.stopped, std::vector<std::string>{url});

    // A closing application has its extensions off: nobody is asked.
    m_extensions.SetEnabled(false);
    m_extension.asked.clear();
    const auto quiet = m_navigation.BeforeNavigate(nullptr, m_extensions, url, "", "", "");
    EXPECT_FALSE(quiet.cancel);
    EXPECT_TRUE(m_extension.asked.empty());
}

TEST_F(ViewNavigationTest, NewWindowDecisions) {
    struct Case {
        const char* name;
        bool searching;
        bool ownIsDefault;
        bool userChoseDefault;
        bool extensionCancels;
        bool extensionKeeps;
        bool cancelled;
        bool toDefault;
        int asked;
    };
    const Case cases[] = {
        {"plain", false, false, true, false, false, false, true, 1},
        {"userChoseOwnBrowser", false, false, false, false, false, false, false, 1},
        {"ownBrowserIsDefault", false, true, true, false, false, false, false, 1},
        {"extensionKeepsIt", false, false, true, false, true, false, false, 1},
        {"extensionCancels", false, false, true, true, false, true, false, 1},
        // During a search the extensions are not asked.
        {"searching", true, false, true, true, true, false, true, 0},
    };
    for (const Case& c : cases) {
        m_extension.newWindows = 0;
        m_extension.cancelNewWindows = c.extensionCancels;
        m_extension.keepFromDefaultBrowser = c.extensionKeeps;
        const auto decision = CViewNavigation::NewWindow(nullptr, m_extensions, c.searching,
                                                         c.ownIsDefault, c.userChoseDefault);
        EXPECT_EQ(decision.cancelled, c.cancelled) << c.name;
        EXPECT_EQ(decision.toDefaultBrowser, c.toDefault) << c.name;
        EXPECT_EQ(m_extension.newWindows, c.asked) << c.name;
    }
}

TEST(LauncherFilterTest, SchemesAndFramesThatLaunch) {
    struct Case {
        const char* url;
        const char* target;
        std::optional<std::string> launched;
    };
    const Case cases[] = {
        {"http://jobs.example.com/a", "", "http://jobs.example.com/a"},
        {"HTTPS://jobs.example.com/a", "_kestrix", "HTTPS://jobs.example.com/a"},
        {"ftp://files.example.com/list", "", "ftp://files.example.com/list"},
        {"http://jobs.example.com/a", "_kestrix_1234", "http://jobs.example.com/a"},
        {"http://h/view?a=1&amp;b=2&amp;amp;c", "", "http://h/view?a=1&b=2&amp;c"},
        {"http://jobs.example.com/a", "main", std::nullopt},
        {"http://jobs.example.com/a", "_blank", std::nullopt},
        {"mailto:someone@example.com", "", std::nullopt},
        {"javascript:alert(1)", "", std::nullopt},
        {"file:///etc/passwd", "", std::nullopt},
        {"about:blank", "", std::nullopt},
        {"not an address", "", std::nullopt},
        {"http://h/a\nb", "", std::nullopt},
        {"http://h/a\x7f", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDlgHiddenBrowser::AddressToLaunch(c.url, c.target), c.launched)
            << c.url << " / " << c.target;
    }
    EXPECT_FALSE(CDlgHiddenBrowser::IsLaunchable("--new-instance"));
    EXPECT_FALSE(CDlgHiddenBrowser::IsLaunchable(""));
    EXPECT_TRUE(CDlgHiddenBrowser::IsLaunchable("http://h/a b'c\";d"));
}

} // namespace
} // namespace kestrix
