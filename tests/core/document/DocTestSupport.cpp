#include "tests/core/document/DocTestSupport.h"

#include "tests/support/ProgramTree.h"

#include <fstream>

namespace kestrix::test {

// --- FakeResults ---

void FakeResults::OnRequestQueued(CSearchThreadPool* /*pool*/, IThreadPoolRequest* request) {
    CSearchRequest* search = CSearchRequest::FromRequest(request);
    if (search == nullptr) {
        return;
    }
    CUrlProcessor& processor = search->GetProcessor();
    processor.GetEvents().Register(this);
    std::lock_guard<std::mutex> lk(m_lock);
    m_queued.push_back(
        {processor.GetSiteFile(), processor.GetWebsiteLink(), processor.GetGeneration()});
}

void FakeResults::OnProcessingFinished(CUrlProcessor* processor, IJobSearchInfo* /*info*/) {
    std::unique_lock<std::mutex> lk(m_lock);
    const std::string& file = processor->GetSiteFile();
    if (m_hangSuffix.empty() || file.size() < m_hangSuffix.size() ||
        file.compare(file.size() - m_hangSuffix.size(), m_hangSuffix.size(), m_hangSuffix) != 0) {
        return;
    }
    ++m_hanging;
    m_changed.notify_all();
    m_changed.wait(lk, [&] { return m_released; });
    --m_hanging;
    m_changed.notify_all();
}

void FakeResults::HangFilesEndingWith(std::string suffix) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_hangSuffix = std::move(suffix);
    m_released = false;
}

void FakeResults::Release() {
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
}

bool FakeResults::WaitForHanging(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lk(m_lock);
    return m_changed.wait_for(lk, timeout, [&] { return m_hanging >= count; });
}

std::vector<QueuedRequest> FakeResults::Queued() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_queued;
}

std::vector<std::string> FakeResults::QueuedLinks() const {
    std::vector<std::string> links;
    for (const QueuedRequest& request : Queued()) {
        if (!request.link.empty()) {
            links.push_back(request.link);
        }
    }
    return links;
}

std::vector<std::string> FakeResults::QueuedFiles() const {
    std::vector<std::string> files;
    for (const QueuedRequest& request : Queued()) {
        if (request.link.empty()) {
            files.push_back(request.siteFile);
        }
    }
    return files;
}

// --- RecordingListener ---

void RecordingListener::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    ++starting;
}

void RecordingListener::FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) {
    info->SetKeyword(keyword.c_str());
    info->SetStates(states.c_str());
    info->SetSitesCount(sitesCount);
}

void RecordingListener::OnSearchStarted(CKestrixDoc* /*doc*/, IJobSearchInfo* info) {
    startedWith = info;
    ++started;
}

void RecordingListener::OnSearchFinished(CKestrixDoc* /*doc*/, IJobSearchInfo* info) {
    finishedWith = info;
    {
        std::lock_guard<std::mutex> lk(lock);
        ends.push_back("finished");
    }
    ++finished;
}

void RecordingListener::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    {
        std::lock_guard<std::mutex> lk(lock);
        ends.push_back("done");
    }
    ++done;
}

void RecordingListener::OnStopSearch(CKestrixDoc* doc) {
    CKestrixEventsListener::OnStopSearch(doc);
    ++stops;
}

void RecordingListener::OnSiteStarted(CKestrixDoc* /*doc*/, long /*started*/, long /*total*/) {
    ++siteStarted;
}

void RecordingListener::OnSiteFinished(CKestrixDoc* /*doc*/, long finishedCount, long /*total*/) {
    // Ends on several threads report out of order: keep the highest.
    long seen = mostFinished.load();
    while (finishedCount > seen && !mostFinished.compare_exchange_weak(seen, finishedCount)) {
    }
    ++siteFinished;
}

void RecordingListener::OnSelectionChanged(CKestrixDoc* /*doc*/) {
    ++selectionChanged;
}

void RecordingListener::OnStopSite(CKestrixDoc* /*doc*/, const std::string& /*siteName*/,
                                   const std::string& siteLink) {
    std::lock_guard<std::mutex> lk(lock);
    stoppedSites.push_back(siteLink);
}

void RecordingListener::OnCategoriesChanged(CKestrixDoc* /*doc*/) {
    ++categoriesChanged;
}

// --- DocFixture ---

DocFixture::DocFixture(bool ntFamily)
    : configHome(root.path() / "home")
    , host(results) {
    GetConfigData().SetNT(ntFamily);
    MakeProgramTree(root, false);
    root.mkdir("Config/Sites");
    SetDatabase("");
    WriteCategories({});
    host.appPool.Create(2);
    CKestrixHub::Get().InstallApplication(nullptr, &appListeners);
    CKestrixHub::Get().FireAppStarted();
    doc = std::make_unique<CKestrixDoc>(&host);
    doc->Initialize();
    listener = std::make_unique<TAttachedListener<RecordingListener>>();
}

DocFixture::~DocFixture() {
    results.Release();
    listener.reset();
    doc->OnCloseDocument();
    doc.reset();
    host.appPool.Destroy();
    CKestrixHub::Get().RemoveApplication();
    CSiteDatabase::Get().SetSource(nullptr);
    GetConfigData().SetNT(true);
}

void DocFixture::SetDatabase(const std::string& websites) {
    CSiteDatabase::Get().SetSource(
        std::make_shared<TextDatabase>("<kestrixweb>" + websites + "</kestrixweb>"));
}

void DocFixture::WriteSiteFile(const std::string& relative, const std::string& websites) {
    root.write("Config/Sites/" + relative, "<kestrixweb>" + websites + "</kestrixweb>");
}

void DocFixture::WriteCategories(const std::vector<std::string>& sites) {
    std::string text = "<config><categories><category name=\"Jobs\" id=\"jobs\">";
    for (const std::string& site : sites) {
        text += "<site " + site + "/>";
    }
    text += "</category></categories></config>";
    root.write("Config/kestrix.categories.xml", text);
}

std::string DocFixture::Website(const std::string& link, const std::string& base,
                                const std::string& inner) {
    return "<website link=\"" + link + "\" friendlyname=\"" + link + " site\"><url link=\"" + base +
           "/" + link + "\" method=\"GET\"/>" + inner + "</website>";
}

bool DocFixture::RunSearch(std::chrono::milliseconds timeout) {
    const int before = listener->finished.load();
    if (!doc->OnStartSearch()) {
        return false;
    }
    return PumpUntil([&] { return listener->finished.load() > before; }, timeout);
}

} // namespace kestrix::test
