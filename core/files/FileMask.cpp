#include "core/files/FileMask.h"

#include "platform/text/AsciiText.h"

#include <algorithm>

namespace kestrix {

bool SameFileName(std::string_view a, std::string_view b) {
    return text::EqualsNoCase(a, b);
}

bool FileNameLess(std::string_view a, std::string_view b) {
    auto folded = [](char x, char y) {
        return text::LowerAscii(x) < text::LowerAscii(y);
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) {
        return false;
    }
    return a < b;
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    if (mask.empty() || mask == "*.*" || mask == "*") {
        return true;
    }
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    return SameFileName(name, mask) || SameFileName(name.substr(dot + 1), mask);
}

} // namespace kestrix
