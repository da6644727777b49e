// A whole search, headless, against a loopback server in a process of its own: N
// generated sites of P pages each, every page answered after a delay of L ms. Prints
// the CPU time the searching process spent (the server's is not in it), per site; the
// wall time of the search against its floor, the fixed waits that do not overlap the
// requests, 1 s + max(1 s, ceil(N/T)*P*L) (T the search threads: the search worker
// pauses 1 s before queuing and 1 s after its walk, which the requests overlap); the
// results added against those served; and the peak resident memory.
//
// A search that does not end, or that adds another number of results than served,
// fails the bench (exit status 1).
//
//   search_bench                              the standard runs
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

#include <algorithm>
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

// Its callbacks run on the threads of the search and of the results.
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

// Pages "/sN/page=1" .. "/sN/page=P-1", then the bare "/sN/page=".
std::string PagePath(int site, int page, int pages) {
    return "/s" + std::to_string(site) + "/page=" + (page < pages ? std::to_string(page) : "");
}

// The loopback server in a child process, so that its CPU time is not the search's.
// The child serves until the parent closes its end of the control pipe.
class ServerProcess {
public:
    explicit ServerProcess(const Run& run) {
        int portPipe[2];
        int controlPipe[2];
        if (::pipe(portPipe) != 0 || ::pipe(controlPipe) != 0) {
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(portPipe[0]);
            ::close(controlPipe[1]);
            Serve(run, portPipe[1], controlPipe[0]);
        }
        ::close(portPipe[1]);
        ::close(controlPipe[0]);
        m_control = controlPipe[1];
        if (m_child > 0 && ::read(portPipe[0], &m_port, sizeof m_port) != sizeof m_port) {
            m_port = 0;
        }
        ::close(portPipe[0]);
    }
    ~ServerProcess() {
        ::close(m_control);
        if (m_child > 0) {
            ::waitpid(m_child, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // 0 when the server did not start.
    int Port() const { return m_port; }

private:
    [[noreturn]] static void Serve(const Run& run, int portFd, int controlFd) {
        int port = 0;
        {
            test::LoopbackServer server;
            const std::string base = server.baseUrl();
            for (int site = 0; site < run.sites; ++site) {
                for (int page = 1; page <= run.pages; ++page) {
                    const std::string path = PagePath(site, page, run.pages);
                    const std::string body = Page(base, site, page, run.perPage);
                    if (run.delayMs > 0) {
                        server.trickle(path, body, body.size() / 2 + 1,
                                       std::chrono::milliseconds(run.delayMs));
                    } else {
                        server.respond(path, {.body = body});
                    }
                }
            }
            port = server.port();
            if (::write(portFd, &port, sizeof port) == sizeof port) {
                char byte = 0;
                while (::read(controlFd, &byte, 1) > 0) {
                }
            }
        }
        std::_Exit(port > 0 ? 0 : 1);
    }

    pid_t m_child = -1;
    int m_control = -1;
    int m_port = 0;
};

double CpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One search; its CPU time per site in `cpuPerSiteMs`. Non-zero when the search failed.
int RunOnce(const Run& run, double& cpuPerSiteMs) {
    ServerProcess server(run);
    if (server.Port() == 0) {
        std::fprintf(stderr, "FAILED: the loopback server did not start\n");
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());

    test::TempDir root;
    ::setenv("XDG_CONFIG_HOME", (root.path() / "home").c_str(), 1);
    GetConfigData().SetProgramPath((root.path() / "Bin" / "kestrix").string());
    root.mkdir("Bin");
    root.mkdir("Config/Sites");
    std::filesystem::copy(std::filesystem::path(KESTRIX_SOURCE_DIR) / "resources/web",
                          root.path() / "Web", std::filesystem::copy_options::recursive);

    std::string database = "<kestrixweb>";
    std::string categories = "<config><categories><category name=\"Bench\" id=\"bench\">";
    for (int site = 0; site < run.sites; ++site) {
        const std::string name = "s" + std::to_string(site);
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

    const double cpuStart = CpuMs();
    const Clock::time_point start = Clock::now();
    if (!doc->OnStartSearch()) {
        std::fprintf(stderr, "FAILED: the search did not start\n");
        return 1;
    }
    // Finished and done may come in either order: wait for both.
    const Clock::time_point limit = start + std::chrono::minutes(5);
    while (!(watcher->finished && watcher->done) && Clock::now() < limit) {
        win::DispatchMessagesFor(5);
    }
    const Clock::time_point end = Clock::now();
    const double cpu = CpuMs() - cpuStart;
    const bool ended = watcher->finished && watcher->done;

    const int threads = CSearchThreadPool::kThreadsNT;
    const long expected = static_cast<long>(run.sites) * run.pages * run.perPage;
    const double floor = CKestrixDoc::kSearchWorkPauseMs +
                         std::max<double>(CKestrixDoc::kSearchWorkPauseMs,
                                          static_cast<double>((run.sites + threads - 1) / threads) *
                                              run.pages * run.delayMs);
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("sites %d, pages %d, delay %d ms, %d results per page, %d search threads\n",
                run.sites, run.pages, run.delayMs, run.perPage, threads);
    int failed = 0;
    if (!ended) {
        std::printf("  FAILED: the search did not end within %.0f s (finished %s, done %s)\n",
                    ms(limit - start) / 1000.0, watcher->finished ? "yes" : "no",
                    watcher->done ? "yes" : "no");
        failed = 1;
    } else {
        const double wall = ms(watcher->finishedAt - start);
        cpuPerSiteMs = cpu / run.sites;
        std::printf("  search wall time   %9.0f ms\n", wall);
        std::printf("  until results done %9.0f ms\n", ms(end - start));
        std::printf("  floor              %9.0f ms  (1 s + max(1 s, ceil(N/T)*P*L))\n", floor);
        std::printf("  wall / floor       %9.3f\n", wall / floor);
        std::printf("  search CPU time    %9.0f ms  (%.3f ms per site)\n", cpu, cpuPerSiteMs);
    }
    const long added = counter.added.load();
    std::printf("  results added      %9ld of %ld served%s\n", added, expected,
                added == expected ? "" : "  FAILED: not all results arrived");
    failed |= added == expected ? 0 : 1;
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
    return failed;
}

// Each run in a process of its own, so that each peak and each CPU time is its own.
int RunInChild(const Run& run, double& cpuPerSiteMs) {
    std::fflush(stdout);
    int figure[2];
    if (::pipe(figure) != 0) {
        return RunOnce(run, cpuPerSiteMs);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(figure[0]);
        ::close(figure[1]);
        return RunOnce(run, cpuPerSiteMs);
    }
    if (child == 0) {
        ::close(figure[0]);
        double value = 0;
        const int status = RunOnce(run, value);
        const bool sent = ::write(figure[1], &value, sizeof value) == sizeof value;
        std::fflush(stdout);
        std::_Exit(sent ? status : 1);
    }
    ::close(figure[1]);
    if (::read(figure[0], &cpuPerSiteMs, sizeof cpuPerSiteMs) != sizeof cpuPerSiteMs) {
        cpuPerSiteMs = 0;
    }
    ::close(figure[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        std::printf("  FAILED: the run ended abnormally\n");
        return 1;
    }
    return WEXITSTATUS(status);
}

} // namespace
} // namespace kestrix::bench

int main(int argc, char** argv) {
    using kestrix::bench::Run;
    double perSite = 0;
    if (argc == 5) {
        return kestrix::bench::RunInChild(
            Run{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])},
            perSite);
    }
    int failed = 0;
    // CPU against sites: 2 pages, no latency, 2 results per page (the 10,000-result
    // cap of a search stays out of reach).
    double smallest = 0;
    double largest = 0;
    for (const int sites : {250, 1000, 2000}) {
        failed |= kestrix::bench::RunInChild(Run{sites, 2, 0, 2}, perSite);
        (sites == 250 ? smallest : largest) = perSite;
    }
    if (smallest > 0 && largest > 0) {
        std::printf("CPU per site at 2000 sites / at 250 sites: %.2f (linear growth: 1)\n",
                    largest / smallest);
    }
    // Throughput: 200 sites of 2 pages, 50 ms per page.
    failed |= kestrix::bench::RunInChild(Run{200, 2, 50, 3}, perSite);
    // Memory: 20 sites of 500 results, 10,000 results in all.
    failed |= kestrix::bench::RunInChild(Run{20, 2, 50, 250}, perSite);
    return failed;
}
