#include "core/convert/CXmlDataIntegrityChecker.h"

#include "core/config/CConfigData.h"
#include "core/config/CSafeXmlFile.h"
#include "core/xml/CEnumNodeList.h"
#include "core/xml/CXmlTools.h"
#include "platform/xml/XmlDocument.h"

#include <set>
#include <string>

namespace kestrix {

namespace {

void fileUncategorized(xml::XmlDocument& categories, const xml::XmlDocument& sites) {
    const CXmlTools tools;
    // Names as the file held them before this run: entries filed earlier count, so a
    // second run adds nothing, while two websites of one name met now share one entry
    // that ends up with the link of the last.
    std::set<std::string> listed;
    CEnumNodeList entries(categories.node(), "//site");
    xml::XmlNode site;
    while (entries.Next(site)) {
        if (site.hasAttribute("name")) {
            listed.insert(tools.GetAttribute(site, "name"));
        }
    }
    xml::XmlNode uncategorized; // found or made on the first website that needs it
    CEnumNodeList websites(sites.node(), "//website");
    xml::XmlNode website;
    while (websites.Next(website)) {
        const std::string name = tools.GetAttribute(website, "friendlyname");
        const std::string link = tools.GetAttribute(website, "link");
        if (listed.count(name) != 0) {
            continue;
        }
        if (!uncategorized) {
            xml::XmlNode list;
            if (!tools.FindNode(categories.node(), "categories", "", "", list, false) ||
                !tools.FindNode(list, "Uncategorized", "", "", uncategorized, true)) {
                return;
            }
        }
        xml::XmlNode entry;
        if (tools.FindNode(uncategorized, "site", "name", name, entry, true)) {
            tools.SetAttribute(entry, "url", link);
            tools.SetAttribute(entry, "file", "");
        }
    }
}

} // namespace

bool CXmlDataIntegrityChecker::CheckCategories() {
    try {
        CConfigData& config = GetConfigData();
        const std::string siteFile = config.GetSiteFile();
        return CSafeXmlFile::Update(
            config.GetCategoriesFile(), [&siteFile](xml::XmlDocument& categories) {
                xml::XmlDocument sites;
                if (CXmlTools().LoadDocument(siteFile, sites) && sites.loaded()) {
                    fileUncategorized(categories, sites);
                }
                return true; // saved also when nothing changed
            });
    } catch (...) {
        return false;
    }
}

} // namespace kestrix
