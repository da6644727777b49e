#include "core/convert/CCatConvertor.h"

#include "core/config/CConfigData.h"
#include "core/config/CSafeXmlFile.h"
#include "core/xml/CEnumNodeList.h"
#include "core/xml/CXmlTools.h"
#include "platform/fs/WriteFileAtomically.h"
#include "platform/text/AsciiText.h"
#include "platform/text/Utf8.h"
#include "platform/text/Windows1252.h"
#include "platform/xml/XmlDocument.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>

namespace kestrix {

namespace {

constexpr std::string_view kSectionMark = "Category:";

// The text with every "www." taken out, whatever its letter case.
std::string withoutWww(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (i + 4 <= text.size() && text::EqualsNoCase(text.substr(i, 4), "www.")) {
            i += 4;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// A name read from data may only name an entry of its folder.
bool isBareName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool readWholeFile(const std::string& path, std::string& content) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Copies `source` to `target` unless something of that name is there already (a file,
// a folder or a link, even a dangling one): the copy is written beside the target and
// linked into place, which fails rather than replaces.
void copyUnlessPresent(const std::string& source, const std::string& target) {
    struct stat facts {};
    if (::lstat(target.c_str(), &facts) == 0) {
        return;
    }
    std::string content;
    if (!readWholeFile(source, content)) {
        return;
    }
    fs::AtomicWriteOptions options;
    options.replace = false;
    (void)fs::WriteFileAtomically(target, content, options);
}

struct _tagConvertPaths {
    std::string siteFolder; // ends in '/'
    std::string siteFile;
};

// Adds one old site to the converted category from its definition, as the entry of
// the categories file that already names it says.
void convertSite(const CXmlTools& tools, const xml::XmlNode& categories,
                 const xml::XmlNode& converted, const std::string& siteName,
                 const _tagConvertPaths& paths) {
    const std::string key = withoutWww(siteName);
    xml::XmlNode entry;
    xml::XmlNode holder;
    CEnumNodeList list(categories, "category");
    xml::XmlNode category;
    while (!entry && list.Next(category)) {
        CEnumNodeList sites(category, "site");
        xml::XmlNode site;
        while (sites.Next(site)) {
            if (text::EqualsNoCase(withoutWww(tools.GetAttribute(site, "name")), key)) {
                entry = site;
                holder = category;
                break;
            }
        }
    }
    if (!entry) {
        return;
    }
    const std::string file = tools.GetAttribute(entry, "file");
    if (!file.empty()) {
        if (!isBareName(file)) {
            return;
        }
        // Old site files lay in a folder named after their category.
        const std::string holderName = tools.GetAttribute(holder, "name");
        if (isBareName(holderName)) {
            copyUnlessPresent(paths.siteFolder + holderName + "/" + file, paths.siteFolder + file);
        }
    }
    xml::XmlDocument definitions;
    const std::string definitionsPath = file.empty() ? paths.siteFile : paths.siteFolder + file;
    if (!tools.LoadDocument(definitionsPath, definitions) || !definitions.loaded()) {
        return;
    }
    CEnumNodeList websites(definitions.node(), "//website");
    xml::XmlNode website;
    while (websites.Next(website)) {
        const std::string friendly = withoutWww(tools.GetAttribute(website, "friendlyname"));
        if (!text::EqualsNoCase(friendly, key)) {
            continue;
        }
        xml::XmlNode site;
        if (tools.FindNode(converted, "site", "name", friendly, site, true)) {
            tools.SetAttribute(site, "url", tools.GetAttribute(website, "link"));
            tools.SetAttribute(site, "file", file);
        }
    }
}

bool convertCategory(const std::string& categoriesFile, const _tagConvertPaths& paths,
                     const CCatConvertor::_tagOldCategory& old) {
    return CSafeXmlFile::Update(categoriesFile, [&](xml::XmlDocument& document) {
        const CXmlTools tools;
        const xml::XmlNode categories =
            document.node().selectSingleNode("/config/categories").node();
        xml::XmlNode converted;
        if (!categories ||
            !tools.FindNode(categories, "category", "name", old.name, converted, true)) {
            return true; // nothing to add to; saved as it is
        }
        for (const std::string& site : old.sites) {
            convertSite(tools, categories, converted, site, paths);
        }
        return true;
    });
}

} // namespace

std::vector<CCatConvertor::_tagOldCategory> CCatConvertor::ParseList(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    // The old lists were written in the Windows ANSI code page.
    const std::string text =
        text::IsValidUtf8(bytes) ? std::string(bytes) : text::Windows1252ToUtf8(bytes);
    std::vector<_tagOldCategory> sections;
    bool inSection = false; // false before the first section and within a nameless one
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.substr(0, kSectionMark.size()) == kSectionMark) {
            const std::string_view name = line.substr(kSectionMark.size());
            inSection = !name.empty();
            if (inSection) {
                sections.push_back({std::string(name), {}});
            }
        } else if (inSection && !line.empty()) {
            sections.back().sites.emplace_back(line);
        }
    }
    return sections;
}

bool CCatConvertor::Convert(const std::string& listPath) {
    try {
        std::string content;
        if (!readWholeFile(listPath, content)) {
            return false;
        }
        CConfigData& config = GetConfigData();
        const _tagConvertPaths paths{config.GetSiteFolder(), config.GetSiteFile()};
        const std::string categoriesFile = config.GetCategoriesFile();
        bool allSaved = true;
        for (const _tagOldCategory& old : ParseList(content)) {
            allSaved = convertCategory(categoriesFile, paths, old) && allSaved;
        }
        return allSaved;
    } catch (...) {
        return false;
    }
}

} // namespace kestrix
