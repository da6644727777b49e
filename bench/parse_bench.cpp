// Times the way from a page's bytes to its results, as the fetch loop takes it
// (decoding to UTF-8, removing line breaks and tabs, parsing), and the parse alone,
// for a synthetic 1 MiB page of 500 offers cut by a group of five rule elements with
// filters, and for every fixture page of the engine's tests. Figures are medians of
// many runs; every run must find the same number of results (500 on the synthetic
// page), or the bench fails. The yardstick is one plain memchr pass over the page for
// a byte it does not hold: libc's own code, whatever the build type. Target: bytes to
// results within 1.5 ms per MiB of page.
//
//   parse_bench [fixture folder]
#include "core/engine/CPageDecoder.h"
#include "core/engine/CSiteEngine.h"
#include "core/engine/IEngineHost.h"
#include "core/engine/PageContext.h"
#include "core/engine/UrlInfo.h"
#include "core/site/CSiteDocument.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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
    double bytesToResultsMs = 0; // decode, clean-up and parse
    double parseMs = 0;
    double memchrMs = 0;
    int results = 0;
    bool countsAgree = true;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Medians of at least 21 runs, and more for small pages, up to about a second in all.
// Each run has a fresh engine (an engine reports a link once).
Figures Measure(const CSiteDocument& sites, const std::string& bytes,
                const std::string& contentType, const std::string& url) {
    constexpr int kMinRuns = 21;
    constexpr int kMaxRuns = 5001;
    constexpr double kBudgetMs = 1000;
    const CSiteUrl siteUrl = sites.Websites().front().Urls().front();
    std::vector<double> whole;
    std::vector<double> parse;
    std::vector<double> scan;
    Figures figures;
    double spentMs = 0;
    for (int run = 0; run < kMaxRuns && (run < kMinRuns || spentMs < kBudgetMs); ++run) {
        for (const bool decode : {true, false}) {
            CountingHost host;
            CSiteEngine engine(host);
            _tagUrlInfo request;
            request.url = url;
            request.rootUrl = CRequestBuilder::RootOf(url);
            _tagPageContext context;
            context.urlElement = siteUrl.Element();
            context.request = &request;
            std::string text;
            if (!decode) {
                text = CPageDecoder::PageText(bytes, contentType);
            }
            const auto start = Clock::now();
            if (decode) {
                text = CPageDecoder::PageText(bytes, contentType);
            }
            context.text = text;
            engine.Parser().ParsePage(context);
            const double ms = MsSince(start);
            (decode ? whole : parse).push_back(ms);
            spentMs += ms;
            if (run == 0 && decode) {
                figures.results = host.results;
            } else if (host.results != figures.results) {
                figures.countsAgree = false;
            }
        }
        const auto start = Clock::now();
        const void* found = std::memchr(bytes.data(), '\x01', bytes.size());
        scan.push_back(MsSince(start));
        if (found != nullptr) {
            std::fprintf(stderr, "the page holds the yardstick's byte\n");
        }
    }
    figures.bytesToResultsMs = Median(whole);
    figures.parseMs = Median(parse);
    figures.memchrMs = Median(scan);
    return figures;
}

// False when the counts of results disagree with each other or with `expected`.
bool Print(const std::string& name, std::size_t bytes, const Figures& figures, int expected = -1) {
    constexpr double kTargetMsPerMiB = 1.5;
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const double perMiB = mib > 0 ? figures.bytesToResultsMs / mib : 0;
    const bool countOk = figures.countsAgree && (expected < 0 || figures.results == expected);
    std::printf("%-22s %8zu bytes %4d results  bytes->results %8.3f ms (%6.3f ms/MiB %s)"
                "  parse %8.3f ms  memchr %7.3f ms  ratio %6.1f%s\n",
                name.c_str(), bytes, figures.results, figures.bytesToResultsMs, perMiB,
                perMiB <= kTargetMsPerMiB ? "within 1.5" : "OVER 1.5", figures.parseMs,
                figures.memchrMs,
                figures.memchrMs > 0 ? figures.bytesToResultsMs / figures.memchrMs : 0.0,
                countOk ? "" : "  FAILED: result counts differ");
    return countOk;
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

// 500 offers padded to 1 MiB, each with markup noise between its fields, in lines
// ended by CR LF and indented by tabs, with a little non-ASCII text.
std::string SyntheticPage() {
    constexpr std::size_t kTarget = std::size_t{1} << 20;
    constexpr int kOffers = 500;
    const std::size_t perOffer = kTarget / kOffers;
    std::string page = "<html><head><title>Results</title></head><body><div id=results>";
    for (int i = 0; i < kOffers; ++i) {
        const std::string n = std::to_string(i);
        std::string offer = "<div class=\"offer\">\r\n\t<h2 class=\"title\"><a href=\"/jobs/" + n +
                            ".html?ref=list\">Job number " + n +
                            "</a></h2>\r\n\t<div class=meta><span class=\"city\">City " + n +
                            "</span> <span class=\"state\">ST</span></div>\r\n\t<div "
                            "class=\"company\">Employer " +
                            n + "</div>\r\n\t<p class=\"summary\">";
        const std::string words =
            "Duties include <b>care</b>, caf\xC3\xA9 reports &amp; rounds.\r\n\t\t";
        while (offer.size() + words.size() + 16 < perOffer) {
            offer += words;
        }
        offer += "</p></div>\r\n";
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
    bool ok = true;
    {
        xml::XmlDocument document;
        if (!document.loadText(kSyntheticSite)) {
            std::fprintf(stderr, "the synthetic site does not load\n");
            return 1;
        }
        const CSiteDocument sites(document);
        const std::string page = SyntheticPage();
        ok &= Print(
            "synthetic 1 MiB", page.size(),
            Measure(sites, page, "text/html; charset=utf-8", "http://bench.example/search?q=job"),
            500);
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
            std::printf("%-22s no site definition beside it\n",
                        pagePath.filename().string().c_str());
            continue;
        }
        const CSiteDocument sites(document);
        if (sites.Websites().empty() || sites.Websites().front().Urls().empty()) {
            continue;
        }
        const std::string bytes = ReadFile(pagePath);
        const std::string url = sites.Websites().front().Urls().front().Link();
        ok &= Print(pagePath.filename().string(), bytes.size(), Measure(sites, bytes, "", url));
    }
    std::printf("yardstick: one memchr pass over the page for a byte it does not hold\n");
    return ok ? 0 : 1;
}
