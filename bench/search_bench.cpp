// A whole search, headless, against the loopback server: N generated sites of P pages
// each, every page answered after a delay of L ms. Prints the wall time of the search,
// the bound ceil(N/T)*P*L + 2 s (T the search threads, 2 s the search worker's two
// pauses), their ratio, the results added, and the peak resident memory.
//
//   search_bench                          both standard runs
//   search_bench SITES PAGES DELAY PER_PAGE   one run
#include "core/base/CKestrixEventsListener.h"
#include "core/base/CKestrixHub.h"
#include "core/base/TAttachedListener.h"
#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "core/document/CKestrixDocHost.h"
#include "core/pool/CThreadPoolBase.h"
#include "core/pool/CThreadPoolHolder.h"
#include "core/results/CResultsProcessor.h"
#include "core/search/CSearchRequest.h"
#include "core/search/CSearchThreadPool.h"
#include "core/search/CSiteDatabase.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/win/MessageQueue.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrix::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    int sites;
    int pages;
    int delayMs;
    int perPage;
};

class MemoryDatabase : public ISiteDatabaseSource {
public:
    explicit MemoryDatabase(std::string text)
        : m_text(std::move(text)) {}
    bool ReadText(std::string& text) override {
        text = m_text;
        return true;
    }
    bool WriteToFile(const std::string& path) override {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            return false;
        }
        const bool ok = std::fwrite(m_text.data(), 1, m_text.size(), file) == m_text.size();
        return std::fclose(file) == 0 && ok;
    }

private:
    std::string m_text;
};

class Host : public CKestrixDocHost {
public:
    explicit Host(CResultsProcessor& results)
        : m_results(results) {}
    IThreadPool* GetApplicationPool() override { return appPool.GetPool(); }
    CSearchThreadPoolEvents* GetResultsPoolListener() override { return &m_results; }
    CNotifier<CResultsProcessorEvents>* GetResultsEvents() override { return &m_results; }
    bool IsResultsIdle() override { return m_results.IsIdle(); }
    CThreadPoolHolder appPool;

private:
    CResultsProcessor& m_results;
};

class Watcher : public CKestrixEventsListener {
public:
    void FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) override {
        info->SetKeyword("nurse");
        info->SetStates("All States");
        info->SetSitesCount(1);
    }
    void OnSearchFinished(CKestrixDoc* /*doc*/, IJobSearchInfo* /*info*/) override {
        finishedAt = Clock::now();
        finished = true;
    }
    void OnSearchDone(CKestrixDoc* doc) override {
        CKestrixEventsListener::OnSearchDone(doc);
        done = true;
    }
    std::atomic<bool> finished{false};
    std::atomic<bool> done{false};
    Clock::time_point finishedAt;
};

class ResultCounter : public CResultsProcessorEvents {
public:
    // On the results thread.
    void OnResultAdded(CResultsProcessor* /*processor*/, _tagSiteMessage* /*message*/) override {
        ++added;
    }
    std::atomic<long> added{0};
};

std::string Page(const std::string& base, int site, int page, int perPage) {
    std::string body = "<html><body><ul>";
    for (int k = 0; k < perPage; ++k) {
        const std::string id =
            std::to_string(site) + "-" + std::to_string(page) + "-" + std::to_string(k);
        body += "<li><a href=\"" + base + "/job/" + id + ".html\">Job " + id +
                "</a> <span>Somewhere, some state</span></li>\r\n";
    }
    return body + "</ul></body></html>";
}

int RunOnce(const Run& run) {
    test::TempDir root;
    ::setenv("XDG_CONFIG_HOME", (root.path() / "home").c_str(), 1);
    GetConfigData().SetProgramPath((root.path() / "Bin" / "kestrix").string());
    root.mkdir("Bin");
    root.mkdir("Config/Sites");
    std::filesystem::copy(std::filesystem::path(KESTRIX_SOURCE_DIR) / "resources/web",
                          root.path() / "Web", std::filesystem::copy_options::recursive);

    test::LoopbackServer server;
    const std::string base = server.baseUrl();
    std::string database = "<kestrixweb>";
    std::string categories = "<config><categories><category name=\"Bench\" id=\"bench\">";
    for (int site = 0; site < run.sites; ++site) {
        const std::string name = "s" + std::to_string(site);
        // Pages "/sN/page=1" .. "/sN/page=P-1", then the bare "/sN/page=".
        for (int page = 1; page <= run.pages; ++page) {
            const std::string path =
                "/" + name + "/page=" + (page < run.pages ? std::to_string(page) : "");
            const std::string body = Page(base, site, page, run.perPage);
            if (run.delayMs > 0) {
                server.trickle(path, body, body.size() / 2 + 1,
                               std::chrono::milliseconds(run.delayMs));
            } else {
                server.respond(path, {.body = body});
            }
        }
        database += "<website link=\"" + name + "\" friendlyname=\"Site " + name +
                    "\"><url link=\"" + base + "/" + name +
                    "\" method=\"GET\"><parameters><param name=\"page\" paging=\"1\" "
                    "loopstart=\"1\" loopstep=\"1\" loopend=\"" +
                    std::to_string(run.pages) +
                    "\" separator=\"/\"/></parameters><parsing><rule start=\"&lt;a\" "
                    "end=\"&lt;/a&gt;\" incstart=\"1\" incend=\"1\" getlink=\"1\"/></parsing>"
                    "</url></website>";
        categories += "<site name=\"Site " + name + "\" url=\"" + name + "\" selected=\"1\"/>";
    }
    database += "</kestrixweb>";
    categories += "</category></categories></config>";
    root.write("Config/kestrix.categories.xml", categories);
    CSiteDatabase::Get().SetSource(std::make_shared<MemoryDatabase>(database));

    win::MessageQueue queue;
    auto results = std::make_unique<CResultsProcessor>();
    results->SetRequestEventsJoiner(&CSearchRequest::JoinEvents);
    ResultCounter counter;
    results->Register(&counter);
    Host host(*results);
    host.appPool.Create(0);
    CNotifier<CKestrixAppEvents> appListeners;
    CKestrixHub::Get().InstallApplication(nullptr, &appListeners);
    CKestrixHub::Get().FireAppStarted();
    auto doc = std::make_unique<CKestrixDoc>(&host);
    doc->Initialize();
    auto watcher = std::make_unique<TAttachedListener<Watcher>>();
    results->CreateThread();

    const Clock::time_point start = Clock::now();
    if (!doc->OnStartSearch()) {
        std::fprintf(stderr, "the search did not start\n");
        return 1;
    }
    const Clock::time_point limit = start + std::chrono::minutes(5);
    while (!watcher->done && Clock::now() < limit) {
        win::DispatchMessagesFor(5);
    }
    const Clock::time_point end = Clock::now();

    const int threads = CSearchThreadPool::kThreadsNT;
    const double bound =
        static_cast<double>((run.sites + threads - 1) / threads) * run.pages * run.delayMs +
        2.0 * CKestrixDoc::kSearchWorkPauseMs;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    const double wall = ms(watcher->finishedAt - start);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("sites %d, pages %d, delay %d ms, %d results per page, %d search threads\n",
                run.sites, run.pages, run.delayMs, run.perPage, threads);
    std::printf("  search wall time   %9.0f ms%s\n", wall,
                watcher->finished ? "" : " (did not end)");
    std::printf("  until results done %9.0f ms\n", ms(end - start));
    std::printf("  bound              %9.0f ms\n", bound);
    std::printf("  ratio              %9.3f\n", wall / bound);
    std::printf("  results added      %9ld of %d\n", counter.added.load(),
                run.sites * run.pages * run.perPage);
    std::printf("  peak resident      %9.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);

    watcher.reset();
    doc->OnCloseDocument();
    results->Quit(2000);
    results->Unregister(&counter);
    doc.reset();
    results.reset();
    host.appPool.Destroy();
    CKestrixHub::Get().RemoveApplication();
    return 0;
}

// Each run in a process of its own, so that each peak is its own.
int RunInChild(const Run& run) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        return RunOnce(run);
    }
    if (child == 0) {
        std::_Exit(RunOnce(run));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace
} // namespace kestrix::bench

int main(int argc, char** argv) {
    using kestrix::bench::Run;
    if (argc == 5) {
        return kestrix::bench::RunOnce(
            Run{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])});
    }
    int failed = 0;
    // Throughput: 200 sites of 2 pages, 50 ms per page.
    failed += kestrix::bench::RunInChild(Run{200, 2, 50, 3});
    // Memory: 20 sites of 500 results, 10,000 results in all.
    failed += kestrix::bench::RunInChild(Run{20, 2, 50, 250});
    return failed == 0 ? 0 : 1;
}
