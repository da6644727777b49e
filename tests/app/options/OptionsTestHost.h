#pragma once

#include "app/options/COptionsPanelHost.h"
#include "core/config/CConfigFormat.h"
#include "core/config/CSafeXmlFile.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace kestrix::test {

// A host over a temporary Config folder that records what the panels tell the main
// window. Background work runs at once, so a load's result is posted before the call
// returns and arrives at the next pump.
class OptionsTestHost : public COptionsPanelHost {
public:
    OptionsTestHost(const std::string& categories, const std::string& config) {
        m_dir.write("Config/kestrix.categories.xml", categories);
        m_dir.write("Config/kestrix.config.xml", config);
    }

    std::string GetCategoriesFile() override {
        return (m_dir.path() / "Config/kestrix.categories.xml").string();
    }
    std::string GetConfigFile() override {
        return (m_dir.path() / "Config/kestrix.config.xml").string();
    }
    std::string ReadCategories() const { return m_dir.read("Config/kestrix.categories.xml"); }
    std::string ReadConfig() const { return m_dir.read("Config/kestrix.config.xml"); }

    void PostSitesCount(int count) override { sitesCounts.push_back(count); }
    void PostStatesCount(int count) override { statesCounts.push_back(count); }
    bool IsAppStarted() override { return started; }
    bool IsSearching() override { return searching; }
    std::optional<int> GetCriteriaSitesCount() override { return criteriaCount; }
    bool ClearSelection(std::string* error) override {
        return CSafeXmlFile::Update(
            GetCategoriesFile(),
            [](xml::XmlDocument& document) { return CConfigFormat::ClearSelection(document) > 0; },
            error);
    }
    void ScheduleSelectionRefresh() override { ++selectionRefreshes; }
    void ReportError(const std::string& text) override { errors.push_back(text); }
    void RunInBackground(std::function<void()> work) override { work(); }

    TempDir m_dir;
    bool started = true;
    bool searching = false;
    std::optional<int> criteriaCount = 0;
    int selectionRefreshes = 0;
    std::vector<int> sitesCounts;
    std::vector<int> statesCounts;
    std::vector<std::string> errors;
};

} // namespace kestrix::test
