#include "core/config/CCategoriesFile.h"

#include "platform/text/AsciiText.h"

namespace kestrix {

std::string CCategoriesFile::MakeCategoryId(std::string_view name) {
    return text::LowerAscii(name);
}

bool CCategoriesFile::IsSiteSelected(const xml::XmlDocument& document, std::string_view link) {
    if (link.empty()) {
        return false;
    }
    return static_cast<bool>(document.node().selectSingleNode(
        "//site[@url = $link and @selected = '1' and not(@exclude = '1')]",
        {{"link", std::string(link)}}));
}

bool CCategoriesFile::IsShown(const xml::XmlNode& site) {
    return site && !IsFlagSet(site, kExclude);
}

xml::XmlNode CCategoriesFile::GetCategoriesNode(const xml::XmlDocument& document) {
    return document.node().selectSingleNode("/config/categories").node();
}

xml::XmlNode CCategoriesFile::FindCategory(const xml::XmlDocument& document, std::string_view key) {
    const xml::XmlNode categories = GetCategoriesNode(document);
    if (!categories) {
        return {};
    }
    const xml::XPathVariables variables{{"key", std::string(key)}};
    const xml::XmlNode byId = categories.selectSingleNode("category[@id = $key]", variables).node();
    if (byId) {
        return byId;
    }
    return categories.selectSingleNode("category[@name = $key]", variables).node();
}

} // namespace kestrix
