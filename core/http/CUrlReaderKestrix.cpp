#include "core/http/CUrlReaderKestrix.h"

#include "core/config/CConfigData.h"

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

const char* CUrlReaderKestrix::GetUserAgent() {
    return GetUserAgent(GetConfigData().IsNT());
}

std::unique_ptr<inet::Session> CUrlReaderKestrix::OpenSearchSession() {
    return OpenSearchSession(GetConfigData().IsNT());
}

std::unique_ptr<inet::Session> CUrlReaderKestrix::OpenSearchSession(bool ntFamily) {
    return CUrlReaderStream::OpenSession(GetUserAgent(ntFamily));
}

} // namespace kestrix
