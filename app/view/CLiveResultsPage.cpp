#include "app/view/CLiveResultsPage.h"

#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"
#include "core/config/CConfigData.h"
#include "core/criteria/CEnumSiteCategoriesImpl.h"
#include "core/document/CKestrixDoc.h"
#include "core/engine/PageContext.h"
#include "core/http/ReadStatus.h"
#include "core/results/CResultsProcessor.h"
#include "core/search/CSearchRequest.h"
#include "core/search/CSearchThreadPool.h"
#include "core/search/_tagSiteMessage.h"
#include "interfaces/IEnumSelCategories.h"
#include "interfaces/IJobSearchInfo.h"
#include "platform/browser/JsonText.h"
#include "platform/browser/WebBrowser.h"
#include "platform/text/HtmlText.h"

#include <chrono>
#include <dlfcn.h>
#include <wx/utils.h>
#include <wx/webview.h>

namespace kestrix {

namespace {

// The page's helper, defined on first use: an id -> element cache (misses
// included: the page's ids do not change while it is shown), the counters'
// values, and statuses that stay once they say a site failed. Scripts carry a
// sequence number and are applied in that order, whatever order the engine
// runs them in.
constexpr const char* kHelper = R"JS(if(!window.__kestrixLive){window.__kestrixLive=(function(){
var cache=Object.create(null),counts=Object.create(null),pending=Object.create(null),next=-1;
function el(id){if(id in cache){var e=cache[id];if(!e||e.isConnected)return e;}
var f=window.__kestrix?window.__kestrix.byId(id):document.getElementById(id);cache[id]=f||null;return f||null;}
function bump(id){var e=el(id);if(!e)return;var n=counts[id];if(n===undefined){n=parseInt(e.textContent,10);if(isNaN(n))n=0;}
n+=1;counts[id]=n;e.textContent=String(n);}
function guard(f){try{f();}catch(e){}}
return{run:function(n,f){if(next<0)next=n;if(n<next){guard(f);return;}pending[n]=f;
while(next in pending){var g=pending[next];delete pending[next];next++;guard(g);}},
insert:function(items){for(var i=0;i<items.length;i++){var it=items[i];var ul=el(it[0]);
if(ul){ul.insertAdjacentHTML('beforeend','<li>'+it[3]+'</li>');}bump(it[1]);bump(it[2]);}},
status:function(ids,text){for(var i=0;i<ids.length;i++){var e=el(ids[i]);if(!e)continue;var t=e.textContent;
if(t.indexOf('Not Available')>=0||t.indexOf('Timed out')>=0)continue;e.textContent=text;}}};})();}
)JS";

std::string Replace(std::string text, char from, char to) {
    for (char& c : text) {
        if (c == from) {
            c = to;
        }
    }
    return text;
}

// Only http and https become links; anything else is shown as text.
std::string LinkOrText(const std::string& href, const std::string& text,
                       const std::string& openRoot) {
    const std::string shown = text::EscapeHtml(text);
    if (!text::IsWebAddress(href)) {
        return shown;
    }
    if (!openRoot.empty()) {
        // Both values are JS string literals inside an HTML attribute.
        const std::string call = "javascript:openByRoot(" + browser::JsonString(openRoot) + ", " +
                                 browser::JsonString(href) + ");";
        return "<a href=\"" + text::EscapeHtml(call) + "\">" + shown + "</a>";
    }
    return "<a target=\"_kestrix\" href=\"" + text::EscapeHtml(href) + "\">" + shown + "</a>";
}

// The engine's calls that run a script without an answer, found in the
// already loaded engine library.
using EvaluateScript = void (*)(void* view, const char* script, long length, const char* world,
                                const char* sourceUri, void* cancellable, void* callback,
                                void* data);
using RunJavaScript = void (*)(void* view, const char* script, void* cancellable, void* callback,
                               void* data);
struct EngineCalls {
    EvaluateScript evaluate = nullptr;
    RunJavaScript run = nullptr;
};
const EngineCalls& Engine() {
    static const EngineCalls calls = [] {
        EngineCalls found;
        found.evaluate = reinterpret_cast<EvaluateScript>(
            dlsym(RTLD_DEFAULT, "webkit_web_view_evaluate_javascript"));
        found.run =
            reinterpret_cast<RunJavaScript>(dlsym(RTLD_DEFAULT, "webkit_web_view_run_javascript"));
        return found;
    }();
    return calls;
}

} // namespace

// Joins the requests' event lists in the page's place. It is never deleted:
// a request may outlive the page, and then finds the page gone by the flag.
class CLiveResultsPage::RequestTap final : public CUrlProcessorEvents {
public:
    RequestTap(CLiveResultsPage* page, std::shared_ptr<Shared> shared)
        : m_page(page)
        , m_shared(std::move(shared)) {}

    // A search thread.
    void OnReadingUrl(CUrlProcessor* /*processor*/, _tagPageContext* context) override {
        if (m_shared->stopRequested || !m_shared->alive || CUiAdapter::Get() == nullptr) {
            return;
        }
        std::shared_ptr<_tagSiteMessage> record = Record(context);
        CUiAdapter::Get()->Post([page = m_page, shared = m_shared, record] {
            if (shared->alive) {
                page->SetSiteStatus(*record, kReading);
            }
        });
    }
    // A search thread: waits until the status is shown.
    void OnPageParsed(CUrlProcessor* /*processor*/, _tagPageContext* context) override {
        if (!m_shared->alive || CUiAdapter::Get() == nullptr) {
            return;
        }
        std::shared_ptr<_tagSiteMessage> record = Record(context);
        CUiAdapter::Get()->Send([page = m_page, shared = m_shared, record] {
            if (shared->alive) {
                page->SetSiteStatus(*record, StatusFor(record->request.readStatus));
            }
        });
    }

private:
    static std::shared_ptr<_tagSiteMessage> Record(_tagPageContext* context) {
        auto record = std::make_shared<_tagSiteMessage>();
        if (context->request != nullptr) {
            record->request = *context->request;
        }
        record->tickCount = context->tickCount;
        return record;
    }

    CLiveResultsPage* const m_page;
    const std::shared_ptr<Shared> m_shared;
};

CLiveResultsPage::CLiveResultsPage(browser::WebBrowser& browser)
    : m_browser(browser)
    , m_shared(std::make_shared<Shared>())
    , m_tap(new RequestTap(this, m_shared)) {
    Attach();
}

CLiveResultsPage::~CLiveResultsPage() {
    m_shared->alive = false;
    Unregister();
    LeaveResults();
    if (m_siteCategories != nullptr) {
        m_siteCategories->Release();
    }
    // m_tap stays: requests still running may hold it.
}

// --- Ids and fragments ---

std::string CLiveResultsPage::CategoryId(const std::string& category) {
    return Replace(Replace(category, ' ', '_'), '\'', '_');
}

std::string CLiveResultsPage::SiteElementId(const std::string& category, const std::string& site) {
    return CategoryId(category) + "____" + Replace(site, '\'', '_');
}

std::string CLiveResultsPage::ResultFragment(const _tagSearchResult& result,
                                             const std::string& openRoot) {
    std::string html = LinkOrText(result.href, result.text, openRoot);
    if (!result.descr.empty()) {
        html += ", " + text::EscapeHtml(result.descr);
    }
    if (!result.descrlong.empty()) {
        html += "<br>" + text::EscapeHtml(result.descrlong);
    }
    if (!result.company.empty()) {
        html += "<br>Company: <b>" + text::EscapeHtml(result.company) + "</b>";
    }
    if (!result.location.empty()) {
        html += "<br>Location: <font color=\"#008000\">" + text::EscapeHtml(result.location) +
                "</font>";
    }
    if (!result.state.empty()) {
        html += "<br>State: <font color=\"#000080\">" + text::EscapeHtml(result.state) + "</font>";
    }
    return html;
}

std::string CLiveResultsPage::StatusFor(std::int32_t readStatus) {
    if (readStatus == kReadTimedOut) {
        return kTimedOut;
    }
    if (readStatus == kReadNotAvailable) {
        return kNotAvailable;
    }
    return {};
}

std::string CLiveResultsPage::InsertScript(const std::vector<Insertion>& insertions) {
    std::string items;
    for (const Insertion& it : insertions) {
        items += items.empty() ? "[" : ",[";
        items += browser::JsonString("ul" + it.list) + "," +
                 browser::JsonString(it.categoryCounter) + "," +
                 browser::JsonString(it.siteCounter) + "," + browser::JsonString(it.html) + "]";
    }
    return std::string(kHelper) + "window.__kestrixLive.insert([" + items + "]);";
}

std::string CLiveResultsPage::StatusScript(const std::vector<std::string>& statusIds,
                                           const std::string& status) {
    std::string ids;
    for (const std::string& id : statusIds) {
        ids += (ids.empty() ? "" : ",") + browser::JsonString("spSiteStatus" + id);
    }
    return std::string(kHelper) + "window.__kestrixLive.status([" + ids + "]," +
           browser::JsonString(status) + ");";
}

// --- Handlers (UI thread) ---

void CLiveResultsPage::RunScript(const std::string& script) {
    const std::string sequenced = Sequenced(script, m_sequence++);
    auto* view = dynamic_cast<wxWebView*>(m_browser.GetWindow());
    void* engine = view != nullptr ? view->GetNativeBackend() : nullptr;
    // Asynchronous, straight to the engine with no answer asked: the UI thread
    // never waits for the page. (wx's own asynchronous call hands its answer
    // through a counter that its waiting call shares, which then reads another
    // script's answer.)
    if (engine != nullptr) {
        if (const EvaluateScript evaluate = Engine().evaluate) {
            evaluate(engine, sequenced.c_str(), static_cast<long>(sequenced.size()), nullptr,
                     nullptr, nullptr, nullptr, nullptr);
            return;
        }
        if (const RunJavaScript run = Engine().run) {
            run(engine, sequenced.c_str(), nullptr, nullptr, nullptr);
            return;
        }
    }
    // An engine without either call: the waiting call of the browser.
    m_browser.RunScript(sequenced);
}

std::string CLiveResultsPage::Sequenced(const std::string& script, std::uint64_t number) {
    const std::string call = script.substr(std::string_view(kHelper).size());
    return std::string(kHelper) + "window.__kestrixLive.run(" + std::to_string(number) +
           ",function(){" + call + "});";
}

void CLiveResultsPage::StartSearch() {
    if (m_siteCategories != nullptr) {
        m_siteCategories->Release();
        m_siteCategories = nullptr;
    }
    m_categories = xml::XmlDocument();
    const std::string& file = GetConfigData().GetCategoriesFile();
    xml::XmlNode node;
    if (m_categories.loadFile(file)) {
        node = m_categories.root().selectSingleNode("/config/categories").node();
    }
    CEnumSiteCategoriesImpl::Create(&m_siteCategories, node, file);
    m_resultCount = 0;
}

std::vector<std::string> CLiveResultsPage::CategoriesOf(const std::string& site) {
    std::vector<std::string> names;
    if (m_siteCategories == nullptr) {
        return names;
    }
    m_siteCategories->SetSite(site.c_str());
    const char* name = nullptr;
    while (m_siteCategories->Next(1, &name, nullptr) == S_OK) {
        names.emplace_back(name);
    }
    return names;
}

void CLiveResultsPage::InsertResult(const _tagSiteMessage& record) {
    const auto started = std::chrono::steady_clock::now();
    if (!record.result) {
        return;
    }
    const std::string openRoot = record.rule ? record.rule->openroot : std::string();
    const std::string html = ResultFragment(*record.result, openRoot);
    std::vector<Insertion> insertions;
    for (const std::string& category : CategoriesOf(record.request.siteName)) {
        const std::string id = SiteElementId(category, record.request.siteName);
        insertions.push_back({id, "span" + CategoryId(category) + "ItemsCountIn",
                              "spanSiteResultsCount" + id, html});
    }
    if (!insertions.empty()) {
        RunScript(InsertScript(insertions));
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    m_lastInsertionMs = static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void CLiveResultsPage::SetSiteStatus(const _tagSiteMessage& record, const std::string& status) {
    std::vector<std::string> ids;
    for (const std::string& category : CategoriesOf(record.request.siteName)) {
        ids.push_back(SiteElementId(category, record.request.siteName));
        for (const std::string& mapped : record.request.mapSiteNames) {
            ids.push_back(SiteElementId(category, mapped));
        }
    }
    if (!ids.empty()) {
        RunScript(StatusScript(ids, status));
    }
}

void CLiveResultsPage::FinishSearch(IJobSearchInfo* criteria) {
    if (criteria == nullptr) {
        return;
    }
    wxBusyCursor wait;
    IEnumSelCategories* categories = nullptr;
    if (criteria->EnumSelCategories(&categories) != S_OK || categories == nullptr) {
        return;
    }
    std::vector<std::string> ids;
    const char* category = nullptr;
    while (categories->Next(1, &category, nullptr) == S_OK) {
        const std::string name = category;
        IEnumString* sites = nullptr;
        if (categories->EnumCurrentSites(&sites) == S_OK && sites != nullptr) {
            const char* site = nullptr;
            while (sites->Next(1, &site, nullptr) == S_OK) {
                ids.push_back(SiteElementId(name, site));
            }
            sites->Release();
        }
    }
    categories->Release();
    if (!ids.empty()) {
        RunScript(StatusScript(ids, {}));
    }
}

// --- Listener events ---

void CLiveResultsPage::SetResultsProcessor(CResultsProcessor* processor) {
    LeaveResults();
    std::lock_guard lock(m_resultsLock);
    m_results = processor;
    if (m_results != nullptr) {
        m_results->CNotifier<CResultsProcessorEvents>::Register(this);
    }
}

void CLiveResultsPage::LeaveResults() {
    std::lock_guard lock(m_resultsLock);
    if (m_results != nullptr) {
        m_results->CNotifier<CResultsProcessorEvents>::Unregister(this);
        m_results = nullptr;
    }
}

void CLiveResultsPage::OnAppStarted(CKestrixApp* app) {
    CKestrixEventsListener::OnAppStarted(app);
    if (app != nullptr && app->GetResultsThread() != nullptr) {
        SetResultsProcessor(app->GetResultsThread());
    }
    if (CKestrixDoc* doc = app != nullptr ? app->GetDocument() : nullptr) {
        try {
            doc->GetSearchThreadPool()->CNotifier<CSearchThreadPoolEvents>::Register(this);
        } catch (CException* e) {
            e->Delete();
        }
    }
}

void CLiveResultsPage::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    m_shared->stopRequested = false;
}

void CLiveResultsPage::OnStopSearch(CKestrixDoc* doc) {
    CKestrixEventsListener::OnStopSearch(doc);
    m_shared->stopRequested = true;
}

void CLiveResultsPage::OnSearchStarted(CKestrixDoc* /*doc*/, IJobSearchInfo* /*info*/) {
    // Counted from here: results of this search may arrive before the UI thread runs.
    m_resultCount = 0;
    if (CUiAdapter* adapter = CUiAdapter::Get()) {
        adapter->Post([this, shared = m_shared] {
            if (shared->alive) {
                StartSearch();
            }
        });
    }
}

void CLiveResultsPage::OnSearchFinished(CKestrixDoc* /*doc*/, IJobSearchInfo* info) {
    CUiAdapter* adapter = CUiAdapter::Get();
    if (adapter == nullptr || info == nullptr) {
        return;
    }
    info->AddRef();
    const bool posted = adapter->Post([this, shared = m_shared, info] {
        if (shared->alive) {
            FinishSearch(info);
        }
        info->Release();
    });
    if (!posted) {
        info->Release();
    }
}

void CLiveResultsPage::OnResultAdded(CResultsProcessor* processor, _tagSiteMessage* message) {
    if (m_shared->stopRequested || message == nullptr) {
        return;
    }
    if (m_resultCount.fetch_add(1) + 1 > kResultCap) {
        CKestrixDoc* doc = m_doc != nullptr ? m_doc : FindTheDocument();
        if (doc != nullptr) {
            doc->StopSearch();
        }
        return;
    }
    CUiAdapter* adapter = CUiAdapter::Get();
    if (adapter == nullptr) {
        return;
    }
    auto record = std::make_shared<_tagSiteMessage>(*message);
    const bool shown = adapter->Send([this, shared = m_shared, record] {
        if (shared->alive) {
            InsertResult(*record);
        }
    });
    if (processor != nullptr) {
        processor->ReportInsertion(shown ? std::optional<std::int32_t>(m_lastInsertionMs.load())
                                         : std::nullopt);
    }
}

void CLiveResultsPage::OnRequestQueued(CSearchThreadPool* /*pool*/, IThreadPoolRequest* request) {
    CSearchRequest::JoinEvents(request, m_tap);
}

} // namespace kestrix
