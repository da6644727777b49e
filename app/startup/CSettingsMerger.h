#pragma once

#include <string>

namespace kestrix {

// Carries the user's own settings from an old configuration folder into freshly
// unpacked defaults: custom categories and sites, the site selection, the window
// placement, the search strings and the chosen options. Elements are found by comparing
// names in code or through bound XPath variables, never by XPath text made from names.
class CSettingsMerger {
public:
    // Merges the old categories file into the new one and saves the new one. A part
    // that cannot be read (either file missing or damaged) leaves the new file as it
    // was; false then.
    static bool MergeCategories(const std::string& oldFile, const std::string& newFile);
    // Merges the old configuration file into the new one and saves it. The old window
    // placement replaces the new one's entries. Without an old `searchStrings` element
    // nothing is saved (false).
    static bool MergeConfiguration(const std::string& oldFile, const std::string& newFile);
};

} // namespace kestrix
