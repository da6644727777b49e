#include "EngineTestSupport.h"

#include "core/engine/CTextTools.h"
#include "core/http/CBytesStream.h"
#include "platform/inet/Session.h"

#include <gtest/gtest.h>

namespace kestrix::test {

HRESULT FakeSearchInfo::GetAliasValue(const char* name, std::string* value) {
    const std::string alias = CTextTools::LowerAscii(name != nullptr ? name : "");
    value->clear();
    if (alias == "__keyword") {
        *value = keyword;
    } else if (alias == "__state") {
        *value = states;
    } else if (alias == "__searchtype") {
        *value = searchType == 0 ? "and" : searchType == 1 ? "or" : "";
    } else if (alias == "__postdate") {
        static const char* const kDates[] = {"all", "today", "lastweek", "lastmonth"};
        if (postDate >= 0 && postDate < 4) {
            *value = kDates[postDate];
        }
    } else if (alias == "__resultscount") {
        *value = "500";
    }
    return S_OK;
}

namespace {

class ScriptedReader : public IPageReader {
public:
    explicit ScriptedReader(RecordingHost& host)
        : m_host(host) {}

    int ReadUrl(inet::Session&, CBytesStream& buffer, std::string& url) override {
        return Answer(buffer, url, url);
    }
    int PostForm(inet::Session&, CBytesStream& buffer, const std::string& url,
                 const std::string& body) override {
        return Answer(buffer, url, url + body);
    }
    std::string GetUrl() const override { return m_url; }
    std::string GetRoot() const override { return m_root; }
    std::string GetContentType() const override { return m_contentType; }

private:
    int Answer(CBytesStream& buffer, const std::string& url, const std::string& key) {
        m_url = url;
        if (m_host.onFetch) {
            m_host.onFetch(key);
        }
        const auto found = m_host.pages.find(key);
        if (found == m_host.pages.end()) {
            return kReadNotAvailable;
        }
        const ScriptedPage& page = found->second;
        if (!page.finalUrl.empty()) {
            m_url = page.finalUrl;
        }
        const std::size_t slash = m_url.find('/', m_url.find("://") + 3);
        m_root = m_url.substr(0, slash) + "/";
        m_contentType = page.contentType;
        if (!page.body.empty()) {
            buffer.Append(page.body.data(), static_cast<std::uint32_t>(page.body.size()));
        }
        return page.status;
    }

    RecordingHost& m_host;
    std::string m_url;
    std::string m_root;
    std::string m_contentType;
};

} // namespace

void RecordingHost::OnReadingUrl(_tagPageContext* context) {
    const std::lock_guard<std::mutex> guard(lock);
    readingUrls.push_back(context->request->url);
}

void RecordingHost::OnPageParsed(_tagPageContext* context) {
    const std::lock_guard<std::mutex> guard(lock);
    if (context->request != nullptr) {
        parsedRequests.push_back(*context->request);
    }
    parsedTexts.emplace_back(context->text);
    parsedPages.push_back(context->page);
}

void RecordingHost::OnSearchResultFound(_tagPageContext* context, _tagSearchResult* result,
                                        _tagParseRule* rule) {
    const std::lock_guard<std::mutex> guard(lock);
    results.push_back({*result, rule != nullptr ? rule->elementName : std::string(),
                       context->request != nullptr ? context->request->url : std::string()});
}

void RecordingHost::OnWebsiteFound(const std::string& siteFile, const std::string& link,
                                   const std::string& name, bool mapped) {
    const std::lock_guard<std::mutex> guard(lock);
    found.push_back({siteFile, link, name, mapped});
}

std::unique_ptr<inet::Session> RecordingHost::OpenSession(const std::string& userAgent) {
    lastUserAgent = userAgent;
    return IEngineHost::OpenSession(userAgent);
}

std::unique_ptr<IPageReader> RecordingHost::CreateReader() {
    if (useRealReader) {
        return IEngineHost::CreateReader();
    }
    return std::make_unique<ScriptedReader>(*this);
}

std::vector<std::string> RecordingHost::Texts() const {
    std::vector<std::string> texts;
    for (const Result& r : results) {
        texts.push_back(r.result.text);
    }
    return texts;
}

std::vector<std::string> RecordingHost::Hrefs() const {
    std::vector<std::string> hrefs;
    for (const Result& r : results) {
        hrefs.push_back(r.result.href);
    }
    return hrefs;
}

CSiteDocument LoadSites(const std::string& text) {
    xml::XmlDocument document;
    std::string error;
    EXPECT_TRUE(document.loadText(text, &error)) << error;
    return CSiteDocument(document);
}

std::string SiteWithParsing(const std::string& parsing) {
    return "<kestrixweb><website link=\"http://site.example/\" friendlyname=\"Site\">"
           "<url link=\"http://site.example/search\" method=\"get\"><parsing>" +
           parsing + "</parsing></url></website></kestrixweb>";
}

void ParseOnePage(CSiteEngine& engine, const CSiteDocument& sites, const std::string& page,
                  const std::string& pageUrl) {
    const std::vector<CSiteWebsite> websites = sites.Websites();
    ASSERT_FALSE(websites.empty());
    const std::vector<CSiteUrl> urls = websites.front().Urls();
    ASSERT_FALSE(urls.empty());
    _tagUrlInfo request;
    request.url = pageUrl;
    request.rootUrl = "http://site.example/";
    _tagPageContext context;
    context.urlElement = urls.front().Element();
    context.request = &request;
    context.SetCriteria(engine.State().GetCriteria());
    context.text = page;
    engine.Parser().ParsePage(context);
}

} // namespace kestrix::test
