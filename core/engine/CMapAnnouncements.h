#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace kestrix {

// The mapped websites announced during one search, shared by all its engines, so that
// maps that point at each other announce every target once instead of queuing each
// other until the search times out. Thread-safe.
class CMapAnnouncements {
public:
    // True the first time the pair is claimed, false after.
    bool Claim(const std::string& siteFile, const std::string& link);

private:
    std::mutex m_lock;
    std::set<std::pair<std::string, std::string>> m_claimed;
};

} // namespace kestrix
