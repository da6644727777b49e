#include "core/convert/CResultsConverter.h"

#include "core/config/CConfigData.h"
#include "core/xml/CEnumNodeList.h"
#include "core/xml/CXmlTools.h"
#include "platform/fs/WriteFileAtomically.h"
#include "platform/text/AsciiText.h"
#include "platform/xml/XmlDocument.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace kestrix {

namespace {

constexpr std::array<std::string_view, 6> kFormatTable = {"KXD", "HTML", "HTM",
                                                          "XML", "XML",  "TXT"};

// Erases until none is left, also where an erasure joins two pieces into a new one.
void eraseAll(std::string& text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string::npos;) {
        text.erase(at, what.size());
        at = text.find(what, at >= what.size() ? at - what.size() + 1 : 0);
    }
}

// Line ends as a text-mode write makes them: every line feed not already preceded by a
// carriage return gets one.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

} // namespace

void CResultsConverter::SetSourcePath(const std::string& path) {
    m_sourcePath = path;
}

void CResultsConverter::SetDestPath(const std::string& path) {
    m_destPath = path;
}

bool CResultsConverter::SetFormat(std::string_view extension) {
    int match = kFormatUnset;
    for (std::size_t i = 0; i < kFormatTable.size(); ++i) {
        if (text::EqualsNoCase(extension, kFormatTable[i])) {
            match = static_cast<int>(i);
        }
    }
    if (match == kFormatUnset) {
        return false;
    }
    m_format = match;
    return true;
}

bool CResultsConverter::Convert() {
    try {
        switch (m_format) {
        case kFormatKxd:
        case kFormatXmlKxd:
            return WriteKxd();
        case kFormatHtml:
        case kFormatHtm:
            return WriteHtml();
        default:
            // Unset, XML and TXT: there is no writer, so nothing is saved.
            return false;
        }
    } catch (...) {
        return false;
    }
}

std::string CResultsConverter::CategoryIdFromName(std::string_view name) {
    std::string id(name);
    for (char& c : id) {
        if (c == ' ') {
            c = '_';
        }
    }
    return id;
}

void CResultsConverter::AddMissingCategoryIds(const xml::XmlDocument& document) {
    CEnumNodeList categories(document.node(), "//category");
    xml::XmlNode category;
    while (categories.Next(category)) {
        if (!category.hasAttribute("catid")) {
            (void)category.setAttribute("catid", CategoryIdFromName(category.attribute("name")));
        }
    }
}

bool CResultsConverter::LoadSource(xml::XmlDocument& document) const {
    std::string path = m_sourcePath;
    if (text::EndsWithNoCase(path, ".html")) {
        path.replace(path.size() - 5, 5, ".xml");
    }
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    return CXmlTools().LoadDocument(path, document) && document.loaded() && document.root();
}

bool CResultsConverter::WriteKxd() const {
    xml::XmlDocument document;
    if (m_destPath.empty() || !LoadSource(document)) {
        return false;
    }
    // A .kxd document names its categories and sites and keeps nothing of the search's
    // progress on them; everything else stays as the search wrote it.
    const CXmlTools tools;
    CEnumNodeList entries(document.node(), "//site | //category");
    xml::XmlNode entry;
    while (entries.Next(entry)) {
        tools.RemoveAttributesExcept(entry, "name");
    }
    return document.save(m_destPath);
}

bool CResultsConverter::WriteHtml() const {
    xml::XmlDocument document;
    if (m_destPath.empty() || !LoadSource(document)) {
        return false;
    }
    AddMissingCategoryIds(document);
    const std::string stylesheetPath = GetConfigData().GetWebFolder() + "templates/saveResults.xsl";
    xml::XmlDocument stylesheet;
    if (!CXmlTools().LoadDocument(stylesheetPath, stylesheet) || !stylesheet.loaded()) {
        return false;
    }
    std::string page;
    if (!document.transform(stylesheet, page)) {
        return false;
    }
    eraseAll(page, "charset=UTF-16");
    // Whole or not at all: a failure leaves no half-written page and the old file untouched.
    return fs::WriteFileAtomically(m_destPath, withCrLf(page));
}

} // namespace kestrix
