#pragma once

#include "core/engine/CSiteEngine.h"
#include "core/engine/IEngineHost.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "core/site/CSiteDocument.h"
#include "interfaces/IJobSearchInfo.h"
#include "tests/support/TempDir.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestrix::test {

// The criteria of one search, answering the alias values as the program's criteria do.
// Lives on the stack: its count is never used to delete it.
class SearchCriteria : public IJobSearchInfo {
public:
    SearchCriteria(std::string keywordText, LONG type, std::string stateNames = "All States")
        : keyword(std::move(keywordText))
        , searchType(type)
        , states(std::move(stateNames)) {}
    virtual ~SearchCriteria() = default;

    HRESULT QueryInterface(REFIID, void** ppv) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    HRESULT GetKeyword(std::string* value) override;
    HRESULT GetSearchType(LONG* value) override;
    HRESULT GetAliasValue(const char* name, std::string* value) override;
    HRESULT EnumStates(IEnumString** out) override;
    HRESULT EnumSelCategories(IEnumSelCategories** out) override;
    HRESULT GetPostDate(LONG* value) override;
    HRESULT GetSitesCount(LONG* value) override;
    HRESULT GetStatesCount(LONG* value) override;
    HRESULT GetPostDateCaption(std::string* value) override;

    std::string keyword;
    LONG searchType; // 0 "and", 1 "or"
    std::string states;

private:
    ULONG m_refs = 1;
};

// The shipped site database and the shipped files around it, read from the source tree.
std::string SourcePath(const std::string& relative);
std::string ReadSourceFile(const std::string& relative);
std::shared_ptr<const CSiteDocument> ShippedSiteDatabase();

// One run of shipped site definitions as the search controller runs them: a website
// of the database, then the clone files it writes and the websites it announces
// through maps, each with an engine of its own. Pages come from the fixtures by
// request address (GET) or address and body (POST); any other request fails as
// "not available", so nothing leaves the process.
class SiteRun : public IEngineHost {
public:
    struct Result {
        _tagSearchResult result;
        std::string openroot; // of the rule that cut it
        std::string siteName;
        std::vector<std::string> mapSiteNames;
    };
    struct Announcement {
        std::string siteFile;
        std::string link;
        std::string name;
        bool mapped;
    };

    explicit SiteRun(SearchCriteria& criteria);
    ~SiteRun() override;

    // The page answered for a request (its address for a GET; for a POST the address, a
    // blank and the body): a fixture of tests/fixtures/sitedb/.
    void Serve(const std::string& request, const std::string& fixture,
               const std::string& contentType = "");
    // Sites the categories file shows as selected.
    std::set<std::string> selected;

    // Runs the database's website of that link; then, as the controller does, every
    // clone file and mapped website it announced, without the selection test.
    void Run(const std::string& link);

    std::vector<std::string> Texts() const;
    std::vector<std::string> Hrefs() const;

    std::vector<Result> results;
    std::vector<std::string> requests; // "GET url" or "POST url body", in fetch order
    std::vector<Announcement> announced;
    std::vector<std::string> cloneFiles; // contents of the clone files written
    int firstResults = 0;

    // IEngineHost (on the engine's thread, which is the test's)
    void OnFirstResult(_tagPageContext* context) override;
    void OnSearchResultFound(_tagPageContext* context, _tagSearchResult* result,
                             _tagParseRule* rule) override;
    void OnWebsiteFound(const std::string& siteFile, const std::string& link,
                        const std::string& friendlyName, bool mapped) override;
    bool IsSiteSelected(const std::string& link) override { return selected.count(link) != 0; }
    std::unique_ptr<IPageReader> CreateReader() override;

    struct Page {
        std::string body;
        std::string contentType;
    };
    std::map<std::string, Page> pages;

private:
    void RunWebsite(const CSiteDocument& document, const CSiteWebsite& website,
                    const std::string& siteFile);

    SearchCriteria& m_criteria;
    std::shared_ptr<const CSiteDocument> m_database;
    TempDir m_sites; // the sites folder, where clone files go
    std::vector<Announcement> m_pending;
};

} // namespace kestrix::test
