#include "core/engine/CRequestBuilder.h"

#include "core/engine/CCloneFileWriter.h"
#include "core/engine/CEngineState.h"
#include "core/engine/CTextTools.h"
#include "core/engine/IEngineHost.h"
#include "core/engine/UrlInfo.h"
#include "core/site/CSiteDocument.h"
#include "core/site/CSiteIndex.h"
#include "core/site/CSiteUrl.h"
#include "core/site/CSiteWebsite.h"
#include "interfaces/IJobSearchInfo.h"
#include "platform/inet/Url.h"

#include <algorithm>
#include <memory>

namespace kestrix {

namespace {

constexpr const char* kKeywordAlias = "__keyword";
constexpr const char* kSearchTypeAlias = "__searchtype";
constexpr const char* kOwnMapsFile = "searchconfig.xml";

bool Occurs(const std::string& text, const std::string& what) {
    return !what.empty() && text.find(what) != std::string::npos;
}

} // namespace

CRequestBuilder::CRequestBuilder(CEngineState& state, IEngineHost& host)
    : m_state(state)
    , m_host(host) {}

int CRequestBuilder::ParseMethod(const std::string& text) {
    return static_cast<int>(CSiteUrl::ParseMethod(text));
}

std::string CRequestBuilder::RootOf(const std::string& url) {
    return inet::Url::rootOf(url);
}

bool CRequestBuilder::IsSiteSelected(const std::string& link) {
    const auto found = m_selected.find(link);
    if (found != m_selected.end()) {
        return found->second;
    }
    const bool selected = m_host.IsSiteSelected(link);
    m_selected.emplace(link, selected);
    return selected;
}

bool CRequestBuilder::BuildUrlInfo(const CSiteUrl& url, _tagUrlInfo& info) {
    info.url = url.Link();
    info.methodText = url.MethodText();
    info.method = ParseMethod(info.methodText);
    info.websiteLink = m_state.websiteLink;

    const std::optional<CSiteWebsite> website = url.Website();
    const std::string key = website ? website->Link() : std::string();
    if (m_state.siteFilePath.find(kOwnMapsFile) == std::string::npos) {
        if (m_state.siteDatabase) {
            CollectMappedSiteNames(*m_state.siteDatabase, key, info);
        }
    } else if (m_state.sourceDocument) {
        CollectMappedSiteNames(*m_state.sourceDocument, key, info);
    } else if (std::optional<xml::XmlDocument> own = url.Element().ownerDocument()) {
        CollectMappedSiteNames(CSiteDocument(*own), key, info);
    }

    if (!BuildParameters(url, info)) {
        return false;
    }
    info.rootUrl = RootOf(info.url);
    info.homeLink = m_state.websiteLink;
    if (website) {
        info.siteName = website->FriendlyName();
    }
    // Parameters alone make no address.
    return !url.Link().empty() && !info.url.empty();
}

bool CRequestBuilder::BuildParameters(const CSiteUrl& url, _tagUrlInfo& info) {
    bool ok = true;
    for (const CSiteParam& param : url.Params()) {
        const std::string name = param.Name();
        const std::string alias = param.Alias();
        std::string value = param.Value();
        if (param.Paging()) {
            const int start = param.LoopStart();
            const int step = param.LoopStep();
            const int end = param.LoopEnd();
            info.pageCounter = info.paging != 0 ? info.pageCounter + step : start;
            if (info.pageCounter < end) {
                value += std::to_string(info.pageCounter);
                info.paging = 1;
            } else {
                // The last request goes out with the bare value and ends paging.
                info.pageCounter = 0;
                info.paging = 0;
            }
        }
        std::string separator = param.Separator();
        if (separator.empty()) {
            separator = !info.query.empty() ? "&" : (info.method == kMethodGet ? "?" : "");
        }
        if (!alias.empty()) {
            // Once a clone has taken over the request, later aliases are left to the
            // clones, which split them in their turn.
            ok = ok && ResolveAlias(url, alias, value, true);
        }
        std::string part = separator + name + param.EqualSign() + value;
        ApplyReplaces(url, param.Replaces(), part);
        info.query += part;
    }
    if (!info.query.empty()) {
        if (info.method == kMethodGet) {
            info.url += info.query;
        } else {
            info.postData += info.query;
        }
    }
    return ok;
}

std::size_t CRequestBuilder::GetAliasValue(const std::string& name, std::string& value) const {
    value.clear();
    if (IJobSearchInfo* criteria = m_state.GetCriteria()) {
        criteria->GetAliasValue(name.c_str(), &value);
    }
    return value.size();
}

bool CRequestBuilder::IsResolving(const std::string& name) const {
    return std::find(m_resolving.begin(), m_resolving.end(), name) != m_resolving.end();
}

bool CRequestBuilder::ResolveAlias(const CSiteUrl& url, const std::string& name, std::string& value,
                                   bool mayClone) {
    GetAliasValue(name, value);
    if (value.empty() || IsResolving(name)) {
        return true;
    }
    const std::optional<CSiteAlias> alias = url.FindAlias(name);
    if (!alias) {
        return true;
    }
    m_resolving.push_back(name);
    const std::vector<CSiteReplace> replaces = alias->Replaces();
    bool cloned = false;
    if (mayClone && alias->NewUrl() && !alias->Delimiter().empty()) {
        std::optional<CSiteParam> param;
        for (const CSiteParam& candidate : url.Params()) {
            if (candidate.Alias() == name) {
                param = candidate;
                break;
            }
        }
        const std::optional<CSiteWebsite> website = url.Website();
        const std::optional<xml::XmlDocument> document = url.Element().ownerDocument();
        if (param && website && document) {
            // The clones carry the part as a fixed value.
            param->Element().setAttribute("alias", "");
            for (std::string part : CTextTools::Split(value, alias->Delimiter())) {
                const std::string kept = part;
                int position = 0;
                while (!m_state.IsStopped() && ApplyNextReplace(url, replaces, part, position)) {
                    param->Element().setAttribute("value", part);
                    website->Element().setAttribute("cloned", "1");
                    WriteCloneFile(*document);
                    part = kept;
                }
            }
            cloned = true;
        }
    }
    if (!cloned) {
        ApplyReplaces(url, replaces, value);
    }
    m_resolving.pop_back();
    return !cloned;
}

bool CRequestBuilder::ApplyReplaces(const CSiteUrl& url, const std::vector<CSiteReplace>& replaces,
                                    std::string& text) {
    bool changed = false;
    for (const CSiteReplace& replace : replaces) {
        const std::string what = replace.What();
        std::string with = replace.With();
        const std::string alias = replace.Alias();
        if (!alias.empty() && Occurs(text, what)) {
            ResolveAlias(url, alias, with);
        }
        if (CTextTools::ReplaceAll(text, what, with) > 0) {
            changed = true;
        }
        if (changed && replace.Break()) {
            break;
        }
    }
    return changed;
}

bool CRequestBuilder::ApplyNextReplace(const CSiteUrl& url,
                                       const std::vector<CSiteReplace>& replaces, std::string& text,
                                       int& next) {
    for (int index = 0; index < static_cast<int>(replaces.size()); ++index) {
        if (index < next) {
            continue;
        }
        const CSiteReplace& replace = replaces[static_cast<std::size_t>(index)];
        const std::string what = replace.What();
        std::string with = replace.With();
        const std::string alias = replace.Alias();
        if (!alias.empty() && Occurs(text, what)) {
            ResolveAlias(url, alias, with);
        }
        if (CTextTools::ReplaceAll(text, what, with) > 0) {
            next = index + 1;
            return true;
        }
    }
    next = static_cast<int>(replaces.size());
    return false;
}

void CRequestBuilder::SplitKeywordRequests(const CSiteUrl& url, const _tagUrlInfo& info) {
    IJobSearchInfo* criteria = m_state.GetCriteria();
    if (criteria == nullptr) {
        return;
    }
    LONG searchType = 0;
    criteria->GetSearchType(&searchType);
    if (searchType != 1 || url.FindAlias(kSearchTypeAlias)) {
        return;
    }
    std::string keyword;
    criteria->GetKeyword(&keyword);
    CTextTools::ReplaceAll(keyword, "+", " ");
    CTextTools::ReplaceAll(keyword, "  ", " ");
    CTextTools::Trim(keyword);
    if (keyword.find(' ') == std::string::npos) {
        return;
    }
    std::string written;
    ResolveAlias(url, kKeywordAlias, written);
    written = "=" + written;
    for (const std::string& word : CTextTools::Split(keyword, " ")) {
        if (word.empty()) {
            continue; // left by three blanks in a row: no word to ask for
        }
        auto copy = std::make_unique<_tagUrlInfo>(info);
        const std::string replacement = "=" + word;
        CTextTools::ReplaceAll(copy->postData, written, replacement);
        CTextTools::ReplaceAll(copy->url, written, replacement);
        CTextTools::ReplaceAll(copy->query, written, replacement);
        m_state.Enqueue(std::move(copy));
    }
}

const CSiteIndex& CRequestBuilder::IndexOf(const CSiteDocument& document) {
    if (m_state.siteDatabaseIndex && m_state.siteDatabaseIndex->Document() == document.Document()) {
        return *m_state.siteDatabaseIndex;
    }
    for (const std::shared_ptr<const CSiteIndex>& index : m_indexes) {
        if (index->Document() == document.Document()) {
            return *index;
        }
    }
    m_indexes.push_back(std::make_shared<const CSiteIndex>(document));
    return *m_indexes.back();
}

void CRequestBuilder::CollectMapped(const CSiteIndex& index, const std::string& key,
                                    _tagUrlInfo& info, std::vector<std::string>& visited) {
    for (const auto& [link, name] : index.MappingTo(key)) {
        if (std::find(visited.begin(), visited.end(), link) != visited.end()) {
            continue;
        }
        visited.push_back(link);
        if (IsSiteSelected(link)) {
            info.mapSiteNames.push_back(name);
        }
        CollectMapped(index, link, info, visited);
    }
}

void CRequestBuilder::CollectMappedSiteNames(const CSiteDocument& document, const std::string& key,
                                             _tagUrlInfo& info) {
    std::vector<std::string> visited{key};
    CollectMapped(IndexOf(document), key, info, visited);
}

bool CRequestBuilder::WriteCloneFile(const xml::XmlDocument& document) {
    std::optional<CSiteWebsite> cloned;
    for (xml::XmlNode child = document.root().firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.name() == "website" && CSiteWebsite(child).IsCloned()) {
            cloned = CSiteWebsite(child);
            break;
        }
    }
    if (!cloned) {
        return false;
    }
    const std::string path = CCloneFileWriter(m_state.sitesFolder).WriteCloneFile(*cloned);
    if (path.empty()) {
        return false;
    }
    m_host.OnWebsiteFound(path, {}, {}, false);
    return true;
}

} // namespace kestrix
