#include "core/http/CUrlReaderKestrix.h"

namespace kestrix {

CUrlReaderKestrix::CUrlReaderKestrix() {
    Attach();
}

CUrlReaderKestrix::~CUrlReaderKestrix() {
    Unregister();
}

void CUrlReaderKestrix::OnStopSearch(CKestrixDoc* doc) {
    CKestrixEventsListener::OnStopSearch(doc);
    Abort();
}

const char* CUrlReaderKestrix::GetUserAgent(bool ntFamily) {
    return ntFamily ? kUserAgentNt : kUserAgent9x;
}

std::unique_ptr<inet::Session> CUrlReaderKestrix::OpenSearchSession(bool ntFamily) {
    return CUrlReaderStream::OpenSession(GetUserAgent(ntFamily));
}

} // namespace kestrix
