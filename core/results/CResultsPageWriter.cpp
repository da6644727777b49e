#include "core/results/CResultsPageWriter.h"

#include "core/config/CSafeXmlFile.h"
#include "platform/fs/JoinPath.h"
#include "platform/fs/WriteFileAtomically.h"
#include "platform/text/HtmlText.h"

#include <cstring>
#include <filesystem>

namespace kestrix {

namespace {

void Tell(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

// Writes the file whole or not at all, so a page being read is never seen
// half-written. Pages are for anyone to read.
bool WriteAtomically(const std::string& path, const std::string& text, std::string* error) {
    fs::AtomicWriteOptions options;
    options.permissions = fs::AtomicWriteOptions::Permissions::kExact;
    options.mode = 0644;
    fs::AtomicWriteError failure;
    if (fs::WriteFileAtomically(path, text, options, &failure)) {
        return true;
    }
    Tell(error, (failure.step == fs::AtomicWriteError::Step::kCreate
                     ? "cannot create a temporary file beside "
                     : "cannot write ") +
                    path + ": " + std::strerror(failure.code));
    return false;
}

} // namespace

bool CResultsPageWriter::SaveAndRender(const xml::XmlDocument& document,
                                       const std::string& webFolder, std::string* htmlPath,
                                       std::string* error) {
    const std::string resultsFolder = fs::JoinPath(webFolder, "results");
    std::error_code made;
    std::filesystem::create_directories(resultsFolder, made);
    if (made) {
        Tell(error, "cannot create " + resultsFolder + ": " + made.message());
        return false;
    }

    std::string reason;
    if (!CSafeXmlFile::Save(document, fs::JoinPath(resultsFolder, "results.xml"), &reason)) {
        Tell(error, "cannot save the results document: " + reason);
        return false;
    }

    xml::XmlDocument stylesheet;
    const std::string stylesheetPath = fs::JoinPath(webFolder, "templates/results.xsl");
    if (!stylesheet.loadFile(stylesheetPath, &reason)) {
        Tell(error, "cannot load " + stylesheetPath + ": " + reason);
        return false;
    }
    std::string page;
    if (!document.transform(stylesheet, page, {}, &reason)) {
        Tell(error, "cannot render the results page: " + reason);
        return false;
    }
    text::RemoveWideCharset(page);

    const std::string pagePath = fs::JoinPath(resultsFolder, "results.html");
    if (!WriteAtomically(pagePath, page, error)) {
        return false;
    }
    if (htmlPath != nullptr) {
        *htmlPath = pagePath;
    }
    return true;
}

} // namespace kestrix
