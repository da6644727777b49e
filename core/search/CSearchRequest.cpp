#include "core/search/CSearchRequest.h"

#include "core/base/CException.h"

namespace kestrix {

CSearchRequest::CSearchRequest(const std::string& siteFile, IJobSearchInfo* criteria,
                               std::shared_ptr<CSearchContext> context)
    : CSearchRequest(siteFile, criteria, std::string(), std::move(context)) {}

CSearchRequest::CSearchRequest(const std::string& siteFile, IJobSearchInfo* criteria,
                               const std::string& websiteLink,
                               std::shared_ptr<CSearchContext> context)
    : m_processor(siteFile, criteria, websiteLink, std::move(context)) {
    // Joins the document's events only now that the processor is whole.
    m_processor.Attach();
}

CSearchRequest::~CSearchRequest() = default;

HRESULT CSearchRequest::Execute() {
    try {
        m_processor.Process();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // Process catches its own failures; nothing may leave the pool's thread.
    }
    return S_OK;
}

void CSearchRequest::Cancel() {
    m_processor.Stop();
    Execute();
}

CSearchRequest* CSearchRequest::FromRequest(IThreadPoolRequest* request) {
    return dynamic_cast<CSearchRequest*>(request);
}

void CSearchRequest::JoinEvents(IThreadPoolRequest* request, CUrlProcessorEvents* listener) {
    if (CSearchRequest* search = FromRequest(request); search != nullptr && listener != nullptr) {
        search->GetProcessor().GetEvents().Register(listener);
    }
}

} // namespace kestrix
