#include "core/engine/CKestrixPageReader.h"

namespace kestrix {

int CKestrixPageReader::ReadUrl(inet::Session& session, CBytesStream& buffer, std::string& url) {
    return m_reader.ReadUrl(session, buffer, url);
}

int CKestrixPageReader::PostForm(inet::Session& session, CBytesStream& buffer,
                                 const std::string& url, const std::string& body) {
    return m_reader.PostForm(session, buffer, url, body);
}

std::string CKestrixPageReader::GetUrl() const {
    return m_reader.GetUrl();
}

std::string CKestrixPageReader::GetRoot() const {
    return m_reader.GetRoot();
}

std::string CKestrixPageReader::GetContentType() const {
    return m_reader.GetContentType();
}

} // namespace kestrix
