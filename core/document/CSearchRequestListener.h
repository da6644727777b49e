#pragma once

#include "core/search/CUrlProcessorEvents.h"
#include "core/search/CXmlConfigProcessorEvents.h"

#include <condition_variable>
#include <mutex>

namespace kestrix {

class CKestrixDoc;

// The document's place in the listener lists of its site requests. A request may
// outlive the document (a search thread left to finish at exit), so the requests keep
// this object alive, not the document: it hands each event on while the document lives
// and drops it once the document has revoked it.
//
// Its callbacks run on the search-pool thread of the request that fires.
class CSearchRequestListener : public CUrlProcessorEvents, public CXmlConfigProcessorEvents {
public:
    explicit CSearchRequestListener(CKestrixDoc* doc)
        : m_doc(doc) {}

    // From now on no event reaches the document; waits until events being handed on
    // have returned. Must not be called from inside one of them.
    void Revoke();

    void OnProcessingStarted(CUrlProcessor* processor) override;
    void OnProcessingFinished(CUrlProcessor* processor, IJobSearchInfo* info) override;
    void OnWebsiteFound(CXmlConfigProcessor* processor, const std::string& siteFile,
                        const std::string& link, const std::string& friendlyName,
                        bool mapped) override;

private:
    // The document, counted in as a caller; null once revoked.
    CKestrixDoc* Enter();
    void Leave();

    std::mutex m_lock;
    std::condition_variable m_idle;
    CKestrixDoc* m_doc;
    int m_callers = 0;
};

} // namespace kestrix
