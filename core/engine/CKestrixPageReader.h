#pragma once

#include "core/engine/IPageReader.h"
#include "core/http/CUrlReaderKestrix.h"

namespace kestrix {

// The engine's reader over the program's HTTP reader, which also aborts its read when
// the search is stopped.
class CKestrixPageReader : public IPageReader {
public:
    int ReadUrl(inet::Session& session, CBytesStream& buffer, std::string& url) override;
    int PostForm(inet::Session& session, CBytesStream& buffer, const std::string& url,
                 const std::string& body) override;
    std::string GetUrl() const override;
    std::string GetRoot() const override;
    // The HTTP reader does not tell the content type: empty, so the page's own
    // declaration decides.
    std::string GetContentType() const override;

private:
    CUrlReaderKestrix m_reader;
};

} // namespace kestrix
