// Times the options panel on a large categories file: opening the All Sites tab (load,
// rows, paint) and expanding the largest category of the Categories tab (boxes, layout,
// paint). The sites are the shipped database's websites, repeated under numbered names
// to 2,000 entries in 40 categories. Run under a display (xvfb-run -a); prints figures.

#include "app/options/CDlgICategoriesPanel.h"
#include "app/options/CDlgICategoriesPanel2.h"
#include "app/options/CGuiOprtionsStatesPanel.h"
#include "app/options/COptionsPanelHost.h"
#include "app/options/CPanelCategories.h"
#include "app/options/CWebListCtrl.h"
#include "platform/gui/CGuiTabPowerPoint.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>
#include <wx/frame.h>
#include <wx/sizer.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCategories = 40;
constexpr int kSites = 2000;
constexpr int kLargest = 245; // the first category; the others share the rest
constexpr int kRounds = 5;

struct Website {
    std::string name;
    std::string link;
};

std::vector<Website> ShippedWebsites() {
    kestrix::xml::XmlDocument database;
    std::vector<Website> websites;
    if (!database.loadFile(KESTRIX_SOURCE_DIR "/resources/sitedb/sitedb.xml")) {
        return websites;
    }
    for (const auto& site : database.node().selectNodes("//website").nodes()) {
        websites.push_back({site.attribute("friendlyname"), site.attribute("link")});
    }
    return websites;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string CategoriesFile(const std::vector<Website>& websites) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><categories>\n";
    int site = 0;
    for (int c = 0; c < kCategories; ++c) {
        const int count = c == 0 ? kLargest
                                 : (kSites - kLargest) / (kCategories - 1) +
                                       (c <= (kSites - kLargest) % (kCategories - 1) ? 1 : 0);
        xml << "<category name=\"Category " << c << "\" id=\"category " << c
            << "\" descr=\"Bench category\" highlighted=\"0\">\n";
        for (int k = 0; k < count; ++k, ++site) {
            const Website& w = websites[static_cast<size_t>(site) % websites.size()];
            xml << "<site name=\"" << Escape(w.name) << " #" << site << "\" url=\""
                << Escape(w.link) << "?n=" << site << "\" file=\"\" selected=\""
                << (site % 7 == 0 ? 1 : 0) << "\"/>\n";
        }
        xml << "</category>\n";
    }
    xml << "</categories></config>\n";
    return xml.str();
}

class BenchHost : public kestrix::COptionsPanelHost {
public:
    explicit BenchHost(const kestrix::test::TempDir& dir)
        : m_dir(dir) {}
    std::string GetCategoriesFile() override {
        return (m_dir.path() / "Config/kestrix.categories.xml").string();
    }
    std::string GetConfigFile() override {
        return (m_dir.path() / "Config/kestrix.config.xml").string();
    }
    void PostSitesCount(int) override {}
    void PostStatesCount(int) override {}
    bool IsAppStarted() override { return true; }
    bool IsSearching() override { return false; }
    std::optional<int> GetCriteriaSitesCount() override { return 0; }
    bool ClearSelection(std::string*) override { return true; }
    void ScheduleSelectionRefresh() override {}
    void ReportError(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // A thread per load, as the application pool would run it.
    void RunInBackground(std::function<void()> work) override {
        std::thread(std::move(work)).detach();
    }

private:
    const kestrix::test::TempDir& m_dir;
};

using kestrix::test::PumpFor;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Print(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %7.1f ms   max %7.1f ms   (target < 300 ms, %d rounds)\n", what,
                times[times.size() / 2], times.back(), static_cast<int>(times.size()));
}

int Run() {
    const std::vector<Website> websites = ShippedWebsites();
    if (websites.empty()) {
        std::fprintf(stderr, "the shipped site database could not be read\n");
        return 1;
    }
    kestrix::test::TempDir dir;
    dir.write("Config/kestrix.categories.xml", CategoriesFile(websites));
    std::ifstream config(KESTRIX_SOURCE_DIR "/resources/Config/kestrix.config.xml");
    dir.write("Config/kestrix.config.xml", std::string(std::istreambuf_iterator<char>(config),
                                                       std::istreambuf_iterator<char>()));
    BenchHost host(dir);

    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "panel bench", wxDefaultPosition, wxSize(320, 800));
    auto* panel = new kestrix::CGuiOprtionsStatesPanel(frame, host);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    PumpFor(std::chrono::milliseconds(300));

    kestrix::gui::CGuiTabPowerPoint* tabs = panel->GetCategoriesTabs();
    kestrix::CDlgICategoriesPanel2* allSites = panel->GetAllSitesPanel();
    kestrix::CPanelCategories* categories = panel->GetCategoriesPanel()->GetPanel();
    std::vector<double> opening;
    std::vector<double> expanding;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        tabs->SetSelection(1);
        kestrix::test::PumpUntil([&] { return !allSites->GetList().GetRows().empty(); },
                                 std::chrono::seconds(20));
        allSites->GetListCtrl()->Update();
        opening.push_back(Ms(Clock::now() - start));

        tabs->SetSelection(0);
        PumpFor(std::chrono::milliseconds(100));
        start = Clock::now();
        categories->OnClick(kestrix::CCategoriesSelection::kFirstCategoryId);
        categories->Update();
        expanding.push_back(Ms(Clock::now() - start));
        if (static_cast<int>(categories->GetSelection().GetBoxes().size()) != kLargest) {
            std::fprintf(stderr, "the largest category shows %zu boxes\n",
                         categories->GetSelection().GetBoxes().size());
        }
        categories->OnClick(kestrix::CCategoriesSelection::kFirstCategoryId); // collapse
        PumpFor(std::chrono::milliseconds(100));
    }
    std::printf("%d sites in %d categories (largest %d), shipped database of %zu websites\n",
                kSites, kCategories, kLargest, websites.size());
    Print("opening the All Sites tab", opening);
    Print("expanding the largest category", expanding);
    frame->Destroy();
    PumpFor(std::chrono::milliseconds(100));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return kestrix::test::RunWithWx(argc, argv, Run);
}
