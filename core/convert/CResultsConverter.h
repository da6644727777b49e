#pragma once

#include "core/pool/CThreadPoolClient.h"

#include <string>
#include <string_view>

namespace kestrix {

namespace xml {
class XmlDocument;
}

// Turns the results document of the last search into the file the user names in
// Save As: a .kxd document or a stand-alone HTML page. Made on the stack by the
// caller; Convert runs in the calling thread. It is a pool client by kind but gives
// the pools no work of its own.
class CResultsConverter : public CThreadPoolClient {
public:
    // Rows of the format table, by index.
    static constexpr int kFormatUnset = -1;
    static constexpr int kFormatKxd = 0;
    static constexpr int kFormatHtml = 1;
    static constexpr int kFormatHtm = 2;
    static constexpr int kFormatXmlKxd = 3; // no extension selects it; written as .kxd
    static constexpr int kFormatXml = 4;
    static constexpr int kFormatTxt = 5;

    CResultsConverter() = default;
    ~CResultsConverter() override = default;

    // The results document to convert. A trailing ".html" (any case) stands for the
    // document's ".xml" beside it.
    void SetSourcePath(const std::string& path);
    void SetDestPath(const std::string& path);

    // Picks the format by the extension without its dot, case ignored; the last row
    // of the table that matches wins. False, with the format left as it was, when no
    // row matches.
    bool SetFormat(std::string_view extension);
    int GetFormat() const { return m_format; }

    // Writes the destination in the chosen format. False when nothing was written: no
    // format, a format without a writer (XML, TXT), a source that is missing or does not
    // load, a missing stylesheet, a failed transformation or a failed write; `error` then
    // says why. A failed write leaves the destination as it was.
    bool Convert(std::string* error = nullptr);

    // The category id the results document gives a category: its name with every
    // blank made "_".
    static std::string CategoryIdFromName(std::string_view name);
    // Gives every category of a results document that has no catid (a saved .kxd
    // keeps only names) the id made from its name, so pages built from it do not get
    // colliding ids. In memory only.
    static void AddMissingCategoryIds(const xml::XmlDocument& document);

private:
    bool LoadSource(xml::XmlDocument& document, std::string* error) const;
    bool WriteKxd(std::string* error) const;
    bool WriteHtml(std::string* error) const;

    int m_format = kFormatUnset;
    std::string m_sourcePath;
    std::string m_destPath;
};

} // namespace kestrix
