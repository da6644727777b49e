#include "core/convert/CResultsConverter.h"

#include "core/config/CConfigData.h"
#include "core/xml/CEnumNodeList.h"
#include "core/xml/CXmlTools.h"
#include "platform/fs/WriteFileAtomically.h"
#include "platform/text/AsciiText.h"
#include "platform/text/HtmlText.h"
#include "platform/text/LineEnds.h"
#include "platform/xml/XmlDocument.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kestrix {

namespace {

constexpr std::array<std::string_view, 6> kFormatTable = {"KXD", "HTML", "HTM",
                                                          "XML", "XML",  "TXT"};

void Tell(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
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

bool CResultsConverter::Convert(std::string* error) {
    try {
        switch (m_format) {
        case kFormatKxd:
        case kFormatXmlKxd:
            return WriteKxd(error);
        case kFormatHtml:
        case kFormatHtm:
            return WriteHtml(error);
        default:
            // Unset, XML and TXT: there is no writer, so nothing is saved.
            Tell(error, "only .kxd documents and .html pages can be written");
            return false;
        }
    } catch (...) {
        Tell(error, "the conversion failed");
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

bool CResultsConverter::LoadSource(xml::XmlDocument& document, std::string* error) const {
    std::string path = m_sourcePath;
    if (text::EndsWithNoCase(path, ".html")) {
        path.replace(path.size() - 5, 5, ".xml");
    }
    std::error_code missing;
    if (path.empty() || !std::filesystem::is_regular_file(path, missing)) {
        Tell(error, "there are no search results to save (" + path + " is missing)");
        return false;
    }
    if (!CXmlTools().LoadDocument(path, document) || !document.loaded() || !document.root()) {
        Tell(error, "the search results in " + path + " cannot be read");
        return false;
    }
    return true;
}

bool CResultsConverter::WriteKxd(std::string* error) const {
    xml::XmlDocument document;
    if (m_destPath.empty()) {
        Tell(error, "no file name was given");
        return false;
    }
    if (!LoadSource(document, error)) {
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
    return document.save(m_destPath, error);
}

bool CResultsConverter::WriteHtml(std::string* error) const {
    xml::XmlDocument document;
    if (m_destPath.empty()) {
        Tell(error, "no file name was given");
        return false;
    }
    if (!LoadSource(document, error)) {
        return false;
    }
    AddMissingCategoryIds(document);
    const std::string stylesheetPath = GetConfigData().GetWebFolder() + "templates/saveResults.xsl";
    xml::XmlDocument stylesheet;
    if (!CXmlTools().LoadDocument(stylesheetPath, stylesheet) || !stylesheet.loaded()) {
        Tell(error, "the page template " + stylesheetPath + " cannot be read");
        return false;
    }
    std::string page;
    std::string reason;
    if (!document.transform(stylesheet, page, {}, &reason)) {
        Tell(error, "the page could not be made: " + reason);
        return false;
    }
    text::RemoveWideCharset(page);
    // Whole or not at all: a failure leaves no half-written page and the old file untouched.
    fs::AtomicWriteError failure;
    if (!fs::WriteFileAtomically(m_destPath, text::WithCrLf(page), {}, &failure)) {
        Tell(error, "cannot write " + m_destPath + ": " + std::strerror(failure.code));
        return false;
    }
    return true;
}

} // namespace kestrix
