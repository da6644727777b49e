// The search tool bar's model: Enter, and the history saved when a search starts.
#include "core/config/CConfigData.h"
#include "core/document/CToolBarSearchForModel.h"
#include "core/pool/CThreadPoolBase.h" // complete, for the holder's inline constructor
#include "core/pool/CThreadPoolHolder.h"
#include "platform/xml/XmlDocument.h"
#include "tests/core/document/DocCommandsSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix::test {
namespace {

using namespace std::chrono_literals;

class ToolBarSearchForModelTest : public ::testing::Test, public DocCommandsFixture {
protected:
    // value:selected of every searchString, then the selected type's value.
    std::vector<std::string> Saved() {
        xml::XmlDocument config;
        EXPECT_TRUE(config.loadFile(ConfigFile()));
        std::vector<std::string> saved;
        for (const xml::XmlNode& entry : config.node().selectNodes("//searchString").nodes()) {
            saved.push_back(entry.attribute("value") + ":" + entry.attribute("selected"));
        }
        saved.push_back("type " + config.node()
                                      .selectSingleNode("//searchType/option[@selected = '1']")
                                      .node()
                                      .attribute("value"));
        return saved;
    }
};

TEST_F(ToolBarSearchForModelTest, EnterStartsASearchOnlyWithAutoStartAndWhenOneMayStart) {
    struct Case {
        bool autoStart;
        const char* keyword;
        bool resultsIdle;
        bool starts;
    };
    const Case cases[] = {
        {false, "nurse", true, false}, {true, "nurse", true, true}, {true, "", true, false},
        {true, "nurse", false, false}, {false, "", false, false},
    };
    CToolBarSearchForModel model(ConfigFile());
    for (const Case& c : cases) {
        GetConfigData().SetSearchAutoStart(c.autoStart);
        listener->keyword = c.keyword;
        host.resultsIdle = c.resultsIdle;
        const size_t before = listener->Events().size();
        EXPECT_EQ(model.OnEnter(*doc), c.starts) << c.autoStart << c.keyword << c.resultsIdle;
        EXPECT_EQ(listener->Events().size(), before + (c.starts ? 1 : 0));
    }
}

TEST_F(ToolBarSearchForModelTest, ASearchStartSavesItsStringAndTypeOnThePool) {
    CThreadPoolHolder pool;
    pool.Create(2);
    {
        CToolBarSearchForModel model(ConfigFile(), pool.GetPool());
        ASSERT_TRUE(model.Reload());
        CSearchHistory& history = model.GetHistory();
        EXPECT_EQ(history.GetText(), "welder");
        history.SetText("Cook \"night\"");
        history.SelectType(0);
        EXPECT_TRUE(model.OnSearchStarting());
        EXPECT_EQ(history.GetStrings(),
                  (std::vector<std::string>{"welder", "nurse", "Cook \"night\""}));
        const std::vector<std::string> expected = {"welder:0", "nurse:0", "Cook \"night\":1",
                                                   "type 0"};
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (Saved() != expected && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(Saved(), expected);

        // Again in other letters: the box keeps its entry, the file the latest spelling.
        history.SetText("NURSE");
        EXPECT_FALSE(model.OnSearchStarting());
        EXPECT_EQ(history.GetStrings().size(), 3u);
        // Closing writes after whatever is still queued.
        history.SelectType(1);
        ASSERT_TRUE(model.OnAppClosing());
        EXPECT_EQ(Saved(),
                  (std::vector<std::string>{"welder:0", "Cook \"night\":0", "NURSE:1", "type 1"}));
    }
    pool.Destroy();
}

} // namespace
} // namespace kestrix::test
