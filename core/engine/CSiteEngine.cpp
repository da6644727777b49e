#include "core/engine/CSiteEngine.h"

#include "core/engine/CMapAnnouncements.h"
#include "core/engine/CPageDecoder.h"
#include "core/engine/CTextTools.h"
#include "core/engine/IEngineHost.h"
#include "core/engine/IPageReader.h"
#include "core/engine/PageContext.h"
#include "core/files/CFileFinder.h"
#include "core/http/CBytesStream.h"
#include "core/http/CUrlReaderKestrix.h"
#include "core/site/CSiteDocument.h"
#include "core/site/CSiteUrl.h"
#include "core/site/CSiteWebsite.h"
#include "platform/inet/Session.h"
#include "platform/xml/XmlDocument.h"

#include <chrono>
#include <memory>
#include <string_view>

namespace kestrix {

namespace {

// A name from a site definition names a file inside the sites folder, never a path.
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

CSiteEngine::CSiteEngine(IEngineHost& host)
    : m_host(host)
    , m_builder(m_state, host)
    , m_parser(m_state, host, m_builder) {}

std::uint32_t CSiteEngine::TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void CSiteEngine::ProcessWebsite(const CSiteWebsite& website) {
    const std::optional<xml::XmlDocument> source = website.Element().ownerDocument();
    if (!source) {
        return;
    }
    if (!m_state.sourceDocument) {
        m_state.sourceDocument = std::make_shared<CSiteDocument>(*source);
    }
    xml::XmlDocument own;
    if (!own.loadText("<kestrixweb/>")) {
        return;
    }
    const xml::XmlNode copy = own.importNode(website.Element(), true);
    if (!copy || !own.root().appendChild(copy)) {
        return;
    }
    const CSiteWebsite run(copy);

    {
        std::unique_ptr<inet::Session> session =
            m_host.OpenSession(CUrlReaderKestrix::GetUserAgent(m_state.ntFamily));
        for (const CSiteUrl& url : run.Urls()) {
            if (m_state.IsStopped()) {
                break;
            }
            ProcessUrl(url, session.get());
        }
    } // the session closes here

    if (!m_state.IsStopped()) {
        AnnounceMaps(run);
    }
}

void CSiteEngine::AnnounceMaps(const CSiteWebsite& website) {
    const std::string name = website.FriendlyName();
    for (const CSiteMap& map : website.Maps()) {
        if (m_state.IsStopped()) {
            break;
        }
        const std::string file = map.File();
        std::string found;
        if (IsBareFileName(file) && !m_state.sitesFolder.empty()) {
            CFileFinder().Find(m_state.sitesFolder, file, found);
        }
        const std::string link = map.Link();
        // A selected target runs anyway. Every target is announced once per search, so
        // maps that point at each other end.
        if (m_builder.IsSiteSelected(link)) {
            continue;
        }
        if (m_state.announcedMaps && !m_state.announcedMaps->Claim(found, link)) {
            continue;
        }
        m_host.OnWebsiteFound(found, link, name, true);
    }
}

void CSiteEngine::ProcessUrl(const CSiteUrl& url, inet::Session* session) {
    if (m_state.IsStopped()) {
        return;
    }
    auto first = std::make_unique<_tagUrlInfo>();
    if (!m_builder.BuildUrlInfo(url, *first)) {
        return;
    }
    // The queue lives for this call, and Stop must never reach a session that is gone.
    struct Cleanup {
        CEngineState& state;
        ~Cleanup() {
            state.SetSessionInUse(nullptr);
            state.ClearQueue();
        }
    } cleanup{m_state};

    m_state.Enqueue(std::move(first));
    const bool noUrlRead = url.NoUrlRead();
    if (!noUrlRead) {
        m_builder.SplitKeywordRequests(url, *m_state.Head());
    }
    m_state.SetSessionInUse(session);

    while (!m_state.QueueEmpty()) {
        _tagUrlInfo& head = *m_state.Head();
        if (!m_state.IsStopped()) {
            ProcessHead(url, session, head, noUrlRead);
        }
        m_state.PopHead();
    }
}

void CSiteEngine::ProcessHead(const CSiteUrl& url, inet::Session* session, _tagUrlInfo& head,
                              bool noUrlRead) {
    {
        std::unique_ptr<IPageReader> reader = m_host.CreateReader();
        CBytesStream buffer(kPageBufferSize);
        _tagPageContext context;
        context.urlElement = url.Element();
        context.session = session;
        context.request = &head;
        context.pageBuffer = &buffer;
        context.SetCriteria(m_state.GetCriteria());
        context.tickCount = TickCount();

        m_host.OnReadingUrl(&context);

        if (!noUrlRead && !m_state.IsStopped() && session != nullptr && reader) {
            if (head.method == kMethodGet) {
                m_state.AddFetched(head.url);
                head.readStatus = reader->ReadUrl(*session, buffer, head.url);
                head.rootUrl = reader->GetRoot();
                head.url = reader->GetUrl();
                m_state.AddFetched(head.url);
            } else if (head.method == kMethodPost) {
                m_state.AddFetched(head.url + head.postData);
                head.readStatus = reader->PostForm(*session, buffer, head.url, head.postData);
                head.rootUrl = reader->GetRoot();
                head.url = reader->GetUrl();
                m_state.AddFetched(head.url + head.postData);
            }
        }
        head.rootUrl = reader ? reader->GetRoot() : std::string();
        head.url = reader ? reader->GetUrl() : std::string();

        std::string text;
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        if (buffer.GetData(data, size) && size > 0) {
            // One copy of the page as received, shared by every record made from it.
            context.page =
                std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
            text = CPageDecoder::PageText(*context.page,
                                          reader ? reader->GetContentType() : std::string());
        }
        context.text = text;

        const std::uint32_t before = m_state.acceptedCount;
        m_parser.ParsePage(context);
        // A page that brings no new result ends paging, and so does the cap: past it
        // nothing more would be reported.
        if (m_state.acceptedCount == before ||
            m_state.acceptedCount >= CEngineState::kMaxReportedResults) {
            head.paging = 0;
        }
    }

    if (head.paging != 0) {
        auto next = std::make_unique<_tagUrlInfo>();
        next->paging = head.paging;
        next->pageCounter = head.pageCounter;
        if (m_builder.BuildUrlInfo(url, *next)) {
            const _tagUrlInfo& queued = *next;
            m_state.Enqueue(std::move(next));
            m_builder.SplitKeywordRequests(url, queued);
        }
    }
}

} // namespace kestrix
