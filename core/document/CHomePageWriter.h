#pragma once

#include <string>

namespace kestrix {

// Writes the home page, results/default.html of the web folder: the configuration
// file, with the categories file's list moved under its root in memory only, through
// templates/default.xsl.
class CHomePageWriter {
public:
    // True when the page was written; `htmlPath` then names it. A file that cannot be
    // read, a failing transformation or write leaves the old page as it was and answers
    // false with the reason in `error`.
    static bool Write(const std::string& configFile, const std::string& categoriesFile,
                      const std::string& webFolder, std::string* htmlPath = nullptr,
                      std::string* error = nullptr);

    // The declaration the stylesheet emits for a wide page; the page is UTF-8.
    static constexpr const char* kWideMeta =
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-16\">";
};

} // namespace kestrix
