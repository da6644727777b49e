#include "tests/sitedb/SiteRun.h"

#include "core/engine/IPageReader.h"
#include "core/engine/PageContext.h"
#include "core/engine/ParseRule.h"
#include "core/http/CBytesStream.h"
#include "core/site/CSiteWebsite.h"
#include "platform/xml/XmlDocument.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kestrix::test {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
    return CSiteElement::EqualsNoCase(a, b);
}

// Answers each request with its fixture, as a server would.
class FixtureReader : public IPageReader {
public:
    explicit FixtureReader(SiteRun& run)
        : m_run(run) {}

    int ReadUrl(inet::Session&, CBytesStream& buffer, std::string& url) override {
        m_run.requests.push_back("GET " + url);
        return Answer(buffer, url, url);
    }
    int PostForm(inet::Session&, CBytesStream& buffer, const std::string& url,
                 const std::string& body) override {
        m_run.requests.push_back("POST " + url + " " + body);
        return Answer(buffer, url, url + " " + body);
    }
    std::string GetUrl() const override { return m_url; }
    std::string GetRoot() const override { return m_root; }
    std::string GetContentType() const override { return m_contentType; }

private:
    int Answer(CBytesStream& buffer, const std::string& url, const std::string& key) {
        const auto page = m_run.pages.find(key);
        if (page == m_run.pages.end()) {
            return kReadNotAvailable;
        }
        m_url = url;
        const std::size_t host = url.find("://");
        const std::size_t slash = url.find('/', host == std::string::npos ? 0 : host + 3);
        m_root = url.substr(0, slash) + "/";
        m_contentType = page->second.contentType;
        const std::string& body = page->second.body;
        buffer.Append(body.data(), static_cast<std::uint32_t>(body.size()));
        return kReadComplete;
    }

    SiteRun& m_run;
    std::string m_url;
    std::string m_root;
    std::string m_contentType;
};

} // namespace

HRESULT SearchCriteria::QueryInterface(REFIID, void** ppv) {
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT SearchCriteria::GetKeyword(std::string* value) {
    *value = keyword;
    return S_OK;
}

HRESULT SearchCriteria::GetSearchType(LONG* value) {
    *value = searchType;
    return S_OK;
}

HRESULT SearchCriteria::GetAliasValue(const char* name, std::string* value) {
    const std::string_view alias = name != nullptr ? name : "";
    value->clear();
    if (SameNoCase(alias, "__keyword")) {
        *value = keyword;
    } else if (SameNoCase(alias, "__state")) {
        *value = states;
    } else if (SameNoCase(alias, "__searchtype")) {
        *value = searchType == 0 ? "and" : "or";
    } else if (SameNoCase(alias, "__postdate")) {
        *value = "all";
    } else if (SameNoCase(alias, "__resultscount")) {
        *value = "500";
    }
    return S_OK;
}

HRESULT SearchCriteria::EnumStates(IEnumString** out) {
    *out = nullptr;
    return E_NOTIMPL;
}

HRESULT SearchCriteria::EnumSelCategories(IEnumSelCategories** out) {
    *out = nullptr;
    return E_NOTIMPL;
}

HRESULT SearchCriteria::GetPostDate(LONG* value) {
    *value = 0;
    return S_OK;
}

HRESULT SearchCriteria::GetSitesCount(LONG* value) {
    *value = 1;
    return S_OK;
}

HRESULT SearchCriteria::GetStatesCount(LONG* value) {
    *value = states == "All States" ? 1000 : 1;
    return S_OK;
}

HRESULT SearchCriteria::GetPostDateCaption(std::string* value) {
    *value = "All";
    return S_OK;
}

std::string SourcePath(const std::string& relative) {
    return std::string(KESTRIX_SOURCE_DIR) + "/" + relative;
}

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream file(SourcePath(relative), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << relative << " is missing or empty";
    return text.str();
}

std::shared_ptr<const CSiteDocument> ShippedSiteDatabase() {
    xml::XmlDocument document;
    std::string error;
    EXPECT_TRUE(document.loadFile(SourcePath("resources/sitedb/sitedb.xml"), &error)) << error;
    return std::make_shared<const CSiteDocument>(document);
}

SiteRun::SiteRun(SearchCriteria& criteria)
    : m_criteria(criteria)
    , m_database(ShippedSiteDatabase()) {}

SiteRun::~SiteRun() = default;

void SiteRun::Serve(const std::string& request, const std::string& fixture,
                    const std::string& contentType) {
    pages[request] = {ReadSourceFile("tests/fixtures/sitedb/" + fixture), contentType};
}

void SiteRun::Run(const std::string& link) {
    const std::optional<CSiteWebsite> website = m_database->FindWebsite(link);
    ASSERT_TRUE(website) << "no website " << link << " in the site database";
    RunWebsite(*m_database, *website, "");

    // What the controller queues: clone files and mapped websites, in the order they
    // were announced, each run without the selection test.
    for (std::size_t next = 0; next < m_pending.size(); ++next) {
        const Announcement announcement = m_pending[next];
        if (announcement.mapped) {
            ASSERT_TRUE(announcement.siteFile.empty()) << announcement.siteFile;
            const std::optional<CSiteWebsite> target = m_database->FindWebsite(announcement.link);
            if (target) {
                RunWebsite(*m_database, *target, "");
            }
            continue;
        }
        xml::XmlDocument clone;
        std::string error;
        ASSERT_TRUE(clone.loadFile(announcement.siteFile, &error)) << error;
        cloneFiles.push_back(clone.xml());
        const CSiteDocument document(clone);
        for (const CSiteWebsite& cloned : document.Websites()) {
            RunWebsite(document, cloned, announcement.siteFile);
        }
    }
}

void SiteRun::RunWebsite(const CSiteDocument& document, const CSiteWebsite& website,
                         const std::string& siteFile) {
    CSiteEngine engine(*this);
    CEngineState& state = engine.State();
    state.SetCriteria(&m_criteria);
    state.websiteLink = website.Link();
    state.siteFilePath = siteFile;
    state.sitesFolder = m_sites.path().string();
    state.siteDatabase = m_database;
    state.sourceDocument = std::make_shared<const CSiteDocument>(document);
    engine.ProcessWebsite(website);
}

std::vector<std::string> SiteRun::Texts() const {
    std::vector<std::string> texts;
    for (const Result& r : results) {
        texts.push_back(r.result.text);
    }
    return texts;
}

std::vector<std::string> SiteRun::Hrefs() const {
    std::vector<std::string> hrefs;
    for (const Result& r : results) {
        hrefs.push_back(r.result.href);
    }
    return hrefs;
}

void SiteRun::OnFirstResult(_tagPageContext*) {
    ++firstResults;
}

void SiteRun::OnSearchResultFound(_tagPageContext* context, _tagSearchResult* result,
                                  _tagParseRule* rule) {
    Result kept{*result, rule != nullptr ? rule->openroot : std::string(), {}, {}};
    if (context->request != nullptr) {
        kept.siteName = context->request->siteName;
        kept.mapSiteNames = context->request->mapSiteNames;
    }
    results.push_back(std::move(kept));
}

void SiteRun::OnWebsiteFound(const std::string& siteFile, const std::string& link,
                             const std::string& friendlyName, bool mapped) {
    announced.push_back({siteFile, link, friendlyName, mapped});
    m_pending.push_back(announced.back());
}

std::unique_ptr<IPageReader> SiteRun::CreateReader() {
    return std::make_unique<FixtureReader>(*this);
}

} // namespace kestrix::test
