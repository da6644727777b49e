#include "core/document/CSearchRequestListener.h"

#include "core/document/CKestrixDoc.h"

namespace kestrix {

namespace {

// Leaves the caller count however the call ends.
struct Exit {
    CSearchRequestListener& listener;
    void (CSearchRequestListener::*leave)();
    ~Exit() { (listener.*leave)(); }
};

} // namespace

CKestrixDoc* CSearchRequestListener::Enter() {
    std::lock_guard<std::mutex> lk(m_lock);
    if (m_doc != nullptr) {
        ++m_callers;
    }
    return m_doc;
}

void CSearchRequestListener::Leave() {
    std::lock_guard<std::mutex> lk(m_lock);
    if (--m_callers == 0) {
        m_idle.notify_all();
    }
}

void CSearchRequestListener::Revoke() {
    std::unique_lock<std::mutex> lk(m_lock);
    m_doc = nullptr;
    m_idle.wait(lk, [&] { return m_callers == 0; });
}

void CSearchRequestListener::OnProcessingStarted(CUrlProcessor* processor) {
    if (CKestrixDoc* doc = Enter()) {
        Exit exit{*this, &CSearchRequestListener::Leave};
        doc->OnProcessingStarted(processor);
    }
}

void CSearchRequestListener::OnProcessingFinished(CUrlProcessor* processor, IJobSearchInfo* info) {
    if (CKestrixDoc* doc = Enter()) {
        Exit exit{*this, &CSearchRequestListener::Leave};
        doc->OnProcessingFinished(processor, info);
    }
}

void CSearchRequestListener::OnWebsiteFound(CXmlConfigProcessor* processor,
                                            const std::string& siteFile, const std::string& link,
                                            const std::string& friendlyName, bool mapped) {
    if (CKestrixDoc* doc = Enter()) {
        Exit exit{*this, &CSearchRequestListener::Leave};
        doc->OnWebsiteFound(processor, siteFile, link, friendlyName, mapped);
    }
}

} // namespace kestrix
