#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/base/CNotifier.h"
#include "core/engine/CSiteEngine.h"
#include "core/engine/IEngineHost.h"
#include "core/http/CUrlReaderStreamEvents.h"
#include "core/search/CUrlProcessorEvents.h"
#include "core/search/CXmlConfigProcessor.h"
#include "platform/com/ComPtr.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrix {

class CSearchContext;
class CSiteWebsite;
class IJobSearchInfo;

// The interpreter of one request of one search. Without a website link it announces
// the websites of its document; with one it runs that website through the site engine
// and reports what the engine finds to its listeners.
//
// It listens to the document's events for the stop: OnStopSearch, and OnStopSite for
// its own website, stop it from any thread, and a processor that joins after a stop
// starts stopped. Join with Attach() once built (CSearchRequest does).
class CUrlProcessor : public CXmlConfigProcessor,
                      public CKestrixEventsListener,
                      public CUrlReaderStreamEvents,
                      private IEngineHost {
public:
    // `context`: the search the request belongs to; without one no website counts as
    // selected and mapped websites are announced every time.
    CUrlProcessor(std::string siteFile, IJobSearchInfo* criteria, std::string websiteLink = {},
                  std::shared_ptr<CSearchContext> context = {});
    ~CUrlProcessor() override;

    // Without a website link the base listing; with one, the first root-level
    // `website` with that link is run (nothing when there is none).
    void EnumerateWebsites(const CSiteDocument& document) override;
    // OnProcessingStarted, the base Process unless stopped, OnProcessingFinished; the
    // last is sent whatever happened in between.
    void Process() override;
    // Keeps the criteria (a reference added) and the website link.
    virtual void SetSearch(IJobSearchInfo* criteria, const std::string& websiteLink);
    // Runs one website of the document through the site engine.
    virtual void ProcessWebsite(const CSiteWebsite& website);
    // Hands out the criteria with a reference added; false when there are none.
    virtual bool GetSearchInfo(IJobSearchInfo** criteria);

    // Stops the processor (any thread): no further request is fetched and a fetch in
    // progress ends at once.
    void Stop();
    bool IsStopped() const;

    const std::string& GetWebsiteLink() const { return m_websiteLink; }
    const std::shared_ptr<CSearchContext>& GetContext() const { return m_context; }
    // The generation number of the search; 0 without a context.
    std::uint32_t GetGeneration() const;
    // Results accepted so far by the website run.
    std::uint32_t GetAcceptedCount() const;

    CNotifier<CUrlProcessorEvents>& GetEvents() { return m_events; }

    // Document events, from any thread.
    void OnStopSearch(CKestrixDoc* doc) override;
    // Stops the processor running the site whose results reached their limit.
    void OnStopSite(CKestrixDoc* doc, const std::string& siteName,
                    const std::string& siteLink) override;
    // A new search starts: a processor still alive belongs to an older search, which
    // must not come back to life, so it stops.
    void OnSearchStarting(CKestrixDoc* doc) override;

private:
    // The engine's callbacks, on the processor's thread.
    void OnReadingUrl(_tagPageContext* context) override;
    void OnFirstResult(_tagPageContext* context) override;
    void OnPageParsed(_tagPageContext* context) override;
    void OnSearchResultFound(_tagPageContext* context, _tagSearchResult* result,
                             _tagParseRule* rule) override;
    void OnWebsiteFound(const std::string& siteFile, const std::string& link,
                        const std::string& friendlyName, bool mapped) override;
    bool IsSiteSelected(const std::string& link) override;

    CNotifier<CUrlProcessorEvents> m_events;
    const std::shared_ptr<CSearchContext> m_context;
    ComPtr<IJobSearchInfo> m_criteria;
    std::string m_websiteLink;
    // Mutable for the const questions: its state answers only through a non-const accessor.
    mutable CSiteEngine m_engine;
};

} // namespace kestrix
