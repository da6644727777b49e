#pragma once

#include "core/config/CConfigFormat.h"

#include <string>
#include <string_view>

namespace kestrix {

// The categories file (Config/kestrix.categories.xml): root `config`, one `categories`
// holding `category` elements in display order, each holding `site` elements in display
// order, and an `Uncategorized` list of sites that no entry names.
class CCategoriesFile : public CConfigFormat {
public:
    static constexpr const char* kCategories = "categories";
    // category: name (unique in the file), id, descr, highlighted ("0" in the file),
    // custom ("1" for the user's own).
    static constexpr const char* kCategory = "category";
    static constexpr const char* kId = "id";
    static constexpr const char* kHighlighted = "highlighted";
    static constexpr const char* kCustom = "custom";
    // site: name (the definition's friendlyname), url (its link), file (its site file,
    // empty for the site database), selected, custom, exclude ("1": never shown or
    // searched).
    static constexpr const char* kSite = "site";
    static constexpr const char* kExclude = "exclude";
    static constexpr const char* kUncategorized = "Uncategorized";

    // The key of a new category: its name in lower case (ASCII letters folded).
    static std::string MakeCategoryId(std::string_view name);

    // Whether the search takes the website with this link: some site anywhere in the
    // file has url equal to the link, selected "1" and no exclude "1". An empty link is
    // no site's: a selected entry without url selects nothing.
    static bool IsSiteSelected(const xml::XmlDocument& document, std::string_view link);
    // Whether a site entry is shown in the panels and the site picker.
    static bool IsShown(const xml::XmlNode& site);

    // /config/categories, or a null node.
    static xml::XmlNode GetCategoriesNode(const xml::XmlDocument& document);
    // The category whose id is `key`, else the first whose name is `key`; a null node
    // when neither exists.
    static xml::XmlNode FindCategory(const xml::XmlDocument& document, std::string_view key);
};

} // namespace kestrix
