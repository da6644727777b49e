#include "app/startup/CSettingsMerger.h"

#include "core/config/CCategoriesFile.h"
#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/xml/CXmlTools.h"

#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrix {

namespace {

using xml::XmlDocument;
using xml::XmlNode;

constexpr const char* kCategoriesPath = "//config/categories";
constexpr const char* kCustomCategories = "//category[@custom='1']";
constexpr const char* kSiteByName = "//site[@name=$name]";
constexpr const char* kSiteInCategory = "//category[@name=$category]/site[@name=$name]";
constexpr const char* kSelectedSites = "//site[@selected='1']";
constexpr const char* kSelectedNamed = "//*[@name and @selected='1']";
constexpr const char* kNamedByPlace = "//*[name()=$element and @name=$name and name(..)=$parent]";

bool LoadBoth(const std::string& oldFile, const std::string& newFile, XmlDocument& oldDoc,
              XmlDocument& newDoc) {
    const CXmlTools tools;
    return tools.LoadDocument(oldFile, oldDoc) && tools.LoadDocument(newFile, newDoc) &&
           oldDoc.loaded() && newDoc.loaded() && oldDoc.root() && newDoc.root();
}

// The parent's child elements of that name; every child element for an empty name.
std::vector<XmlNode> ChildElements(const XmlNode& parent, std::string_view name = {}) {
    std::vector<XmlNode> children;
    for (XmlNode child = parent.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && (name.empty() || child.name() == name)) {
            children.push_back(child);
        }
    }
    return children;
}

bool HasCategoryNamed(const XmlNode& categories, const std::string& name) {
    for (const XmlNode& category : ChildElements(categories, CCategoriesFile::kCategory)) {
        if (category.attribute(CConfigFormat::kName) == name) {
            return true;
        }
    }
    return false;
}

XmlNode FindSite(const XmlDocument& document, const std::string& name) {
    return document.node().selectSingleNode(kSiteByName, {{"name", name}}).node();
}

// The name itself while it is free, else the name with a blank and the first number
// (from 1) that makes it free.
std::string FreeName(const std::string& name,
                     const std::function<bool(const std::string&)>& taken) {
    std::string candidate = name;
    for (int number = 1; taken(candidate); ++number) {
        candidate = name + " " + std::to_string(number);
    }
    return candidate;
}

bool IsCustom(const XmlNode& element) {
    return std::atoi(element.attribute(CCategoriesFile::kCustom).c_str()) != 0;
}

// A site of an old custom category and its copy in the new file.
struct CarriedSite {
    XmlNode oldSite;
    XmlNode newSite;
};

std::vector<CarriedSite> CarryCustomCategories(const XmlDocument& oldDoc,
                                               const XmlDocument& newDoc) {
    std::vector<CarriedSite> carried;
    const XmlNode categories = newDoc.node().selectSingleNode(kCategoriesPath).node();
    if (!categories) {
        return carried;
    }
    const CXmlTools tools;
    for (const XmlNode& oldCategory : oldDoc.node().selectNodes(kCustomCategories).nodes()) {
        const std::string name = oldCategory.attribute(CConfigFormat::kName);
        const std::string newName =
            FreeName(name, [&](const std::string& n) { return HasCategoryNamed(categories, n); });
        XmlNode copy;
        if (!tools.CopyElement(oldCategory, categories, &copy, false)) {
            continue;
        }
        if (newName != name) {
            copy.setAttribute(CConfigFormat::kName, newName);
            copy.setAttribute(CCategoriesFile::kId, CCategoriesFile::MakeCategoryId(newName));
        }
        for (const XmlNode& oldSite : ChildElements(oldCategory, CCategoriesFile::kSite)) {
            const std::string siteName = oldSite.attribute(CConfigFormat::kName);
            if (!IsCustom(oldSite)) {
                // A shipped site comes as the new defaults describe it, or not at all.
                XmlNode siteCopy;
                if (const XmlNode fresh = FindSite(newDoc, siteName);
                    fresh && tools.CopyElement(fresh, copy, &siteCopy, false)) {
                    carried.push_back({oldSite, siteCopy});
                }
                continue;
            }
            const std::string newSiteName = FreeName(siteName, [&](const std::string& n) {
                return static_cast<bool>(FindSite(newDoc, n));
            });
            XmlNode siteCopy;
            if (!tools.CopyElement(oldSite, copy, &siteCopy, false)) {
                continue;
            }
            if (newSiteName != siteName) {
                siteCopy.setAttribute(CConfigFormat::kName, newSiteName);
            }
            carried.push_back({oldSite, siteCopy});
        }
    }
    return carried;
}

void CarrySiteSelection(const XmlDocument& oldDoc, const XmlDocument& newDoc,
                        const std::vector<CarriedSite>& carried) {
    for (const XmlNode& site : newDoc.node().selectNodes(kSelectedSites).nodes()) {
        site.setAttribute(CConfigFormat::kSelected, "0");
    }
    const XmlNode categories = newDoc.node().selectSingleNode(kCategoriesPath).node();
    for (const XmlNode& oldSite : oldDoc.node().selectNodes(kSelectedSites).nodes()) {
        XmlNode target;
        // A site carried with its custom category keeps its tick on its copy, also when
        // the category or the site had to be renamed on the way.
        for (const CarriedSite& entry : carried) {
            if (entry.oldSite == oldSite) {
                target = entry.newSite;
            }
        }
        const std::string siteName = oldSite.attribute(CConfigFormat::kName);
        const std::string categoryName = oldSite.parent().attribute(CConfigFormat::kName);
        if (!target && categories && HasCategoryNamed(categories, categoryName)) {
            target = newDoc.node()
                         .selectSingleNode(kSiteInCategory,
                                           {{"category", categoryName}, {"name", siteName}})
                         .node();
        } else if (!target) {
            target = FindSite(newDoc, siteName);
        }
        if (target) {
            target.setAttribute(CConfigFormat::kSelected, "1");
        }
    }
}

} // namespace

bool CSettingsMerger::MergeCategories(const std::string& oldFile, const std::string& newFile) {
    try {
        XmlDocument oldDoc;
        XmlDocument newDoc;
        if (!LoadBoth(oldFile, newFile, oldDoc, newDoc)) {
            return false;
        }
        const std::vector<CarriedSite> carried = CarryCustomCategories(oldDoc, newDoc);
        CarrySiteSelection(oldDoc, newDoc, carried);
        return CSafeXmlFile::Save(newDoc, newFile);
    } catch (...) {
        // A failure skips this part; the new file stays as unpacked.
        return false;
    }
}

bool CSettingsMerger::MergeConfiguration(const std::string& oldFile, const std::string& newFile) {
    try {
        XmlDocument oldDoc;
        XmlDocument newDoc;
        if (!LoadBoth(oldFile, newFile, oldDoc, newDoc)) {
            return false;
        }
        const CXmlTools tools;
        const std::string windowPos = std::string("//") + CConfigFile::kWindowPos;
        const XmlNode oldPos = oldDoc.node().selectSingleNode(windowPos).node();
        const XmlNode newPos = newDoc.node().selectSingleNode(windowPos).node();
        if (oldPos && newPos) {
            // The user's placement takes the place of the defaults' entries: appended
            // after them, the first (default) entry of a window would still win.
            for (const XmlNode& entry : ChildElements(newPos)) {
                newPos.removeChild(entry);
            }
            for (const XmlNode& entry : ChildElements(oldPos)) {
                tools.CopyElement(entry, newPos, nullptr, false);
            }
        }

        const std::string searchStrings = std::string("//") + CConfigFile::kSearchStrings;
        const XmlNode oldStrings = oldDoc.node().selectSingleNode(searchStrings).node();
        const XmlNode newStrings = newDoc.node().selectSingleNode(searchStrings).node();
        if (!oldStrings || !newStrings) {
            return false;
        }
        const XmlNode parent = newStrings.parent();
        parent.removeChild(newStrings);
        if (!tools.CopyElement(oldStrings, parent, nullptr, true)) {
            return false;
        }

        for (const XmlNode& option : newDoc.node().selectNodes(kSelectedNamed).nodes()) {
            option.setAttribute(CConfigFormat::kSelected, "0");
        }
        for (const XmlNode& option : oldDoc.node().selectNodes(kSelectedNamed).nodes()) {
            const XmlNode match =
                newDoc.node()
                    .selectSingleNode(kNamedByPlace,
                                      {{"element", option.name()},
                                       {"name", option.attribute(CConfigFormat::kName)},
                                       {"parent", option.parent().name()}})
                    .node();
            if (match) {
                match.setAttribute(CConfigFormat::kSelected, "1");
            }
        }
        return CSafeXmlFile::Save(newDoc, newFile);
    } catch (...) {
        return false;
    }
}

} // namespace kestrix
