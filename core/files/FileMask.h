#pragma once

#include <string_view>

namespace kestrix {

// File names compared without regard to case, folding ASCII letters only.
bool SameFileName(std::string_view a, std::string_view b);
// Order of file names without regard to case; names that differ only in case
// are ordered by their bytes, so the order is total.
bool FileNameLess(std::string_view a, std::string_view b);

// The walker's mask rule: an empty mask, "*.*" and "*" take every file; any other
// mask is a whole file name or an extension without its dot ("xml", "dll").
// Case is ignored. A name without a dot is taken only by the catch-all masks.
bool MatchesFileMask(std::string_view name, std::string_view mask);

} // namespace kestrix
