#pragma once

#include "core/engine/CSiteEngine.h"
#include "core/engine/IEngineHost.h"
#include "core/engine/IPageReader.h"
#include "core/engine/PageContext.h"
#include "core/engine/ParseRule.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "core/site/CSiteDocument.h"
#include "interfaces/IJobSearchInfo.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kestrix::test {

// Criteria of a search, answering the alias values as the program's criteria do.
// Lives on the stack: the count is checked, never used to delete.
class FakeSearchInfo : public IJobSearchInfo {
public:
    std::string keyword;
    LONG searchType = 0; // 0 "and", 1 "or"
    std::string states = "All States";
    LONG postDate = 0;

    FakeSearchInfo() = default;
    FakeSearchInfo(std::string keywordText, LONG type)
        : keyword(std::move(keywordText))
        , searchType(type) {}
    ~FakeSearchInfo() override = default;

    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }

    HRESULT GetKeyword(std::string* value) override {
        *value = keyword;
        return S_OK;
    }
    HRESULT GetSearchType(LONG* value) override {
        *value = searchType;
        return S_OK;
    }
    HRESULT GetAliasValue(const char* name, std::string* value) override;
    HRESULT EnumStates(IEnumString** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT EnumSelCategories(IEnumSelCategories** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetPostDate(LONG* value) override {
        *value = postDate;
        return S_OK;
    }
    HRESULT GetSitesCount(LONG* value) override {
        *value = 1;
        return S_OK;
    }
    HRESULT GetStatesCount(LONG* value) override {
        *value = 1000;
        return S_OK;
    }
    HRESULT GetPostDateCaption(std::string* value) override {
        value->clear();
        return S_OK;
    }

    std::atomic<int> refs{1};
};

// One page a scripted reader answers.
struct ScriptedPage {
    int status = kReadComplete;
    std::string body;
    std::string finalUrl; // empty: the address asked for
    std::string contentType;
};

// A host that records what the engine tells it. Pages come from a script by address
// (GET) or address + body (POST); an address without a script fails.
class RecordingHost : public IEngineHost {
public:
    struct Result {
        _tagSearchResult result;
        std::string ruleName; // empty when the rule was absent
        std::string pageUrl;
    };
    struct Found {
        std::string siteFile;
        std::string link;
        std::string name;
        bool mapped;
    };

    void OnReadingUrl(_tagPageContext* context) override;
    void OnFirstResult(_tagPageContext*) override { ++firstResults; }
    void OnPageParsed(_tagPageContext* context) override;
    void OnSearchResultFound(_tagPageContext* context, _tagSearchResult* result,
                             _tagParseRule* rule) override;
    void OnWebsiteFound(const std::string& siteFile, const std::string& link,
                        const std::string& name, bool mapped) override;
    bool IsSiteSelected(const std::string& link) override { return selected.count(link) != 0; }
    std::unique_ptr<inet::Session> OpenSession(const std::string& userAgent) override;
    std::unique_ptr<IPageReader> CreateReader() override;

    std::vector<std::string> Texts() const;
    std::vector<std::string> Hrefs() const;

    // Settings
    std::set<std::string> selected;
    std::map<std::string, ScriptedPage> pages; // scripted reader; empty: the real reader
    bool useRealReader = false;
    std::string lastUserAgent;
    // Called with each address as its fetch starts (from the scripted reader).
    std::function<void(const std::string&)> onFetch;

    // Records
    std::mutex lock;
    std::vector<Result> results;
    std::vector<Found> found;
    std::vector<std::string> readingUrls;    // request addresses as OnReadingUrl saw them
    std::vector<_tagUrlInfo> parsedRequests; // requests as OnPageParsed saw them
    std::vector<std::string> parsedTexts;
    std::vector<std::shared_ptr<const std::string>> parsedPages; // the pages as received
    int firstResults = 0;
};

// A loaded site-definition document.
CSiteDocument LoadSites(const std::string& text);

// A definition of one website with one url ("http://site.example/search", GET) whose
// parsing elements are `parsing`.
std::string SiteWithParsing(const std::string& parsing);

// Parses `page` as the page of the first url of the document's first website, fetched
// from `pageUrl`.
void ParseOnePage(CSiteEngine& engine, const CSiteDocument& sites, const std::string& page,
                  const std::string& pageUrl = "http://site.example/search/list.asp?x=1");

} // namespace kestrix::test
