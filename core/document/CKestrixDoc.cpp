#include "core/document/CKestrixDoc.h"

#include "core/base/CException.h"
#include "core/base/CKestrixException.h"
#include "core/base/CKestrixHub.h"
#include "core/config/CConfigData.h"
#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/convert/CResultsConverter.h"
#include "core/convert/CXmlDataIntegrityChecker.h"
#include "core/criteria/CSearchInfo.h"
#include "core/document/CHomePageWriter.h"
#include "core/document/CKestrixDocHost.h"
#include "core/document/CKxdDocumentLoader.h"
#include "core/document/CSearchRequestListener.h"
#include "core/files/CDirWalker.h"
#include "core/files/FileMask.h"
#include "core/pool/CThreadPoolHolder.h"
#include "core/pool/CThreadPoolRequest.h"
#include "core/pool/CThreadPoolRequestMsg.h"
#include "core/pool/CThreadPoolRequestUI.h"
#include "core/results/CResultsPageWriter.h"
#include "core/results/CResultsProcessor.h"
#include "core/search/CSearchContext.h"
#include "core/search/CSearchRequest.h"
#include "core/search/CSearchThreadPool.h"
#include "platform/com/ComPtr.h"
#include "platform/text/AsciiText.h"
#include "platform/win/MessageQueue.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kestrix {

namespace {

CKestrixDocHost& DefaultHost() {
    static CKestrixDocHost* host = new CKestrixDocHost;
    return *host;
}

// The search whose sites folder the calling thread is walking, for OnFile.
struct SiteWalk {
    std::shared_ptr<CSearchContext> search;
    IJobSearchInfo* criteria = nullptr;
};
thread_local SiteWalk* t_walk = nullptr;

} // namespace

CKestrixDoc::CKestrixDoc(CKestrixDocHost* host)
    : m_host(host != nullptr ? host : &DefaultHost())
    , m_requestListener(std::make_shared<CSearchRequestListener>(this)) {
    // Last: listeners may join from other threads as soon as the list is offered.
    CKestrixHub::Get().InstallDocument(this, this, [this] { return IsStopRequested(); });
}

CKestrixDoc::~CKestrixDoc() {
    // First: no listener joins, and no work item, timer or request reaches a document
    // that is going.
    CKestrixHub::Get().RemoveDocument();
    DestroyTimerWindow();
    Revoke();
    m_requestListener->Revoke();
    LeaveResults();
    DestroySearchPool();
}

// --- The document's life ---

bool CKestrixDoc::OnNewDocument() {
    return true;
}

void CKestrixDoc::Initialize() {
    {
        std::lock_guard<std::mutex> lk(m_poolLock);
        if (!m_searchPool) {
            auto pool = std::make_unique<CSearchThreadPool>(Host().GetResultsPoolListener());
            pool->Register(this);
            pool->Create(GetConfigData().IsNT() ? CSearchThreadPool::kThreadsNT
                                                : CSearchThreadPool::kThreads9x);
            m_searchPoolPtr.store(pool.get(), std::memory_order_release);
            m_searchPool = std::move(pool);
        }
    }
    if (CNotifier<CResultsProcessorEvents>* results = Host().GetResultsEvents()) {
        results->Register(this);
        m_joinedResults = true;
    }
    Host().JoinMaintenance(this);
    CreateTimerWindow();
    SetTimer(kTimerHomePage, kHomePageDelayMs);
}

void CKestrixDoc::OnCloseDocument() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    StopSearch();
    // The requests still running end on their own; the document hears no more of them.
    m_requestListener->Revoke();
    DestroySearchPool();
    Host().LeaveMaintenance(this);
    LeaveResults();
    if (std::shared_ptr<CSearchContext> search = GetCurrentSearch()) {
        search->ReleaseCategories();
    }
    Host().ClosePlugIns(GetConfigData().IsNT());
}

bool CKestrixDoc::CanCloseFrame() {
    Host().FireAppClosing();
    return true;
}

void CKestrixDoc::DestroySearchPool() {
    std::unique_ptr<CSearchThreadPool> pool;
    {
        std::lock_guard<std::mutex> lk(m_poolLock);
        m_searchPoolPtr.store(nullptr, std::memory_order_release);
        pool = std::move(m_searchPool);
    }
    if (pool) {
        pool->Destroy();
    }
}

void CKestrixDoc::LeaveResults() {
    if (m_joinedResults.exchange(false)) {
        if (CNotifier<CResultsProcessorEvents>* results = Host().GetResultsEvents()) {
            results->Unregister(this);
        }
    }
}

IThreadPool* CKestrixDoc::ApplicationPool() const {
    IThreadPool* pool = Host().GetApplicationPool();
    return pool != nullptr ? pool : CThreadPoolHolder::GetApplicationPool();
}

// --- Commands ---

bool CKestrixDoc::OnCommand(win::UINT id) {
    switch (id) {
    case kCmdStartSearch:
        if (CanStartSearch()) {
            OnStartSearch();
        }
        return true;
    case kCmdStopSearch:
        StopSearch();
        return true;
    case kCmdUpdateCategories:
        OnUpdateCategories();
        return true;
    case kCmdNewSearch:
        if (OnUpdateNotSearching()) {
            NewSearch();
        }
        return true;
    case kCmdOpen:
        if (OnUpdateNotSearching()) {
            OnFileOpen();
        }
        return true;
    case kCmdSave:
        // A search is saved with Save As only.
        return true;
    case kCmdSaveAs:
        // The view enables it; the results on disk are the last search's only once it ended.
        if (OnUpdateNotSearching()) {
            OnFileSaveAs();
        }
        return true;
    default:
        return false;
    }
}

bool CKestrixDoc::IsCommandEnabled(win::UINT id) {
    switch (id) {
    case kCmdStartSearch:
        return CanStartSearch();
    case kCmdStopSearch:
        return IsSearching();
    case kCmdUpdateCategories:
    case kCmdSave:
        return true;
    default:
        // Save As is the view's to enable.
        return IsNotSearchingCommand(id) && OnUpdateNotSearching();
    }
}

bool CKestrixDoc::CanStartSearch() {
    if (IsSearching()) {
        return false;
    }
    const auto info =
        ComPtr<CSearchInfo>::adopt(new CSearchInfo(GetConfigData().GetCategoriesFile()));
    Fire([&](CKestrixEvents* listener) { listener->FillSearchInfo(this, info.get()); });
    std::int16_t complete = 0;
    info->IsComplete(&complete);
    return complete != 0;
}

bool CKestrixDoc::CreateSearchInfo(IJobSearchInfo** info) {
    if (info == nullptr) {
        return false;
    }
    *info = nullptr;
    if (IsRunning()) {
        return false;
    }
    auto* created = new CSearchInfo(GetConfigData().GetCategoriesFile());
    Fire([&](CKestrixEvents* listener) { listener->FillSearchInfo(this, created); });
    *info = created;
    return true;
}

bool CKestrixDoc::IsRunning() const {
    // Once ended, a search no longer runs, whatever late requests still count.
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    return search && !search->HasEnded() && search->outstanding.load() > 0;
}

bool CKestrixDoc::IsSearching() {
    return IsRunning() || !Host().IsResultsIdle();
}

bool CKestrixDoc::OnStartSearch() {
    // Two searches at once would share the results document and the clone folder.
    if (IsSearching()) {
        return false;
    }
    CConfigData& config = GetConfigData();
    auto info = ComPtr<CSearchInfo>::adopt(new CSearchInfo(config.GetCategoriesFile()));
    auto search = std::make_shared<CSearchContext>(++m_lastGeneration, config.GetCategoriesFile(),
                                                   config.GetSiteFolder());
    search->SetCriteria(info.get());
    // The requests keep the document's listener alive, not the document.
    search->KeepAlive(m_requestListener);
    // The worker's hold, taken now rather than when the worker runs, so that the search
    // counts as running from this moment on.
    search->outstanding = 1;
    m_stopRequested = false;
    {
        std::lock_guard<std::mutex> lk(m_searchLock);
        m_search = search;
    }

    Fire([&](CKestrixEvents* listener) { listener->OnSearchStarting(this); });
    Fire([&](CKestrixEvents* listener) { listener->FillSearchInfo(this, info.get()); });

    if (IThreadPool* pool = ApplicationPool()) {
        // The creation reference of the criteria passes to the work item.
        IJobSearchInfo* const criteria = info.detach();
        new CThreadPoolRequest(this, kWorkSearch, reinterpret_cast<win::LPARAM>(criteria), pool);
    } else {
        DropHold(search);
    }

    CreateTimerWindow();
    const int minutes = config.GetSearchTimeout();
    SetTimer(kTimerSearchTimeout, static_cast<win::UINT>(minutes) * 60000u);
    return true;
}

void CKestrixDoc::StopSearch() {
    m_stopRequested = true;
    if (std::shared_ptr<CSearchContext> search = GetCurrentSearch()) {
        search->Stop();
    }
    Fire([&](CKestrixEvents* listener) { listener->OnStopSearch(this); });
    SetTimer(kTimerForcedEnd, kForcedEndDelayMs);
}

bool CKestrixDoc::IsSiteSelected(const std::string& /*siteFile*/, const std::string& link) {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    return search && search->IsSiteSelected(link);
}

CSearchThreadPool* CKestrixDoc::GetSearchThreadPool() {
    CSearchThreadPool* pool = m_searchPoolPtr.load(std::memory_order_acquire);
    if (pool == nullptr) {
        throw new CKestrixException("CSearchThreadPool* CKestrixDoc::GetSearchThreadPool()");
    }
    return pool;
}

void CKestrixDoc::NotifyConfigChanged() {
    Fire([&](CKestrixEvents* listener) { listener->OnConfigChanged(this); });
}

void CKestrixDoc::NotifySearchForChanged(const std::string& text) {
    Fire([&](CKestrixEvents* listener) { listener->OnSearchForChanged(this, text); });
}

void CKestrixDoc::NotifyCategoriesUpdating() {
    Fire([&](CKestrixEvents* listener) { listener->OnCategoriesUpdating(this); });
}

void CKestrixDoc::NotifyCategoriesUpdated(bool changed) {
    Fire([&](CKestrixEvents* listener) { listener->OnCategoriesUpdated(this, changed); });
}

void CKestrixDoc::ScheduleSelectionRefresh() {
    SetTimer(kTimerSelection, kSelectionDelayMs);
}

void CKestrixDoc::QueueCategoriesChanged() {
    new CThreadPoolRequestMsg(this, kWorkCategoriesChanged, 0);
}

void CKestrixDoc::OnUpdateCategories() {
    NotifyCategoriesUpdating();
    new CThreadPoolRequest(this, kWorkCatalogueCheck, 0, ApplicationPool());
}

// --- State ---

std::shared_ptr<CSearchContext> CKestrixDoc::GetCurrentSearch() const {
    std::lock_guard<std::mutex> lk(m_searchLock);
    return m_search;
}

long CKestrixDoc::GetOutstanding() const {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    return search ? search->outstanding.load() : 0;
}

long CKestrixDoc::GetTotal() const {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    return search ? search->total.load() : 0;
}

long CKestrixDoc::GetFinished() const {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    return search ? search->finished.load() : 0;
}

long CKestrixDoc::GetStarted() const {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    return search ? search->started.load() : 0;
}

std::uint32_t CKestrixDoc::GetSearchGeneration() const {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    return search ? search->GetGeneration() : 0;
}

std::string CKestrixDoc::GetPendingDocumentPath() const {
    std::lock_guard<std::mutex> lk(m_pathLock);
    return m_pendingDocumentPath;
}

void CKestrixDoc::SetPendingDocumentPath(const std::string& path) {
    std::lock_guard<std::mutex> lk(m_pathLock);
    m_pendingDocumentPath = path;
}

bool CKestrixDoc::IsCurrent(const std::shared_ptr<CSearchContext>& search) const {
    std::lock_guard<std::mutex> lk(m_searchLock);
    return search && search == m_search;
}

std::shared_ptr<CSearchContext> CKestrixDoc::LiveSearch(const CUrlProcessor* processor) const {
    if (processor == nullptr) {
        return nullptr;
    }
    const std::shared_ptr<CSearchContext>& search = processor->GetContext();
    if (!search || search->HasEnded() || !IsCurrent(search)) {
        return nullptr;
    }
    return search;
}

// --- Work items ---

void CKestrixDoc::Execute(win::WPARAM code, win::LPARAM data) {
    switch (code) {
    case kWorkCatalogueCheck:
        CXmlDataIntegrityChecker().CheckCategories();
        break;
    case kWorkSearch:
        SearchWork(reinterpret_cast<IJobSearchInfo*>(data));
        break;
    case kWorkHomePage:
        Host().BuildHomePage(this);
        Host().QueueVersionCheck();
        break;
    case kWorkSearchDone:
        if (static_cast<std::uint32_t>(data) == GetSearchGeneration()) {
            Fire([&](CKestrixEvents* listener) { listener->OnSearchDone(this); });
        }
        break;
    case kWorkCategoriesChanged:
        Fire([&](CKestrixEvents* listener) { listener->OnCategoriesChanged(this); });
        break;
    default:
        break;
    }
}

void CKestrixDoc::SearchWork(IJobSearchInfo* criteria) {
    // The work item's reference to the criteria, released whatever happens below.
    const auto held = ComPtr<IJobSearchInfo>::adopt(criteria);
    if (!held) {
        return;
    }
    std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    if (!search || search->GetCriteria() != criteria) {
        return; // an older search's worker, overtaken before it ran
    }
    // Whatever happens below, the worker's hold is dropped (before the criteria go),
    // or the search would show as running until its time-out.
    struct WorkerHold {
        CKestrixDoc& doc;
        const std::shared_ptr<CSearchContext>& search;
        ~WorkerHold() { doc.DropHold(search); }
    } hold{*this, search};

    Fire([&](CKestrixEvents* listener) { listener->OnSearchStarted(this, criteria); });
    if (search->WaitForStop(std::chrono::milliseconds(kSearchWorkPauseMs))) {
        return;
    }
    QueueSiteRequest(new CSearchRequest(std::string(), criteria, search));

    SiteWalk walk{search, criteria};
    t_walk = &walk;
    struct WalkEnd {
        ~WalkEnd() { t_walk = nullptr; }
    } walkEnd;
    CDirWalker walker;
    walker.Register(this);
    walker.Walk(search->GetSitesFolder(), "xml");
    walker.Unregister(this);

    search->WaitForStop(std::chrono::milliseconds(kSearchWorkPauseMs));
}

void CKestrixDoc::OnDirectory(CDirWalker* /*walker*/, const std::string& /*fullPath*/,
                              const std::string& name, bool& recurse) {
    recurse = !SameFileName(name, CSearchContext::kCloneFolder);
}

void CKestrixDoc::OnFile(CDirWalker* walker, const std::string& fullPath,
                         const std::string& /*name*/) {
    SiteWalk* walk = t_walk;
    if (walk == nullptr) {
        return;
    }
    if (walk->search->IsStopped()) {
        walker->SetStop();
        return;
    }
    QueueSiteRequest(new CSearchRequest(fullPath, walk->criteria, walk->search));
}

void CKestrixDoc::QueueSiteRequest(CSearchRequest* request) {
    // The new request's one reference: the pool's once queued, else it goes here.
    auto held = ComPtr<CSearchRequest>::adopt(request);
    // Joined before it is queued, so that no website it announces is missed.
    request->GetProcessor().GetDefinitionEvents().Register(m_requestListener.get());
    std::lock_guard<std::mutex> lk(m_poolLock);
    if (m_searchPool) {
        m_searchPool->QueueRequest(held.detach());
    } else {
        held = nullptr;
    }
}

void CKestrixDoc::DropHold(const std::shared_ptr<CSearchContext>& search) {
    if (search->outstanding.fetch_sub(1) - 1 == 0) {
        EndSearch(search);
    }
}

void CKestrixDoc::EndSearch(const std::shared_ptr<CSearchContext>& search) {
    if (!search->ClaimEnd()) {
        return;
    }
    if (IsCurrent(search)) {
        IJobSearchInfo* criteria = search->GetCriteria();
        Fire([&](CKestrixEvents* listener) { listener->OnSearchFinished(this, criteria); });
        search->SetFinishTold();
        QueueDoneWhenReady(search);
    }
    search->ReleaseCategories();
}

void CKestrixDoc::QueueDoneWhenReady(const std::shared_ptr<CSearchContext>& search) {
    if (!search->IsReadyForDone() || !search->ClaimDone()) {
        return;
    }
    KillTimer(kTimerSearchTimeout);
    // The item carries the search's number: it tells of that search only.
    new CThreadPoolRequestUI(this, kWorkSearchDone,
                             static_cast<win::LPARAM>(search->GetGeneration()), ApplicationPool());
}

void CKestrixDoc::ForceEnd() {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    // One exchange: of the forced end and the last request's decrement, whichever
    // comes second finds the count at 0 or below and ends nothing.
    if (search && search->outstanding.exchange(0) > 0) {
        EndSearch(search);
    }
}

// --- Events of the site requests ---

void CKestrixDoc::OnWebsiteFound(CXmlConfigProcessor* processor, const std::string& siteFile,
                                 const std::string& link, const std::string& /*friendlyName*/,
                                 bool mapped) {
    auto* source = dynamic_cast<CUrlProcessor*>(processor);
    const std::shared_ptr<CSearchContext> search = LiveSearch(source);
    if (!search || search->IsStopped()) {
        return;
    }
    if (!mapped && !search->IsCloneFile(siteFile) && !search->IsSiteSelected(link)) {
        return;
    }
    ComPtr<IJobSearchInfo> criteria;
    if (!source->GetSearchInfo(criteria.put())) {
        return;
    }
    QueueSiteRequest(new CSearchRequest(siteFile, criteria.get(), link, search));
}

void CKestrixDoc::OnRequestQueued(CSearchThreadPool* /*pool*/, IThreadPoolRequest* request) {
    CSearchRequest* search = CSearchRequest::FromRequest(request);
    if (search == nullptr || !search->GetProcessor().GetContext()) {
        return;
    }
    CUrlProcessor& processor = search->GetProcessor();
    processor.GetEvents().Register(m_requestListener.get());
    // Counted in the request's own search, whichever search is current now.
    const std::shared_ptr<CSearchContext>& context = processor.GetContext();
    context->outstanding.fetch_add(1);
    context->total.fetch_add(1);
}

void CKestrixDoc::OnProcessingStarted(CUrlProcessor* processor) {
    if (processor == nullptr || !processor->GetContext()) {
        return;
    }
    const std::shared_ptr<CSearchContext>& context = processor->GetContext();
    const long started = context->started.fetch_add(1) + 1;
    if (LiveSearch(processor)) {
        const long total = context->total.load();
        Fire([&](CKestrixEvents* listener) { listener->OnSiteStarted(this, started, total); });
    }
}

void CKestrixDoc::OnProcessingFinished(CUrlProcessor* processor, IJobSearchInfo* /*info*/) {
    if (processor == nullptr || !processor->GetContext()) {
        return;
    }
    const std::shared_ptr<CSearchContext> context = processor->GetContext();
    const long finished = context->finished.fetch_add(1) + 1;
    if (LiveSearch(processor)) {
        const long total = context->total.load();
        Fire([&](CKestrixEvents* listener) { listener->OnSiteFinished(this, finished, total); });
    }
    DropHold(context);
}

// --- Events of the results thread ---

void CKestrixDoc::OnResultAdded(CResultsProcessor* /*processor*/, _tagSiteMessage* /*message*/) {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    if (search && !search->HasEnded() && search->resultsAdded.fetch_add(1) + 1 > kResultCap &&
        search->ClaimResultCap()) {
        StopSearch();
    }
}

void CKestrixDoc::OnResultsCompleted(CResultsProcessor* /*processor*/) {
    const std::shared_ptr<CSearchContext> search = GetCurrentSearch();
    // Only a completion after the end counts: one before it is the results thread's
    // stop timer (the finish completes the document once more) or the search before's.
    // Done then never comes before finished, whatever stopped the search.
    if (!search || !search->HasEnded()) {
        return;
    }
    search->SetResultsComplete();
    QueueDoneWhenReady(search);
}

void CKestrixDoc::OnSiteLimitReached(CResultsProcessor* /*processor*/, const std::string& siteName,
                                     const std::string& siteLink) {
    Fire([&](CKestrixEvents* listener) { listener->OnStopSite(this, siteName, siteLink); });
}

// --- Timers ---

void CKestrixDoc::KillTimer(win::UINT id) {
    if (const win::HWND window = GetTimerWindow()) {
        win::KillTimer(window, id);
    }
}

void CKestrixDoc::OnTimer(win::UINT_PTR id) {
    // Each arming fires once.
    KillTimer(static_cast<win::UINT>(id));
    switch (id) {
    case kTimerHomePage:
        new CThreadPoolRequestUI(this, kWorkHomePage, 0, ApplicationPool());
        if (!GetPendingDocumentPath().empty()) {
            Host().SetStatusIcon("Shell command processed", kShellCommandIcon);
        }
        break;
    case kTimerSelection:
        Fire([&](CKestrixEvents* listener) { listener->OnSelectionChanged(this); });
        break;
    case kTimerForcedEnd:
        ForceEnd();
        KillTimer(kTimerSearchTimeout);
        break;
    case kTimerSearchTimeout:
        StopSearch();
        break;
    default:
        break;
    }
}

// --- Document commands ---

namespace {

CKestrixDocHost::FileDialog DocumentDialog(bool save) {
    CKestrixDocHost::FileDialog dialog;
    dialog.save = save;
    dialog.defaultExtension = CKestrixDoc::kDocumentExtension;
    dialog.initialName = CKestrixDoc::kDocumentInitialName;
    dialog.filter = CKestrixDoc::kDocumentFilter;
    dialog.initialFolder = GetConfigData().GetRootFolder() + CKestrixDoc::kResultsFolderName;
    dialog.overwritePrompt = true;
    dialog.hideReadOnly = true;
    std::error_code ignored;
    std::filesystem::create_directories(dialog.initialFolder, ignored);
    return dialog;
}

std::string Failure(const char* what, const std::string& path, const std::string& reason) {
    return std::string(what) + " \"" + path + "\": " + reason + ".";
}

} // namespace

bool CKestrixDoc::OnUpdateNotSearching() {
    return !IsSearching();
}

bool CKestrixDoc::IsNotSearchingCommand(win::UINT id) {
    switch (id) {
    case kCmdNewSearch:
    case kCmdOpen:
    case kCmdBack:
    case kCmdForward:
    case kCmdRefresh:
    case kCmdHome:
    case kCmdPrint:
    case kCmdPrintPreview:
    case kCmdNewCategory:
        return true;
    default:
        return false;
    }
}

bool CKestrixDoc::ClearSelection(const std::string& path, std::string* error) {
    return CSafeXmlFile::Update(
        path,
        [](xml::XmlDocument& document) {
            CConfigFormat::ClearSelection(document);
            return true;
        },
        error);
}

void CKestrixDoc::NewSearch() {
    Host().SetWaitCursor(true);
    try {
        Fire([&](CKestrixEvents* listener) { listener->OnNewSearch(this); });
        CConfigData& config = GetConfigData();
        ClearSelection(config.GetCategoriesFile());
        ClearSelection(config.GetConfigFile());
        CSafeXmlFile::Update(config.GetConfigFile(), [](xml::XmlDocument& document) {
            CConfigFile::SelectAllStates(document);
            return true;
        });
        NotifyConfigChanged();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    Host().SetWaitCursor(false);
}

void CKestrixDoc::OnFileOpen() {
    std::string path;
    if (Host().AskFileName(DocumentDialog(false), path)) {
        OpenDocument(path);
    }
}

void CKestrixDoc::OnFileSaveAs() {
    Host().SetStatusIcon("Save file", kSaveFileIcon);
    std::string path;
    if (Host().AskFileName(DocumentDialog(true), path)) {
        std::filesystem::path chosen(path);
        if (!chosen.has_extension()) {
            chosen += std::string(".") + kDocumentExtension;
        }
        std::string error;
        CResultsConverter converter;
        converter.SetDestPath(chosen.string());
        converter.SetSourcePath(GetConfigData().GetWebFolder() + "results/results.xml");
        // An extension outside the table leaves the format unset, which Convert reports.
        converter.SetFormat(chosen.extension().string().substr(1));
        if (!converter.Convert(&error)) {
            Host().ShowDocumentError(Failure("Cannot save", chosen.string(), error));
        } else if (text::EqualsNoCase(chosen.extension().string(),
                                      std::string(".") + kDocumentExtension)) {
            // Only a document can be opened again; a page saved as HTML is not listed.
            Host().AddToRecentFileList(chosen.string());
        }
    }
    // Back to the icon's automatic state.
    Host().SetStatusIcon(std::string(), 0);
}

bool CKestrixDoc::OpenDocument(const std::string& path) {
    std::string error;
    if (OnOpenDocument(path, &error)) {
        // A path still pending is opened, and listed, once the home page is built.
        if (GetPendingDocumentPath() != path) {
            Host().AddToRecentFileList(path);
        }
        return true;
    }
    Host().ShowDocumentError(Failure("Cannot open", path, error));
    return false;
}

bool CKestrixDoc::OnOpenDocument(const std::string& path, std::string* error) {
    {
        // Under the lock that BuildHomePage takes the pending path with, so a path is
        // either opened there or here, never lost in between.
        std::lock_guard<std::mutex> lk(m_pathLock);
        if (!m_homePageBuilt.load()) {
            m_pendingDocumentPath = path;
            return true;
        }
    }
    try {
        CKxdDocumentLoader loader;
        CConfigData& config = GetConfigData();
        if (!loader.Load(path, error) ||
            !loader.Apply(config.GetConfigFile(), config.GetCategoriesFile(), error)) {
            return false;
        }
        if (CResultsProcessor* results = Host().GetResultsProcessor()) {
            results->SaveAndRender(loader.GetDocument(), true);
        } else if (!CResultsPageWriter::SaveAndRender(loader.GetDocument(), config.GetWebFolder(),
                                                      nullptr, error)) {
            return false;
        }
        NotifyConfigChanged();
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    if (error != nullptr) {
        *error = "the document could not be loaded";
    }
    return false;
}

void CKestrixDoc::BuildHomePage() {
    bool unpacked = false;
    try {
        unpacked = Host().DeployWebFolder();
        CConfigData& config = GetConfigData();
        std::string page;
        const bool written = CHomePageWriter::Write(
            config.GetConfigFile(), config.GetCategoriesFile(), config.GetWebFolder(), &page);
        if (written && GetPendingDocumentPath().empty()) {
            Fire([&](CKestrixEvents* listener) { listener->OnHomePageReady(this, page); });
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    if (unpacked) {
        NotifyConfigChanged();
    }
    std::string pending;
    {
        std::lock_guard<std::mutex> lk(m_pathLock);
        m_homePageBuilt = true;
        pending.swap(m_pendingDocumentPath);
    }
    if (!pending.empty()) {
        OpenDocument(pending);
    }
}

} // namespace kestrix
