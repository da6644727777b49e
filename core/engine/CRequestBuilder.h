#pragma once

#include "core/site/CSiteReplace.h"
#include "platform/xml/XmlDocument.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrix {

class CEngineState;
class CSiteDocument;
class CSiteIndex;
class CSiteUrl;
class IEngineHost;
struct _tagUrlInfo;

// Builds the requests of a site definition's `url` from the search criteria: address,
// parameters, aliases and their replacements, page counters, one request per word, and
// clone files for aliases that split a value. Runs on the engine's thread.
class CRequestBuilder {
public:
    CRequestBuilder(CEngineState& state, IEngineHost& host);

    // Fills a request; false when the url gives none (no link, or it was cloned).
    bool BuildUrlInfo(const CSiteUrl& url, _tagUrlInfo& info);
    // Builds and appends the parameters; false when an alias cloned the definition.
    bool BuildParameters(const CSiteUrl& url, _tagUrlInfo& info);
    // The value of an alias with its replacements. With `mayClone` (the parameters of a
    // request only) an alias that splits its value writes clone files instead and the
    // answer is false. An alias met again while its own value is being made gives its
    // raw value.
    bool ResolveAlias(const CSiteUrl& url, const std::string& name, std::string& value,
                      bool mayClone = false);
    // The raw criteria value; answers its length.
    std::size_t GetAliasValue(const std::string& name, std::string& value) const;
    // Applies the replacements in order; true when any replaced something. A `break`
    // stops the list once the text has changed.
    bool ApplyReplaces(const CSiteUrl& url, const std::vector<CSiteReplace>& replaces,
                       std::string& text);
    // Applies the first replacement from index `next` on that replaces something, and
    // moves `next` past it; false (and `next` at the end) when none does.
    bool ApplyNextReplace(const CSiteUrl& url, const std::vector<CSiteReplace>& replaces,
                          std::string& text, int& next);
    // For an "any word" search: one more request per word of the keyword, queued.
    void SplitKeywordRequests(const CSiteUrl& url, const _tagUrlInfo& info);
    // 1 GET, 2 POST, 3 PUT, 0 none, by what the upper-cased text contains.
    static int ParseMethod(const std::string& text);
    // Adds the names of the selected sites that map to `key`, directly or through other
    // maps; every site is visited once, so circles of maps end.
    void CollectMappedSiteNames(const CSiteDocument& document, const std::string& key,
                                _tagUrlInfo& info);
    // Writes the root-level website marked as cloned into a new clone file and
    // announces it; false when nothing was written.
    bool WriteCloneFile(const xml::XmlDocument& document);

    // The search's site-selected test, asked once per link.
    bool IsSiteSelected(const std::string& link);

    // Scheme, host and port of an address with a trailing "/": the root the reader
    // gives the final address after the fetch.
    static std::string RootOf(const std::string& url);

private:
    // The index of a document: the search's one for its site database, else one made
    // here and kept for the engine's later requests.
    const CSiteIndex& IndexOf(const CSiteDocument& document);
    void CollectMapped(const CSiteIndex& index, const std::string& key, _tagUrlInfo& info,
                       std::vector<std::string>& visited);
    bool IsResolving(const std::string& name) const;

    CEngineState& m_state;
    IEngineHost& m_host;
    std::vector<std::string> m_resolving;
    std::vector<std::shared_ptr<const CSiteIndex>> m_indexes;
    std::unordered_map<std::string, bool> m_selected;
};

} // namespace kestrix
