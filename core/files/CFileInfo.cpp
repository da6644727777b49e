#include "core/files/CFileInfo.h"

#include <limits>
#include <sys/stat.h>

namespace kestrix {

CFileInfo::CFileInfo(const std::string& path)
    : m_path(path) {
    ReadFacts();
}

void CFileInfo::SetPath(const std::string& path) {
    m_path = path;
    ReadFacts();
}

void CFileInfo::ReadFacts() {
    // Every fact is cleared, so nothing of an earlier path survives a miss.
    m_info = tagFileInfo{};
    std::string path = m_path;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    struct stat facts {};
    if (path.empty() || ::stat(path.c_str(), &facts) != 0) {
        return;
    }
    std::size_t slash = path.rfind('/');
    m_info.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = m_info.fileName.rfind('.');
    m_info.extension = dot == std::string::npos ? m_info.fileName : m_info.fileName.substr(dot + 1);
    m_info.pathFound = path;
    m_info.exists = true;
    m_info.isFolder = S_ISDIR(facts.st_mode);
    if (!m_info.isFolder) {
        constexpr auto kMax = std::numeric_limits<DWORD>::max();
        auto size = static_cast<unsigned long long>(facts.st_size);
        m_info.length = size > kMax ? kMax : static_cast<DWORD>(size);
    }
}

} // namespace kestrix
