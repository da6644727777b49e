// Streams 10,000 results of 200 sites into the live results page, as the
// results thread does (a thread of its own that waits for each insertion and
// then rests in proportion to its cost), and prints:
//   - the insertion cost per result around 100, 1,000 and 10,000 results shown
//     (the time until a batch of results is in the page, per result);
//   - the worst lateness of a 10 ms timer on the UI thread while results stream;
//   - the peak memory of this program and of its web processes.
// Run under xvfb-run -a. It measures; it never passes or fails.
#include "app/main/CUiAdapter.h"
#include "app/view/CLiveResultsPage.h"
#include "core/config/CConfigData.h"
#include "core/results/CResultsPacing.h"
#include "core/search/_tagSiteMessage.h"
#include "platform/browser/WebBrowser.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

namespace {

using namespace std::chrono;
using namespace kestrix;

constexpr int kSites = 200;
constexpr long kResults = CLiveResultsPage::kResultCap;
constexpr int kBatch = 50;

std::string SiteName(int i) {
    return "Site " + std::to_string(i);
}

// Peak resident memory (VmHWM) of a process in KiB; 0 when unknown.
long PeakKiB(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// The web engine's processes are this program's children.
long ChildrenPeakKiB() {
    long total = 0;
    const std::string self = std::to_string(getpid());
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const std::string pid = entry->d_name;
            if (pid.empty() || pid[0] < '0' || pid[0] > '9') {
                continue;
            }
            std::ifstream stat("/proc/" + pid + "/stat");
            std::string text;
            std::getline(stat, text);
            const auto close = text.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream fields(text.substr(close + 2));
            std::string state;
            std::string parent;
            fields >> state >> parent;
            if (parent == self) {
                total += PeakKiB(pid);
            }
        }
        closedir(proc);
    }
    return total;
}

int Run() {
    test::TempDir tree;
    std::string categories = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><categories>"
                             "<category name=\"Bench Jobs\" id=\"bench jobs\">";
    std::string page = "<html><body><span id=\"spanBench_JobsItemsCountIn\">0</span>";
    for (int i = 0; i < kSites; ++i) {
        const std::string name = SiteName(i);
        const std::string id = CLiveResultsPage::SiteElementId("Bench Jobs", name);
        categories += "<site name=\"" + name + "\" url=\"s" + std::to_string(i) +
                      "\" file=\"\" selected=\"1\"/>";
        page += "<div><b>" + name + "</b> (<span id=\"spanSiteResultsCount" + id +
                "\">0</span>) <span id=\"spSiteStatus" + id + "\"></span><ol id=\"ul" + id +
                "\"></ol></div>";
    }
    categories += "</category></categories></config>";
    page += "</body></html>";
    tree.mkdir("Kestrix/Bin");
    tree.write("Kestrix/Config/kestrix.categories.xml", categories);
    const std::string path = tree.write("Kestrix/Web/results/results.html", page).string();
    setenv("XDG_CONFIG_HOME", (tree.path() / "config").c_str(), 1);
    GetConfigData().SetProgramPath((tree.path() / "Kestrix/Bin/kestrix").string());

    CUiAdapter adapter(wxTheApp);
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "live page bench", wxDefaultPosition, wxSize(1000, 800));
    browser::WebBrowser browser(frame);
    frame->Show();
    browser.Navigate("file://" + path);
    if (!test::PumpUntil([&] { return browser.HasDocument(); }, 30s)) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    CLiveResultsPage live(browser);
    live.StartSearch();

    // The UI loop's worst lateness, by a 10 ms timer.
    std::atomic<bool> streaming{false};
    long worstLateMs = 0;
    auto last = steady_clock::now();
    wxTimer tick;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = steady_clock::now();
        if (streaming) {
            worstLateMs = std::max<long>(
                worstLateMs,
                static_cast<long>(duration_cast<milliseconds>(now - last).count()) - 10);
        }
        last = now;
    });
    tick.Start(10);

    std::vector<_tagSiteMessage> records(kResults);
    for (long i = 0; i < kResults; ++i) {
        records[i].request.siteName = SiteName(static_cast<int>(i % kSites));
        records[i].result = std::make_unique<_tagSearchResult>();
        records[i].result->href = "https://jobs.example/" + std::to_string(i);
        records[i].result->text = "Job " + std::to_string(i) + " & more";
        records[i].result->descr = "full time";
        records[i].result->company = "Acme";
    }

    // The results thread's part: one insertion at a time, then the pause.
    const CResultsPacing pacing(GetConfigData().IsNT());
    std::atomic<long> sent{0};
    std::atomic<long> allowed{0};
    std::thread feeder([&] {
        while (sent < kResults) {
            if (sent >= allowed) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            live.OnResultAdded(nullptr, &records[sent]);
            ++sent;
            std::this_thread::sleep_for(milliseconds(pacing.PauseFor(live.GetLastInsertionMs())));
        }
    });

    auto shown = [&] {
        return std::atol(browser.GetInnerText("spanBench_JobsItemsCountIn").value_or("0").c_str());
    };
    streaming = true;
    last = steady_clock::now();
    std::printf("live page: %ld results of %d sites\n", kResults, kSites);
    for (long mark : {100L, 1000L, kResults}) {
        // Up to the batch before the mark, then the batch timed into the page.
        allowed = mark - kBatch;
        test::PumpUntil([&] { return shown() >= mark - kBatch; }, 600s);
        const auto started = steady_clock::now();
        allowed = mark;
        test::PumpUntil([&] { return shown() >= mark; }, 600s);
        const double perResult =
            duration<double, std::milli>(steady_clock::now() - started).count() / kBatch;
        std::printf("  insertion cost at %5ld results shown: %.2f ms per result\n", mark,
                    perResult);
    }
    streaming = false;
    feeder.join();
    test::PumpFor(200ms);
    std::printf("  results shown: %ld\n", shown());
    std::printf("  worst UI loop stall (10 ms timer lateness): %ld ms\n", worstLateMs);
    std::printf("  peak memory: program %ld KiB, web processes %ld KiB\n",
                PeakKiB(std::to_string(getpid())), ChildrenPeakKiB());
    tick.Stop();
    frame->Destroy();
    test::PumpFor(100ms);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return kestrix::test::RunWithWx(argc, argv, Run);
}
