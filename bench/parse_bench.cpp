// Times page parsing against the cost of one case-folded copy of the same page: for a
// synthetic 1 MiB page of 500 offers cut by a group of five rule elements with filters,
// and for every fixture page of the engine's tests. Parsing should stay within ten
// folded copies on every page, whatever the page's size.
//
//   parse_bench [fixture folder]

#include "core/engine/CPageDecoder.h"
#include "core/engine/CSiteEngine.h"
#include "core/engine/CTextTools.h"
#include "core/engine/IEngineHost.h"
#include "core/engine/PageContext.h"
#include "core/engine/UrlInfo.h"
#include "core/site/CSiteDocument.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kestrix;
using Clock = std::chrono::steady_clock;

class CountingHost : public IEngineHost {
public:
    void OnSearchResultFound(_tagPageContext*, _tagSearchResult*, _tagParseRule*) override {
        ++results;
    }
    bool IsSiteSelected(const std::string&) override { return false; }
    int results = 0;
};

struct Figures {
    double parseMs = 0;
    double foldMs = 0;
    int results = 0;
};

// The best of many runs, each on a fresh engine (an engine reports a link once): at
// least 20 runs, and more for small pages, up to about half a second of parsing.
Figures Measure(const CSiteDocument& sites, const std::string& page, const std::string& url) {
    constexpr int kMinRuns = 20;
    constexpr int kMaxRuns = 5000;
    constexpr double kBudgetMs = 500;
    Figures figures;
    figures.parseMs = 1e30;
    figures.foldMs = 1e30;
    const CSiteUrl siteUrl = sites.Websites().front().Urls().front();
    double spentMs = 0;
    for (int run = 0; run < kMaxRuns && (run < kMinRuns || spentMs < kBudgetMs); ++run) {
        CountingHost host;
        CSiteEngine engine(host);
        _tagUrlInfo request;
        request.url = url;
        request.rootUrl = CRequestBuilder::RootOf(url);
        _tagPageContext context;
        context.urlElement = siteUrl.Element();
        context.request = &request;
        context.text = page;
        const auto start = Clock::now();
        engine.Parser().ParsePage(context);
        const auto end = Clock::now();
        const double parseMs = std::chrono::duration<double, std::milli>(end - start).count();
        spentMs += parseMs;
        figures.parseMs = std::min(figures.parseMs, parseMs);
        figures.results = host.results;

        const auto foldStart = Clock::now();
        const std::string folded = CTextTools::LowerAscii(page);
        const auto foldEnd = Clock::now();
        if (folded.size() != page.size()) {
            std::fprintf(stderr, "fold changed the size\n");
        }
        figures.foldMs = std::min(
            figures.foldMs, std::chrono::duration<double, std::milli>(foldEnd - foldStart).count());
    }
    return figures;
}

void Print(const std::string& name, std::size_t bytes, const Figures& figures) {
    const double ratio = figures.foldMs > 0 ? figures.parseMs / figures.foldMs : 0;
    std::printf("%-24s %9zu bytes %5d results  ParsePage %9.3f ms  fold %8.3f ms  ratio %6.2f %s\n",
                name.c_str(), bytes, figures.results, figures.parseMs, figures.foldMs, ratio,
                ratio <= 10.0 ? "(within 10)" : "(OVER 10)");
}

const char* const kSyntheticSite = R"(<kestrixweb>
  <website link="http://bench.example/" friendlyname="Bench">
    <url link="http://bench.example/search" method="get">
      <parsing>
        <group>
          <rule start="&lt;h2 class=&quot;title&quot;&gt;" end="&lt;/h2&gt;" getlink="1">
            <contains what="Sponsored" required="0"/>
            <contains what="job" nocase="1" required="1"/>
          </rule>
          <location start="&lt;span class=&quot;city&quot;&gt;" end="&lt;/span&gt;">
            <contains minlength="2" required="1"/>
          </location>
          <state start="&lt;span class=&quot;state&quot;&gt;" end="&lt;/span&gt;"/>
          <company start="&lt;div class=&quot;company&quot;&gt;" end="&lt;/div&gt;">
            <contains what="Agency" required="0"/>
          </company>
          <descr start="&lt;p class=&quot;summary&quot;&gt;" end="&lt;/p&gt;">
            <contains maxlength="5000" required="1"/>
          </descr>
        </group>
      </parsing>
    </url>
  </website>
</kestrixweb>)";

// 500 offers padded to 1 MiB, each with markup noise between its fields.
std::string SyntheticPage() {
    constexpr std::size_t kTarget = std::size_t{1} << 20;
    constexpr int kOffers = 500;
    const std::size_t perOffer = kTarget / kOffers;
    std::string page = "<html><head><title>Results</title></head><body><div id=results>";
    for (int i = 0; i < kOffers; ++i) {
        const std::string n = std::to_string(i);
        std::string offer = "<div class=\"offer\"><h2 class=\"title\"><a href=\"/jobs/" + n +
                            ".html?ref=list\">Job number " + n +
                            "</a></h2><div class=meta><span class=\"city\">City " + n +
                            "</span> <span class=\"state\">ST</span></div><div class=\"company\">"
                            "Employer " +
                            n + "</div><p class=\"summary\">";
        const std::string words = "Duties include <b>care</b>, reports &amp; rounds. ";
        while (offer.size() + words.size() + 16 < perOffer) {
            offer += words;
        }
        offer += "</p></div>\n";
        page += offer;
    }
    return page + "</div></body></html>";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path fixtures =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(KESTRIX_SOURCE_DIR) / "tests/fixtures/engine";

    {
        xml::XmlDocument document;
        if (!document.loadText(kSyntheticSite)) {
            std::fprintf(stderr, "the synthetic site does not load\n");
            return 1;
        }
        const CSiteDocument sites(document);
        const std::string page = SyntheticPage();
        Print("synthetic 1 MiB", page.size(),
              Measure(sites, page, "http://bench.example/search?q=job"));
    }

    std::vector<std::filesystem::path> pages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures, error)) {
        if (entry.path().extension() == ".html") {
            pages.push_back(entry.path());
        }
    }
    std::sort(pages.begin(), pages.end());
    for (const std::filesystem::path& pagePath : pages) {
        std::filesystem::path sitePath = pagePath;
        sitePath.replace_extension(".xml");
        xml::XmlDocument document;
        if (!document.loadFile(sitePath.string())) {
            std::printf("%-24s no site definition beside it\n",
                        pagePath.filename().string().c_str());
            continue;
        }
        const CSiteDocument sites(document);
        if (sites.Websites().empty() || sites.Websites().front().Urls().empty()) {
            continue;
        }
        // As the fetch loop hands it over: UTF-8, without line breaks and tabs.
        std::string page = CPageDecoder::ToUtf8(ReadFile(pagePath), {});
        CTextTools::RemoveLineBreaksAndTabs(page);
        const std::string url = sites.Websites().front().Urls().front().Link();
        Print(pagePath.filename().string(), page.size(), Measure(sites, page, url));
    }
    return 0;
}
