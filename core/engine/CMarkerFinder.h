#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrix {

// Finds one marker in page texts again and again, with or without regard to case
// (ASCII letters only, so the offsets found are those of the text as it is; no folded
// copy of a page is made). Markers of pages mostly start with "<", which every tag
// starts with, so a search that stops at each occurrence of the first character stops
// at every tag; this one looks at sixteen places at once and stops only where the
// first and the last character of the marker both match.
class CMarkerFinder {
public:
    CMarkerFinder() = default;
    // Without case the marker is compared in lower case.
    CMarkerFinder(std::string marker, bool ignoreCase);

    const std::string& Marker() const { return m_marker; }

    // The first occurrence at or after `from`, or npos; an empty marker is found at
    // `from`.
    std::size_t Find(std::string_view text, std::size_t from = 0) const;

private:
    std::string m_marker; // lower-cased when case is ignored
    bool m_ignoreCase = false;
};

} // namespace kestrix
