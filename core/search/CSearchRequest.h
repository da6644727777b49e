#pragma once

#include "core/base/TInterfaceImpl.h"
#include "core/pool/IThreadPoolRequest.h"
#include "core/search/CUrlProcessor.h"

#include <memory>
#include <string>

namespace kestrix {

class CSearchContext;
class IJobSearchInfo;

// One site request of a search: a reference-counted work item of the search pool
// around its own processor. Made with new (count 1); the pool that runs it releases it,
// and it is deleted at its last Release, on that thread.
class CSearchRequest : public TInterfaceImpl<IThreadPoolRequest, 1> {
public:
    // Lists the websites of a site file (empty path: the site database).
    CSearchRequest(const std::string& siteFile, IJobSearchInfo* criteria,
                   std::shared_ptr<CSearchContext> context = {});
    // Runs one website of a site file.
    CSearchRequest(const std::string& siteFile, IJobSearchInfo* criteria,
                   const std::string& websiteLink, std::shared_ptr<CSearchContext> context = {});

    ULONG AddRef() override { return RefCount::AddRef(); }
    ULONG Release() override { return RefCount::Release(); }

    // On a search-pool thread: the processor's Process. Always S_OK.
    HRESULT Execute() override;

    // For a request that will never run: stopped, it still tells its listeners that it
    // started and finished, so that their counts balance.
    void Cancel();

    CUrlProcessor& GetProcessor() { return m_processor; }

    // The search request behind a queued request; null for any other kind.
    static CSearchRequest* FromRequest(IThreadPoolRequest* request);
    // Makes `listener` a listener of a queued search request's processor (no
    // duplicate); nothing for any other kind of request. For listeners of the search
    // pool that know requests only by their interface.
    static void JoinEvents(IThreadPoolRequest* request, CUrlProcessorEvents* listener);

protected:
    ~CSearchRequest() override;

private:
    CUrlProcessor m_processor;
};

} // namespace kestrix
