#include "core/results/CResultsDocument.h"

#include "core/engine/SearchResult.h"
#include "core/xml/CXmlTools.h"
#include "interfaces/IJobSearchInfo.h"
#include "platform/com/ComPtr.h"
#include "platform/text/AsciiText.h"
#include "platform/text/Utf8.h"

#include <utility>

namespace kestrix {

namespace {

// Every item of an enumerator, copied out of its buffer.
std::vector<std::string> ReadAll(IEnumString* enumerator) {
    std::vector<std::string> items;
    const char* item = nullptr;
    ULONG fetched = 0;
    while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        items.emplace_back(item != nullptr ? item : "");
    }
    return items;
}

std::string BlanksToUnderscores(std::string text) {
    for (char& c : text) {
        if (c == ' ') {
            c = '_';
        }
    }
    return text;
}

void Set(const xml::XmlNode& element, std::string_view name, std::string_view value) {
    element.setAttribute(name, CResultsDocument::XmlSafe(value));
}

} // namespace

std::string CResultsDocument::XmlSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t code = text::DecodeUtf8(text, i);
        if (code == text::kNotUtf8) {
            safe += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (text::IsXmlChar(code)) {
            safe.append(text.substr(start, i - start));
        }
    }
    return safe;
}

bool CResultsDocument::AppendCData(const xml::XmlNode& element, std::string_view text) {
    // "]]>" cannot stand inside one section: the first section ends after
    // "]]" and the next one begins with ">".
    const std::string safe = XmlSafe(text);
    std::string_view rest = safe;
    bool ok = true;
    for (;;) {
        const std::size_t end = rest.find("]]>");
        if (end == std::string_view::npos) {
            return ok && element.appendCData(rest);
        }
        ok = ok && element.appendCData(rest.substr(0, end + 2));
        rest.remove_prefix(end + 2);
    }
}

void CResultsDocument::Build(IJobSearchInfo* criteria, const std::string& configFile) {
    m_document = xml::XmlDocument();
    m_entries.clear();
    m_byName.clear();

    const xml::XmlNode root = m_document.node().appendElement("kxSearchResults");
    const xml::XmlNode searchInfo = root.appendElement("searchInfo");
    std::string keyword;
    if (criteria != nullptr) {
        LONG searchType = 0;
        LONG postDate = 0;
        std::string searchTypeAlias;
        std::string postDateCaption;
        if (criteria->GetSearchType(&searchType) != S_OK) {
            searchType = 0;
        }
        if (criteria->GetPostDate(&postDate) != S_OK) {
            postDate = 0;
        }
        if (criteria->GetAliasValue("__searchtype", &searchTypeAlias) != S_OK) {
            searchTypeAlias.clear();
        }
        if (criteria->GetPostDateCaption(&postDateCaption) != S_OK) {
            postDateCaption.clear();
        }
        if (criteria->GetKeyword(&keyword) != S_OK) {
            keyword.clear();
        }
        Set(searchInfo, "searchType", std::to_string(searchType));
        Set(searchInfo, "searchTypeFS", text::UpperAscii(searchTypeAlias));
        Set(searchInfo, "postDate", std::to_string(postDate));
        Set(searchInfo, "postDateFS", postDateCaption);
    }
    const xml::XmlNode states = searchInfo.appendElement("states");
    if (criteria != nullptr) {
        ComPtr<IEnumString> stateNames;
        if (criteria->EnumStates(stateNames.put()) == S_OK && stateNames) {
            for (const std::string& name : ReadAll(stateNames.get())) {
                const xml::XmlNode state = states.appendElement("state");
                Set(state, "name", name);
                Set(state, "selected", "1");
            }
        }
    }

    const xml::XmlNode version = root.appendElement("versionInfo");
    Set(version, "name", "Kestrix");
    Set(version, "version", "14.00");
    Set(version, "provider", "Morvane Organization L.L.C.");

    xml::XmlDocument config;
    if (!configFile.empty() && CXmlTools().LoadDocument(configFile, config) && config.loaded()) {
        const xml::XmlNode banner = config.node().selectSingleNode("//bannerInfo").node();
        if (banner) {
            root.appendChild(m_document.importNode(banner, true));
        }
    }

    const xml::XmlNode categories = root.appendElement("categories");
    if (criteria != nullptr) {
        ComPtr<IEnumSelCategories> selected;
        if (criteria->EnumSelCategories(selected.put()) == S_OK && selected) {
            const char* item = nullptr;
            ULONG fetched = 0;
            while (selected->Next(1, &item, &fetched) == S_OK && fetched == 1) {
                const std::string name = item != nullptr ? item : "";
                const xml::XmlNode category = categories.appendElement("category");
                Set(category, "name", name);
                Set(category, "catid", BlanksToUnderscores(name));
                ComPtr<IEnumString> sites;
                if (selected->EnumCurrentSites(sites.put()) != S_OK || !sites) {
                    continue;
                }
                for (const std::string& siteName : ReadAll(sites.get())) {
                    const xml::XmlNode site = category.appendElement("site");
                    Set(site, "name", siteName);
                    Set(site, "processed", "0");
                    AddSiteEntry(site, site.attribute("name"));
                }
            }
        }
        Set(searchInfo, "queryString", keyword);
    }
}

void CResultsDocument::AddSiteEntry(const xml::XmlNode& element, const std::string& name) {
    m_byName[name].push_back(m_entries.size());
    m_entries.push_back(SiteEntry{element, {}, 0, false});
}

const std::vector<std::size_t>* CResultsDocument::Find(std::string_view name) const {
    const auto found = m_byName.find(XmlSafe(name));
    return found == m_byName.end() ? nullptr : &found->second;
}

void CResultsDocument::SetSiteDetails(std::string_view name, std::string_view id,
                                      std::string_view home, std::string_view root) {
    if (const std::vector<std::size_t>* entries = Find(name)) {
        for (const std::size_t index : *entries) {
            const xml::XmlNode& site = m_entries[index].element;
            Set(site, "id", id);
            Set(site, "home", home);
            Set(site, "root", root);
            Set(site, "processed", "0");
        }
    }
}

CResultsDocument::AddOutcome CResultsDocument::AddResult(std::string_view name,
                                                         const _tagSearchResult& result,
                                                         std::string_view openUrl) {
    AddOutcome outcome;
    const std::vector<std::size_t>* entries = Find(name);
    if (entries == nullptr) {
        return outcome;
    }
    const std::string link = XmlSafe(result.href);
    for (const std::size_t index : *entries) {
        SiteEntry& entry = m_entries[index];
        if (entry.links.count(link) != 0) {
            outcome.duplicate = true;
            continue;
        }
        if (entry.count >= kMaxResultsPerSite) {
            if (!entry.canceled) {
                entry.canceled = true;
                Set(entry.element, "canceled", "1");
                outcome.newlyLimited = true;
            }
            continue;
        }
        const xml::XmlNode element = entry.element.appendElement("result");
        if (!element) {
            continue;
        }
        const std::pair<std::string_view, const std::string*> optional[] = {
            {"descr", &result.descr},       {"descrlong", &result.descrlong},
            {"location", &result.location}, {"state", &result.state},
            {"company", &result.company},
        };
        bool ok = element.setAttribute("text", XmlSafe(result.text)) &&
                  element.setAttribute("href", link);
        for (const auto& [attribute, value] : optional) {
            if (ok && !value->empty()) {
                ok = element.setAttribute(attribute, XmlSafe(*value));
            }
        }
        if (ok && !openUrl.empty()) {
            ok = element.setAttribute("openurl", XmlSafe(openUrl));
        }
        if (!ok) {
            // The result's source text instead of a half-made element.
            for (const auto& attribute : element.attributes()) {
                element.removeAttribute(attribute.first);
            }
            AppendCData(element, result.raw);
        }
        entry.links.insert(link);
        ++entry.count;
        outcome.added = true;
    }
    return outcome;
}

void CResultsDocument::SetSiteProcessed(std::string_view name, bool failed) {
    if (const std::vector<std::size_t>* entries = Find(name)) {
        for (const std::size_t index : *entries) {
            Set(m_entries[index].element, "processed", "1");
            Set(m_entries[index].element, "failed", failed ? "1" : "0");
        }
    }
}

void CResultsDocument::MarkAllProcessed() {
    for (const SiteEntry& entry : m_entries) {
        if (entry.element.attribute("processed") == "0") {
            Set(entry.element, "processed", "1");
        }
    }
}

} // namespace kestrix
