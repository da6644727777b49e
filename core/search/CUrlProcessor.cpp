#include "core/search/CUrlProcessor.h"

#include "core/base/CException.h"
#include "core/config/CConfigData.h"
#include "core/search/CSearchContext.h"
#include "core/search/CSiteDatabase.h"
#include "core/site/CSiteDocument.h"
#include "core/site/CSiteIndex.h"
#include "core/site/CSiteWebsite.h"
#include "interfaces/IJobSearchInfo.h"

#include <utility>

namespace kestrix {

CUrlProcessor::CUrlProcessor(std::string siteFile, IJobSearchInfo* criteria,
                             std::string websiteLink, std::shared_ptr<CSearchContext> context)
    : CXmlConfigProcessor(std::move(siteFile))
    , m_context(std::move(context))
    , m_engine(*this) {
    SetSearch(criteria, websiteLink);
}

CUrlProcessor::~CUrlProcessor() {
    // First: no stop event may reach a processor that is being taken apart.
    Unregister();
    m_criteria = nullptr;
}

void CUrlProcessor::SetSearch(IJobSearchInfo* criteria, const std::string& websiteLink) {
    m_criteria.reset(criteria);
    m_websiteLink = websiteLink;

    CEngineState& state = m_engine.State();
    state.SetCriteria(criteria);
    state.websiteLink = websiteLink;
    state.siteFilePath = GetSiteFile();
    state.acceptedCount = 0;
    state.firstRule = 0;
    state.ntFamily = GetConfigData().IsNT();
    state.sitesFolder = m_context ? m_context->GetSitesFolder() : GetConfigData().GetSiteFolder();
    state.announcedMaps = m_context ? m_context->GetMapAnnouncements() : nullptr;
}

bool CUrlProcessor::GetSearchInfo(IJobSearchInfo** criteria) {
    if (criteria == nullptr) {
        return false;
    }
    *criteria = ComPtr<IJobSearchInfo>(m_criteria).detach();
    return *criteria != nullptr;
}

std::uint32_t CUrlProcessor::GetGeneration() const {
    return m_context ? m_context->GetGeneration() : 0;
}

std::uint32_t CUrlProcessor::GetAcceptedCount() const {
    return m_engine.State().acceptedCount;
}

void CUrlProcessor::Stop() {
    stopRequested = true;
    m_engine.Stop();
}

bool CUrlProcessor::IsStopped() const {
    return stopRequested.load() || m_engine.State().IsStopped();
}

void CUrlProcessor::OnStopSearch(CKestrixDoc* doc) {
    CKestrixEventsListener::OnStopSearch(doc);
    m_engine.Stop();
}

void CUrlProcessor::OnStopSite(CKestrixDoc* /*doc*/, const std::string& /*siteName*/,
                               const std::string& siteLink) {
    if (!m_websiteLink.empty() && siteLink == m_websiteLink) {
        Stop();
    }
}

void CUrlProcessor::OnSearchStarting(CKestrixDoc* /*doc*/) {
    Stop();
}

void CUrlProcessor::Process() {
    m_events.Fire([&](CUrlProcessorEvents* listener) { listener->OnProcessingStarted(this); });
    if (!IsStopped()) {
        try {
            CXmlConfigProcessor::Process();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
            // Dropped: the listeners must still hear that the request ended.
        }
    }
    m_events.Fire([&](CUrlProcessorEvents* listener) {
        listener->OnProcessingFinished(this, m_criteria.get());
    });
}

void CUrlProcessor::EnumerateWebsites(const CSiteDocument& document) {
    if (m_websiteLink.empty()) {
        CXmlConfigProcessor::EnumerateWebsites(document);
        return;
    }
    // The site database is indexed once per search; a site file is read by this
    // request alone.
    const std::shared_ptr<const CSiteDocument> database = CSiteDatabase::Get().GetShared();
    const std::optional<CSiteWebsite> website =
        m_context && database && database->Document() == document.Document()
            ? m_context->GetDatabaseIndex(*database)->FindWebsite(m_websiteLink)
            : document.FindWebsite(m_websiteLink);
    if (website) {
        ProcessWebsite(*website);
    }
}

void CUrlProcessor::ProcessWebsite(const CSiteWebsite& website) {
    CEngineState& state = m_engine.State();
    if (!state.siteDatabase) {
        state.siteDatabase = CSiteDatabase::Get().GetShared();
        if (m_context && state.siteDatabase) {
            state.siteDatabaseIndex = m_context->GetDatabaseIndex(*state.siteDatabase);
        }
    }
    if (stopRequested.load()) {
        m_engine.Stop();
    }
    m_engine.ProcessWebsite(website);
}

// --- The engine's callbacks, on this processor's thread ---

void CUrlProcessor::OnReadingUrl(_tagPageContext* context) {
    m_events.Fire([&](CUrlProcessorEvents* listener) { listener->OnReadingUrl(this, context); });
}

void CUrlProcessor::OnFirstResult(_tagPageContext* context) {
    m_events.Fire([&](CUrlProcessorEvents* listener) { listener->OnFirstResult(this, context); });
}

void CUrlProcessor::OnPageParsed(_tagPageContext* context) {
    m_events.Fire([&](CUrlProcessorEvents* listener) { listener->OnPageParsed(this, context); });
}

void CUrlProcessor::OnSearchResultFound(_tagPageContext* context, _tagSearchResult* result,
                                        _tagParseRule* rule) {
    m_events.Fire([&](CUrlProcessorEvents* listener) {
        listener->OnSearchResultFound(this, context, result, rule);
    });
}

void CUrlProcessor::OnWebsiteFound(const std::string& siteFile, const std::string& link,
                                   const std::string& friendlyName, bool mapped) {
    FireWebsiteFound(siteFile, link, friendlyName, mapped);
}

bool CUrlProcessor::IsSiteSelected(const std::string& link) {
    return m_context && m_context->IsSiteSelected(link);
}

} // namespace kestrix
