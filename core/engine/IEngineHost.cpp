#include "core/engine/IEngineHost.h"

#include "core/engine/CKestrixPageReader.h"
#include "core/http/CUrlReaderStream.h"

namespace kestrix {

std::unique_ptr<inet::Session> IEngineHost::OpenSession(const std::string& userAgent) {
    return CUrlReaderStream::OpenSession(userAgent);
}

std::unique_ptr<IPageReader> IEngineHost::CreateReader() {
    return std::make_unique<CKestrixPageReader>();
}

} // namespace kestrix
