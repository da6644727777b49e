#include "core/engine/CMapAnnouncements.h"

namespace kestrix {

bool CMapAnnouncements::Claim(const std::string& siteFile, const std::string& link) {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_claimed.emplace(siteFile, link).second;
}

} // namespace kestrix
