#include "core/results/CResultsProcessor.h"

#include "core/base/CException.h"
#include "core/base/CKestrixException.h"
#include "core/base/CKestrixHub.h"
#include "core/config/CConfigData.h"
#include "core/engine/CCloneFileWriter.h"
#include "core/engine/PageContext.h"
#include "core/files/CFolderUtils.h"
#include "core/results/CResultsDocument.h"
#include "core/results/CResultsPacing.h"
#include "core/results/CResultsPageWriter.h"
#include "core/results/ResultsProcessorMessages.h"
#include "core/search/CSearchRequest.h"
#include "core/search/_tagSiteMessage.h"
#include "platform/text/AsciiText.h"
#include "platform/win/MessageQueue.h"

#include <chrono>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kestrix {

namespace {

// How long CreateThread waits for the new thread's loop.
constexpr win::DWORD kStartWaitMs = 10000;

// One reference to a search's criteria, travelling with the started message.
using CriteriaHold = ComPtr<IJobSearchInfo>;

// A document to save and render on the results thread.
struct RenderRequest {
    xml::XmlDocument document;
    bool notify = false;
};

using RecordPtr = std::unique_ptr<_tagSiteMessage>;

// Only web addresses become links of our pages.
bool IsWebLink(std::string_view href) {
    return text::StartsWithNoCase(href, "http://") || text::StartsWithNoCase(href, "https://");
}

} // namespace

CResultsProcessor::CResultsProcessor()
    : m_lastInsertionMs(CResultsPacing::kInitialInsertionMs) {}

CResultsProcessor::~CResultsProcessor() {
    // Leave the document's lists first: no event may arrive while the rest of
    // the object goes.
    CKestrixEventsListener::Unregister();
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        m_leaving = true;
    }
    LeaveRequests();
    Quit(win::INFINITE);
    DestroyTimerWindow();
    std::lock_guard<std::mutex> lock(m_searchLock);
    m_current.criteria = nullptr;
    m_previous.criteria = nullptr;
}

// --- The thread ---

bool CResultsProcessor::CreateThread() {
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_thread && m_thread.IsRunning()) {
        return false;
    }
    const win::Event ready(true, false);
    m_thread = win::Thread::Start([this, ready] { return ThreadMain(ready); });
    if (!m_thread) {
        return false;
    }
    if (ready.Wait(kStartWaitMs) != win::WAIT_OBJECT_0) {
        return false;
    }
    return GetThreadId() != 0;
}

bool CResultsProcessor::Quit(win::DWORD timeoutMs) {
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (!m_thread) {
        return true;
    }
    if (const win::ThreadId thread = GetThreadId()) {
        win::PostThreadMessage(thread, win::WM_QUIT);
    }
    if (m_thread.Wait(timeoutMs) != win::WAIT_OBJECT_0) {
        return false;
    }
    m_thread.Reset();
    return true;
}

win::DWORD CResultsProcessor::ThreadMain(win::Event ready) {
    int code = 0;
    {
        win::MessageQueue queue;
        queue.SetThreadMessageHandler([this](win::Message& msg) { OnThreadMessage(msg); });
        try {
            InitInstance();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
            // The loop runs even when the start-up steps failed.
        }
        m_threadId.store(queue.GetThreadId(), std::memory_order_release);
        ready.Set();
        code = queue.Run();
        m_threadId.store(0, std::memory_order_release);
        try {
            ExitInstance();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
            // Ending the thread must not fail.
        }
    }
    return static_cast<win::DWORD>(code);
}

bool CResultsProcessor::InitInstance() {
    CreateTimerWindow();
    // Without effect while no document exists; the started message repeats it.
    OnAppStarted(CKestrixHub::Get().GetApplication());
    return true;
}

int CResultsProcessor::ExitInstance() {
    DestroyTimerWindow();
    m_document.reset();
    return 0;
}

bool CResultsProcessor::Post(win::UINT message, std::uint64_t generation,
                             std::unique_ptr<win::Payload> payload) {
    const win::ThreadId thread = GetThreadId();
    return thread != 0 &&
           win::PostThreadMessage(thread, message, static_cast<win::WPARAM>(generation), 0,
                                  std::move(payload));
}

// --- Searches and their numbers ---

std::uint64_t CResultsProcessor::GenerationOf(IJobSearchInfo* criteria) {
    if (criteria == nullptr) {
        return 0;
    }
    // Both searches' criteria are held, so neither address can be reused by
    // another object while it is compared here.
    std::lock_guard<std::mutex> lock(m_searchLock);
    if (criteria == m_current.criteria) {
        return m_current.generation;
    }
    if (criteria == m_previous.criteria) {
        return m_previous.generation;
    }
    return 0;
}

std::uint64_t CResultsProcessor::LatestGeneration() {
    std::lock_guard<std::mutex> lock(m_searchLock);
    return m_lastGeneration;
}

std::string CResultsProcessor::SearchWorkFolder() const {
    return CCloneFileWriter::CloneFolder(GetConfigData().GetSiteFolder());
}

void CResultsProcessor::OnSearchStarted(CKestrixDoc* /*doc*/, IJobSearchInfo* info) {
    // What older searches still send is dropped anyway.
    LeaveRequests();
    // Clone files of the last search go before this search writes its own.
    CFolderUtils::DeleteFolder(SearchWorkFolder());
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_searchLock);
        generation = ++m_lastGeneration;
        m_previous = std::exchange(m_current, SearchRef{});
        m_current.criteria.reset(info);
        m_current.generation = generation;
        m_idle.store(0, std::memory_order_release);
    }
    Post(kResultsMsgSearchStarted, generation, win::MakePayload<CriteriaHold>(info));
}

void CResultsProcessor::OnSearchFinished(CKestrixDoc* /*doc*/, IJobSearchInfo* info) {
    std::uint64_t generation = GenerationOf(info);
    if (generation == 0) {
        // Criteria of no search known (a finish forced with fresh criteria):
        // the document ends one search at a time, the current one.
        generation = LatestGeneration();
    }
    Post(kResultsMsgSearchFinished, generation, nullptr);
}

void CResultsProcessor::OnStopSearch(CKestrixDoc* doc) {
    CKestrixEventsListener::OnStopSearch(doc);
    bool arm = false;
    {
        std::lock_guard<std::mutex> lock(m_searchLock);
        if (m_idle.exchange(1, std::memory_order_acq_rel) == 0) {
            m_stopGeneration = m_current.generation;
            arm = true;
        }
    }
    // Straight to the results thread's window: it runs there, and it is not
    // made on this thread when the results thread has none.
    if (arm) {
        if (const win::HWND window = GetTimerWindow()) {
            win::SetTimer(window, kResultsTimerStopped, kResultsTimerStoppedPeriodMs);
        }
    }
}

void CResultsProcessor::OnTimer(win::UINT_PTR id) {
    if (id != kResultsTimerStopped) {
        return;
    }
    win::KillTimer(GetTimerWindow(), kResultsTimerStopped);
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_searchLock);
        generation = m_stopGeneration;
    }
    Complete(generation, false);
}

void CResultsProcessor::Complete(std::uint64_t generation, bool byFinish) {
    {
        std::lock_guard<std::mutex> lock(m_searchLock);
        // A newer search has started: this one's end must not end it.
        if (generation == 0 || generation != m_lastGeneration) {
            return;
        }
        m_idle.store(1, std::memory_order_release);
    }
    // Each reports once. The finish reports after the stop timer too: only a completion
    // after the end of the search tells the document that the search is done.
    if (byFinish) {
        if (generation == m_finishCompletedGeneration) {
            return;
        }
        m_finishCompletedGeneration = generation;
    } else {
        if (generation == m_stopCompletedGeneration || generation == m_finishCompletedGeneration) {
            return;
        }
        m_stopCompletedGeneration = generation;
    }
    Fire([this](CResultsProcessorEvents* listener) { listener->OnResultsCompleted(this); });
}

// --- Producers, on the search threads ---

std::unique_ptr<_tagSiteMessage> CResultsProcessor::MakeRecord(_tagPageContext* context) {
    auto record = std::make_unique<_tagSiteMessage>();
    record->page = context->page;
    if (context->request != nullptr) {
        record->request = *context->request;
    }
    record->criteria = context->criteria;
    record->tickCount = context->tickCount;
    return record;
}

void CResultsProcessor::OnFirstResult(CUrlProcessor* /*processor*/, _tagPageContext* context) {
    if (context == nullptr) {
        return;
    }
    if (const std::uint64_t generation = GenerationOf(context->criteria.get())) {
        Post(kResultsMsgFirstResult, generation, win::MakePayload<RecordPtr>(MakeRecord(context)));
    }
}

void CResultsProcessor::OnPageParsed(CUrlProcessor* /*processor*/, _tagPageContext* context) {
    if (context == nullptr) {
        return;
    }
    if (const std::uint64_t generation = GenerationOf(context->criteria.get())) {
        Post(kResultsMsgPageParsed, generation, win::MakePayload<RecordPtr>(MakeRecord(context)));
    }
}

void CResultsProcessor::OnSearchResultFound(CUrlProcessor* /*processor*/, _tagPageContext* context,
                                            _tagSearchResult* result, _tagParseRule* rule) {
    if (context == nullptr || result == nullptr) {
        return;
    }
    if (!IsWebLink(result->href)) {
        throw new CKestrixException(
            "CResultsProcessor::OnSearchResultFound(...) no :// found in HREF");
    }
    if (result->text.find("preloadImages") != std::string::npos) {
        throw new CKestrixException(
            "CResultsProcessor::OnSearchResultFound(...) preloadImages in the text");
    }
    const std::uint64_t generation = GenerationOf(context->criteria.get());
    if (generation == 0) {
        return;
    }
    RecordPtr record = MakeRecord(context);
    record->result = std::make_unique<_tagSearchResult>(*result);
    if (rule != nullptr) {
        record->rule = std::make_unique<_tagParseRule>(*rule);
    }
    Post(kResultsMsgResultFound, generation, win::MakePayload<RecordPtr>(std::move(record)));
}

void CResultsProcessor::OnRequestQueued(CSearchThreadPool* /*pool*/, IThreadPoolRequest* request) {
    if (request == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_requestsLock);
    if (m_leaving) {
        return;
    }
    m_requests.reserve(m_requests.size() + 1);
    m_requests.emplace_back(request);
    if (m_joiner) {
        m_joiner(request, static_cast<CUrlProcessorEvents*>(this));
    } else {
        CSearchRequest::JoinEvents(request, static_cast<CUrlProcessorEvents*>(this));
    }
}

void CResultsProcessor::SetRequestEventsJoiner(RequestEventsJoiner joiner) {
    std::lock_guard<std::mutex> lock(m_requestsLock);
    m_joiner = std::move(joiner);
}

void CResultsProcessor::LeaveRequests() {
    // Leaving waits for a call of the request in progress; those calls only
    // post, and never take this lock.
    std::lock_guard<std::mutex> lock(m_requestsLock);
    for (const ComPtr<IThreadPoolRequest>& request : m_requests) {
        if (CSearchRequest* search = CSearchRequest::FromRequest(request.get())) {
            search->GetProcessor().GetEvents().Unregister(static_cast<CUrlProcessorEvents*>(this));
        }
    }
    m_requests.clear();
}

void CResultsProcessor::OnAppStarted(CKestrixApp* app) {
    CKestrixEventsListener::OnAppStarted(app);
}

// --- Rendering ---

void CResultsProcessor::SaveAndRender(const xml::XmlDocument& document, bool notify) {
    const win::ThreadId thread = GetThreadId();
    if (thread != 0 && thread == win::GetCurrentThreadId()) {
        SaveAndRenderHere(document, notify);
        return;
    }
    if (thread != 0) {
        // A copy made here, so that the caller's document is never used by
        // two threads.
        auto request = win::MakePayload<RenderRequest>();
        RenderRequest& copy = static_cast<win::PayloadOf<RenderRequest>&>(*request).value;
        copy.notify = notify;
        if (const xml::XmlNode root = document.root()) {
            copy.document.node().appendChild(copy.document.importNode(root, true));
        }
        if (win::PostThreadMessage(thread, kResultsMsgRenderDocument, 0, 0, std::move(request))) {
            return;
        }
    }
    // No results thread to hand it to: written here, still one writer at a time.
    SaveAndRenderHere(document, notify);
}

void CResultsProcessor::SaveAndRenderHere(const xml::XmlDocument& document, bool notify) {
    std::string page;
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(m_renderLock);
        written =
            CResultsPageWriter::SaveAndRender(document, GetConfigData().GetWebFolder(), &page);
    }
    if (written && notify) {
        Fire(
            [&](CResultsProcessorEvents* listener) { listener->OnResultsPageWritten(this, page); });
    }
}

// --- The results thread's messages ---

void CResultsProcessor::OnThreadMessage(win::Message& msg) {
    const auto generation = static_cast<std::uint64_t>(msg.wParam);
    try {
        switch (msg.message) {
        case kResultsMsgSearchStarted:
            if (CriteriaHold* hold = win::PayloadAs<CriteriaHold>(msg)) {
                HandleSearchStarted(generation, hold->get());
                *hold = nullptr;
            }
            break;
        case kResultsMsgFirstResult:
        case kResultsMsgResultFound:
        case kResultsMsgPageParsed: {
            RecordPtr* box = win::PayloadAs<RecordPtr>(msg);
            // Records of an older search, or of none, are dropped.
            if (box == nullptr || !*box || !m_document || generation != m_activeGeneration) {
                break;
            }
            _tagSiteMessage& record = **box;
            if (msg.message == kResultsMsgFirstResult) {
                HandleFirstResult(record);
            } else if (msg.message == kResultsMsgResultFound) {
                HandleResult(record);
            } else {
                HandlePageParsed(record);
            }
            break;
        }
        case kResultsMsgSearchFinished:
            HandleSearchFinished(generation);
            break;
        case kResultsMsgRenderDocument:
            if (RenderRequest* request = win::PayloadAs<RenderRequest>(msg)) {
                SaveAndRenderHere(request->document, request->notify);
            }
            break;
        case kResultsMsgAppStarted:
            OnAppStarted(CKestrixHub::Get().GetApplication());
            break;
        default:
            break;
        }
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // A failing message must not end the thread; its record is freed with
        // the message.
    }
}

void CResultsProcessor::HandleSearchStarted(std::uint64_t generation, IJobSearchInfo* criteria) {
    m_activeGeneration = generation;
    m_document.reset();
    auto document = std::make_unique<CResultsDocument>();
    document->Build(criteria, GetConfigData().GetConfigFile());
    m_document = std::move(document);
    SaveAndRenderHere(m_document->GetDocument(), true);
}

void CResultsProcessor::HandleFirstResult(_tagSiteMessage& record) {
    m_document->SetSiteDetails(record.request.siteName, std::to_string(record.tickCount),
                               record.request.homeLink, record.request.rootUrl);
}

void CResultsProcessor::HandleResult(_tagSiteMessage& record) {
    if (!record.result) {
        return;
    }
    std::vector<std::string> names;
    names.reserve(1 + record.request.mapSiteNames.size());
    names.push_back(record.request.siteName);
    names.insert(names.end(), record.request.mapSiteNames.begin(),
                 record.request.mapSiteNames.end());
    const std::string openUrl = record.rule ? record.rule->openroot : std::string();
    for (const std::string& name : names) {
        if (stopRequested.load()) {
            break;
        }
        if (name.empty()) {
            continue;
        }
        const CResultsDocument::AddOutcome outcome =
            m_document->AddResult(name, *record.result, openUrl);
        if (outcome.duplicate) {
            record.result->duplicate = 1;
        }
        if (outcome.added && !stopRequested.load()) {
            record.request.siteName = name;
            m_pauseRequested.store(false, std::memory_order_relaxed);
            Fire(
                [&](CResultsProcessorEvents* listener) { listener->OnResultAdded(this, &record); });
            Pace();
        }
        if (outcome.newlyLimited) {
            // The entry that filled up is named, with the website whose
            // requests are to stop.
            Fire([&](CResultsProcessorEvents* listener) {
                listener->OnSiteLimitReached(this, name, record.request.websiteLink);
            });
        }
    }
}

void CResultsProcessor::HandlePageParsed(_tagSiteMessage& record) {
    m_document->SetSiteProcessed(record.request.siteName,
                                 record.request.readStatus == kReadNotAvailable);
}

void CResultsProcessor::HandleSearchFinished(std::uint64_t generation) {
    if (generation != m_activeGeneration) {
        return;
    }
    if (m_document) {
        m_document->MarkAllProcessed();
        SaveAndRenderHere(m_document->GetDocument(), false);
    }
    // Once a newer search has started its clone files must stay.
    if (generation == LatestGeneration()) {
        CFolderUtils::DeleteFolder(SearchWorkFolder());
    }
    Complete(generation, true);
}

// --- Pacing ---

void CResultsProcessor::ReportInsertion(std::optional<std::int32_t> elapsedMs) {
    if (elapsedMs) {
        m_lastInsertionMs.store(*elapsedMs, std::memory_order_relaxed);
    }
    m_pauseRequested.store(true, std::memory_order_release);
}

void CResultsProcessor::Pace() {
    if (!m_pauseRequested.exchange(false, std::memory_order_acq_rel)) {
        return;
    }
    const CResultsPacing pacing(GetConfigData().IsNT());
    const std::int32_t pause = pacing.PauseFor(m_lastInsertionMs.load(std::memory_order_relaxed));
    if (pause > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

} // namespace kestrix
