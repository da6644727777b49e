#include "tests/app/frame/SearchWindowFixture.h"

#include "core/base/CKestrixEventsListener.h"
#include "core/base/TAttachedListener.h"
#include "core/config/CConfigData.h"
#include "core/search/CSearchRequest.h"
#include "core/search/CSiteDatabase.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/win/registry/RegistryStore.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ProgramTree.h"
#include "tests/support/TextDatabase.h"

#include <wx/frame.h>
#include <wx/sizer.h>

namespace kestrix::test {

namespace {

// What the options panel gives a search: the states and the number of selected sites.
class CriteriaListener : public CKestrixEventsListener {
public:
    void FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) override {
        info->SetStates("ALL");
        info->SetSitesCount(2);
    }
};

std::string Website(const std::string& link, const std::string& address) {
    return "<kestrixweb>" + LinkWebsite(link, link + " jobs", address) + "</kestrixweb>";
}

} // namespace

class SearchWindowFixture::Pages : public CResultsProcessorEvents {
public:
    Pages(std::atomic<int>& pages, std::atomic<int>& results)
        : m_count(pages)
        , m_results(results) {}
    void OnResultAdded(CResultsProcessor* /*processor*/, _tagSiteMessage* /*message*/) override {
        ++m_results;
    }
    void OnResultsPageWritten(CResultsProcessor* /*processor*/,
                              const std::string& /*path*/) override {
        ++m_count;
    }

    TAttachedListener<CriteriaListener> criteria;

private:
    std::atomic<int>& m_count;
    std::atomic<int>& m_results;
};

// --- SearchWindowFixture ---

SearchWindowFixture::SearchWindowFixture()
    : configHome(root.path() / "home")
    , results(std::make_unique<CResultsProcessor>())
    , host(*results) {
    ReloadRegistryStore();
    CConfigData& config = GetConfigData();
    MakeProgramTree(root);
    config.ForgetSettings();
    config.GetBrowserInfo().ForgetSetting();
    root.write("Config/kestrix.config.xml",
               R"(<config><postingDates><option name="All" value="0" selected="1"/></postingDates>)"
               R"(<states><state name="All States" abbrev="ALL" selected="1"/></states>)"
               R"(<searchType><option name="And" value="0" selected="0"/>)"
               R"(<option name="Or" value="1" selected="1"/></searchType>)"
               R"(<searchStrings maxCount="11"><searchString value="welder" selected="0"/>)"
               R"(<searchString value="driver" selected="1"/></searchStrings></config>)");
    root.write("Config/kestrix.categories.xml",
               R"(<config><categories><category name="Jobs" id="jobs">)"
               R"(<site name="alpha jobs" url="alpha" file="alpha.xml" selected="1"/>)"
               R"(<site name="slow jobs" url="slow" file="slow.xml" selected="1"/>)"
               R"(</category></categories></config>)");
    const std::string base = server.baseUrl();
    server.respond("/alpha", {.body = "<html><body><a href=\"" + base +
                                      "/job/1.html\">Night nurse</a> <a href=\"" + base +
                                      "/job/2.html\">Ward nurse</a></body></html>"});
    server.stall("/slow");
    root.write("Config/Sites/alpha.xml", Website("alpha", base + "/alpha"));
    root.write("Config/Sites/slow.xml", Website("slow", base + "/slow"));
    // No site database: the sites are the site files of the test.
    CSiteDatabase::Get().SetSource(std::make_shared<TextDatabase>("<kestrixweb/>"));

    results->SetRequestEventsJoiner(&CSearchRequest::JoinEvents);
    host.appPool.Create(2);
    CKestrixHub::Get().InstallApplication(nullptr, &appListeners);
    m_pages = std::make_unique<Pages>(pagesWritten, resultsAdded);
    results->Register(m_pages.get());
    doc = std::make_unique<CKestrixDoc>(&host);
    doc->Initialize();
    doc->SetHomePageBuilt(true);
    results->CreateThread();

    frame = new wxFrame(nullptr, wxID_ANY, "Kestrix", wxPoint(0, 0), wxSize(720, 120));
    bar = new CToolBarSearchFor(frame, *doc, config.GetConfigFile(), host.appPool.GetPool());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, wxSizerFlags().Expand());
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    CKestrixHub::Get().FireAppStarted();
}

SearchWindowFixture::~SearchWindowFixture() {
    server.releaseStalls();
    results->Unregister(m_pages.get());
    doc->OnCloseDocument();
    frame->Destroy();
    test::PumpFor(std::chrono::milliseconds(20));
    m_pages.reset();
    EndResultsDoc(doc, results, host);
    ReloadRegistryStore();
}

bool SearchWindowFixture::Pump(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
    return test::PumpUntil(
        [&] {
            queue.DispatchPending();
            return done();
        },
        timeout);
}

void SearchWindowFixture::PumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    Pump([&] { return std::chrono::steady_clock::now() >= end; }, duration * 2);
}

std::string SearchWindowFixture::ResultsXml() const {
    return (root.path() / "Web/results/results.xml").string();
}

std::string SearchWindowFixture::ConfigFile() const {
    return GetConfigData().GetConfigFile();
}

} // namespace kestrix::test
