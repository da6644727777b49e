#include "core/document/CHomePageWriter.h"

#include "core/config/CCategoriesFile.h"
#include "core/config/CConfigFormat.h"
#include "core/xml/CXmlTools.h"
#include "platform/fs/WriteFileAtomically.h"
#include "platform/text/HtmlText.h"
#include "platform/text/LineEnds.h"
#include "platform/xml/XmlDocument.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace kestrix {

namespace {

void Tell(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

bool Load(const std::string& path, xml::XmlDocument& document, std::string* error) {
    if (!CXmlTools().LoadDocument(path, document) || !document.loaded() || !document.root()) {
        Tell(error, "cannot read " + path);
        return false;
    }
    return true;
}

} // namespace

bool CHomePageWriter::Write(const std::string& configFile, const std::string& categoriesFile,
                            const std::string& webFolder, std::string* htmlPath,
                            std::string* error) {
    xml::XmlDocument config;
    xml::XmlDocument categories;
    xml::XmlDocument stylesheet;
    const std::string stylesheetPath = webFolder + "templates/default.xsl";
    if (!Load(configFile, config, error) || !Load(categoriesFile, categories, error) ||
        !Load(stylesheetPath, stylesheet, error)) {
        return false;
    }
    const xml::XmlNode list =
        categories.node().selectSingleNode(std::string("//") + CCategoriesFile::kCategories).node();
    const xml::XmlNode root =
        config.node().selectSingleNode(std::string("//") + CConfigFormat::kRoot).node();
    if (list && root) {
        root.appendChild(config.importNode(list, true));
    }

    std::string page;
    std::string reason;
    if (!config.transform(stylesheet, page, {}, &reason)) {
        Tell(error, "the home page could not be made: " + reason);
        return false;
    }
    text::EraseAll(page, kWideMeta);

    const std::string folder = webFolder + "results";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        Tell(error, "cannot create " + folder + ": " + made.message());
        return false;
    }
    const std::string path = folder + "/default.html";
    // Whole or not at all: the view may be reading the page. Pages are for anyone to read.
    fs::AtomicWriteOptions options;
    options.permissions = fs::AtomicWriteOptions::Permissions::kExact;
    options.mode = 0644;
    fs::AtomicWriteError failure;
    if (!fs::WriteFileAtomically(path, text::WithCrLf(page), options, &failure)) {
        Tell(error, "cannot write " + path + ": " + std::strerror(failure.code));
        return false;
    }
    if (htmlPath != nullptr) {
        *htmlPath = path;
    }
    return true;
}

} // namespace kestrix
