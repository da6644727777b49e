#include "core/document/CKxdDocumentLoader.h"

#include "core/config/CCategoriesFile.h"
#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/xml/CXmlTools.h"
#include "platform/text/AsciiText.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace kestrix {

namespace {

void Tell(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

std::vector<xml::XmlNode> ChildElements(const xml::XmlNode& parent, std::string_view name) {
    std::vector<xml::XmlNode> children;
    for (xml::XmlNode child = parent.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.name() == name) {
            children.push_back(child);
        }
    }
    return children;
}

// The first child element named `name` whose attribute equals `value` (exactly, or
// without regard to ASCII case); made with that attribute when `create` and missing.
xml::XmlNode FindChild(const xml::XmlNode& parent, std::string_view name,
                       std::string_view attribute, std::string_view value, bool create,
                       bool ignoreCase = false) {
    for (const xml::XmlNode& child : ChildElements(parent, name)) {
        const std::string held = child.attribute(attribute);
        if (ignoreCase ? text::EqualsNoCase(held, value) : held == value) {
            return child;
        }
    }
    if (!create) {
        return {};
    }
    const xml::XmlNode made = parent.appendElement(name);
    if (made && !made.setAttribute(attribute, value)) {
        parent.removeChild(made);
        return {};
    }
    return made;
}

// The first child element named `name`, made when missing.
xml::XmlNode ChildOrNew(const xml::XmlNode& parent, std::string_view name) {
    const std::vector<xml::XmlNode> children = ChildElements(parent, name);
    return children.empty() ? parent.appendElement(name) : children.front();
}

// Clears `selected` on every child element named `name`; false when one refused.
bool ClearChildren(const xml::XmlNode& parent, std::string_view name) {
    bool ok = true;
    for (const xml::XmlNode& child : ChildElements(parent, name)) {
        if (CConfigFormat::IsFlagSet(child, CConfigFormat::kSelected)) {
            ok = CConfigFormat::SetFlag(child, CConfigFormat::kSelected, false) && ok;
        }
    }
    return ok;
}

bool LoadFile(const std::string& path, xml::XmlDocument& document, std::string* error) {
    if (!CXmlTools().LoadDocument(path, document) || !document.loaded() || !document.root()) {
        Tell(error, "the file " + path + " cannot be read");
        return false;
    }
    return true;
}

} // namespace

bool CKxdDocumentLoader::Load(const std::string& path, std::string* error) {
    m_document = xml::XmlDocument();
    m_searchInfo = {};
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing)) {
        Tell(error, "there is no such file");
        return false;
    }
    std::string reason;
    if (!m_document.loadFile(path, &reason)) {
        Tell(error, "the document is damaged (" + reason + ")");
        return false;
    }
    const xml::XmlNode root = m_document.root();
    const std::vector<xml::XmlNode> infos = root && root.name() == kRoot
                                                ? ChildElements(root, kSearchInfo)
                                                : std::vector<xml::XmlNode>{};
    if (infos.empty()) {
        Tell(error, "it is not a Kestrix results document");
        m_document = xml::XmlDocument();
        return false;
    }
    m_searchInfo = infos.front();
    return true;
}

bool CKxdDocumentLoader::Apply(const std::string& configFile, const std::string& categoriesFile,
                               std::string* error) const {
    if (!m_searchInfo) {
        Tell(error, "no document was read");
        return false;
    }
    // Always the configuration's lock first, so two writers of both never wait on each
    // other.
    CSafeXmlFile::Lock configLock(configFile);
    CSafeXmlFile::Lock categoriesLock(categoriesFile);
    xml::XmlDocument config;
    xml::XmlDocument categories;
    // The categories file as it was, to put back should the configuration not save.
    xml::XmlDocument categoriesBefore;
    if (!LoadFile(configFile, config, error) || !LoadFile(categoriesFile, categories, error) ||
        !LoadFile(categoriesFile, categoriesBefore, error)) {
        return false;
    }
    if (!ApplyToConfig(config, error) || !ApplyToCategories(categories, error)) {
        return false;
    }
    std::string reason;
    if (!CSafeXmlFile::Save(categories, categoriesFile, &reason)) {
        Tell(error, reason);
        return false;
    }
    if (!CSafeXmlFile::Save(config, configFile, &reason)) {
        Tell(error, reason);
        CSafeXmlFile::Save(categoriesBefore, categoriesFile);
        return false;
    }
    return true;
}

bool CKxdDocumentLoader::ApplyToConfig(const xml::XmlDocument& config, std::string* error) const {
    const xml::XmlNode root = config.node().selectSingleNode("//config").node();
    if (!root) {
        Tell(error, "the configuration file has no config element");
        return false;
    }
    bool ok = true;

    // The criteria, attributes only.
    for (const xml::XmlNode& old : ChildElements(root, kSearchInfo)) {
        root.removeChild(old);
    }
    ok = CXmlTools().CopyElement(m_searchInfo, root, nullptr, false) && ok;

    // The search string, matched as the history matches: without regard to letter case,
    // the document's spelling kept.
    for (const xml::XmlNode& entry :
         config.node().selectNodes("//searchStrings/searchString").nodes()) {
        if (CConfigFormat::IsFlagSet(entry, CConfigFormat::kSelected)) {
            ok = CConfigFormat::SetFlag(entry, CConfigFormat::kSelected, false) && ok;
        }
    }
    const std::string keyword = m_searchInfo.attribute(kQueryString);
    if (!keyword.empty()) {
        const xml::XmlNode strings = ChildOrNew(root, CConfigFile::kSearchStrings);
        const xml::XmlNode entry = FindChild(strings, CConfigFile::kSearchString,
                                             CConfigFormat::kValue, keyword, true, true);
        ok = entry && entry.setAttribute(CConfigFormat::kValue, keyword) &&
             CConfigFormat::SetFlag(entry, CConfigFormat::kSelected, true) && ok;
    }

    // The posting period.
    const xml::XmlNode dates = ChildOrNew(root, CConfigFile::kPostingDates);
    ok = dates && ClearChildren(dates, CConfigFile::kOption) && ok;
    const xml::XmlNode date = FindChild(dates, CConfigFile::kOption, CConfigFormat::kValue,
                                        m_searchInfo.attribute(kPostDate), true);
    ok = date && CConfigFormat::SetFlag(date, CConfigFormat::kSelected, true) && ok;

    // The states: only those the configuration knows.
    const xml::XmlNode states = ChildOrNew(root, CConfigFile::kStates);
    ok = states && ClearChildren(states, CConfigFile::kState) && ok;
    for (const xml::XmlNode& saved : ChildElements(m_searchInfo, CConfigFile::kStates)) {
        for (const xml::XmlNode& state : ChildElements(saved, CConfigFile::kState)) {
            const xml::XmlNode known = FindChild(states, CConfigFile::kState, CConfigFormat::kName,
                                                 state.attribute(CConfigFormat::kName), false);
            if (known) {
                ok = CConfigFormat::SetFlag(known, CConfigFormat::kSelected, true) && ok;
            }
        }
    }
    if (!ok) {
        Tell(error, "the document's criteria cannot be taken into the configuration");
    }
    return ok;
}

bool CKxdDocumentLoader::ApplyToCategories(const xml::XmlDocument& categories,
                                           std::string* error) const {
    bool ok = true;
    for (const xml::XmlNode& site :
         categories.node().selectNodes(std::string("//") + CCategoriesFile::kSite).nodes()) {
        if (CConfigFormat::IsFlagSet(site, CConfigFormat::kSelected)) {
            ok = CConfigFormat::SetFlag(site, CConfigFormat::kSelected, false) && ok;
        }
    }
    const xml::XmlNode list =
        categories.node().selectSingleNode(std::string("//") + CCategoriesFile::kCategories).node();
    if (!list) {
        Tell(error, "the categories file has no categories element");
        return false;
    }
    // Only names are taken: a category the file lacks is added as the user's own, with no
    // sites, and a site is only ever selected, never added.
    for (const xml::XmlNode& saved :
         m_document.node().selectNodes(std::string("//") + CCategoriesFile::kCategory).nodes()) {
        const std::string name = saved.attribute(CConfigFormat::kName);
        if (name.empty()) {
            continue;
        }
        xml::XmlNode category =
            FindChild(list, CCategoriesFile::kCategory, CConfigFormat::kName, name, false);
        if (!category) {
            category =
                FindChild(list, CCategoriesFile::kCategory, CConfigFormat::kName, name, true);
            ok = category &&
                 category.setAttribute(CCategoriesFile::kId,
                                       CCategoriesFile::MakeCategoryId(name)) &&
                 category.setAttribute(CCategoriesFile::kCustom, CConfigFormat::kFlagSet) && ok;
            continue;
        }
        for (const xml::XmlNode& site : ChildElements(saved, CCategoriesFile::kSite)) {
            const xml::XmlNode known =
                FindChild(category, CCategoriesFile::kSite, CConfigFormat::kName,
                          site.attribute(CConfigFormat::kName), false);
            if (known) {
                ok = CConfigFormat::SetFlag(known, CConfigFormat::kSelected, true) && ok;
            }
        }
    }
    if (!ok) {
        Tell(error, "the document's categories cannot be taken into the categories file");
    }
    return ok;
}

} // namespace kestrix
