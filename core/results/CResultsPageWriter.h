#pragma once

#include "platform/xml/XmlDocument.h"

#include <string>

namespace kestrix {

// Writes a results document and its page into the web folder:
// results/results.xml, and results/results.html made with
// templates/results.xsl.
class CResultsPageWriter {
public:
    // Creates results/ when missing, saves the document, renders the page.
    // True when both files were written; `htmlPath` then names the page. A
    // failing save, a missing or broken template or a failing transformation
    // writes no page (and keeps the old one) and answers false with the reason
    // in `error`.
    static bool SaveAndRender(const xml::XmlDocument& document, const std::string& webFolder,
                              std::string* htmlPath = nullptr, std::string* error = nullptr);
};

} // namespace kestrix
