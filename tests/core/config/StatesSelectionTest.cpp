#include "core/config/CStatesSelection.h"
#include "core/criteria/CSearchInfo.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

// `all` and `alabama` give the selected flags of "All States" and Alabama; `option`
// the index of the selected option, -1 for none.
std::string Config(int all, int alabama, int option) {
    const struct {
        const char* name;
        const char* value;
    } options[] = {{"&amp;Today", "1"}, {"Last &amp;7 days", "2"}, {"&amp;All", "0"}};
    std::string text = "<?xml version=\"1.0\"?><config><postingDates>";
    for (int i = 0; i < 3; ++i) {
        text += std::string("<option name=\"") + options[i].name + "\" value=\"" +
                options[i].value + "\" selected=\"" + (i == option ? "1" : "0") + "\"/>";
    }
    return text + "</postingDates><states>" +
           "<state name=\"All States\" abbrev=\"ALL\" group=\"1\" selected=\"" +
           std::to_string(all) + "\" create=\"0\"/>" +
           "<state name=\"Alabama\" abbrev=\"AL\" selected=\"" + std::to_string(alabama) + "\"/>" +
           "<state name=\"Trinidad &amp; Tobago\" abbrev=\"TT\" selected=\"0\" "
           "descr=\"Islands\"/>" +
           "<state name=\"Nowhere\" abbrev=\"NO\" selected=\"0\" create=\"0\"/>" +
           "<state name=\"Zed\" abbrev=\"ZD\" selected=\"0\" create=\"\"/>" + "</states></config>";
}

class StatesSelectionTest : public ::testing::Test {
protected:
    void Load(int all, int alabama, int option) {
        m_dir.write("Config/kestrix.config.xml", Config(all, alabama, option));
        ASSERT_TRUE(m_model.Apply(CStatesSelection::Read(m_path)));
    }
    std::vector<int> Ticked() const {
        std::vector<int> ids;
        for (const auto& state : m_model.GetStates()) {
            if (state.ticked) {
                ids.push_back(state.id);
            }
        }
        return ids;
    }
    std::string Attribute(const std::string& xpath, const char* name) const {
        xml::XmlDocument document;
        EXPECT_TRUE(document.loadFile(m_path));
        return document.node().selectSingleNode(xpath).node().attribute(name);
    }

    test::TempDir m_dir;
    std::string m_path = (m_dir.path() / "Config/kestrix.config.xml").string();
    CStatesSelection m_model{m_path};
};

TEST_F(StatesSelectionTest, LoadNumbersStatesAndMakesBoxesUnlessCreateIsZero) {
    Load(1, 0, 2);
    std::vector<int> ids;
    std::vector<std::string> names;
    for (const auto& state : m_model.GetStates()) {
        ids.push_back(state.id);
        names.push_back(state.name);
    }
    EXPECT_EQ(ids, (std::vector<int>{3001, 3002, 3004}));
    EXPECT_EQ(names, (std::vector<std::string>{"Alabama", "Trinidad & Tobago", "Zed"}));
    EXPECT_EQ(m_model.GetStates()[1].descr, "Islands");
    ASSERT_EQ(m_model.GetOptions().size(), 3U);
    EXPECT_EQ(m_model.GetOptions()[0].id, 4001);
    EXPECT_EQ(m_model.GetOptions()[0].name, "&Today");
}

TEST_F(StatesSelectionTest, LoadRules) {
    const struct {
        int all, alabama, option;
        bool allTicked;
        std::vector<int> ticked;
        int postDate;
    } cases[] = {
        {1, 1, 0, true, {}, 1},      // "All States" wins over ticked states
        {0, 1, 1, false, {3001}, 2}, // the states as the file has them
        {0, 0, -1, true, {}, 0},     // nothing ticked: "All States"; no option: the last
    };
    for (const auto& c : cases) {
        Load(c.all, c.alabama, c.option);
        EXPECT_EQ(m_model.IsAllTicked(), c.allTicked) << c.all << c.alabama;
        EXPECT_EQ(Ticked(), c.ticked) << c.all << c.alabama;
        EXPECT_EQ(m_model.GetPostDate(), c.postDate) << c.option;
    }
}

TEST_F(StatesSelectionTest, AllStatesAndTheStatesExcludeEachOther) {
    struct Step {
        int id;
        bool checked;
        bool allTicked;
        std::vector<int> ticked;
    };
    const std::vector<std::vector<Step>> cases{
        {{3001, true, false, {3001}}, {3000, true, true, {}}},
        {{3000, false, true, {}}}, // clearing "All States" with nothing ticked
        {{3001, true, false, {3001}},
         {3002, true, false, {3001, 3002}},
         {3001, false, false, {3002}},
         {3002, false, true, {}}},
        {{3004, true, false, {3004}}, {3000, false, true, {}}},
    };
    for (const auto& steps : cases) {
        Load(1, 0, 2);
        for (const Step& step : steps) {
            ASSERT_TRUE(m_model.Click(step.id, step.checked));
            EXPECT_EQ(m_model.IsAllTicked(), step.allTicked) << step.id;
            EXPECT_EQ(Ticked(), step.ticked) << step.id;
            EXPECT_EQ(m_model.IsClearShown(), !step.allTicked);
        }
    }
    EXPECT_FALSE(m_model.Click(3003, true)); // no box of its own
}

TEST_F(StatesSelectionTest, SummaryCountAndClear) {
    Load(1, 0, 2);
    EXPECT_EQ(m_model.GetSummary(), "Selected All Areas");
    EXPECT_EQ(m_model.GetCountForStatus(), 1000);
    m_model.Click(3002, true);
    EXPECT_EQ(m_model.GetSummary(), "Selected 1 area");
    m_model.Click(3004, true);
    EXPECT_EQ(m_model.GetSummary(), "Selected 2 areas");
    EXPECT_EQ(m_model.GetCountForStatus(), 2);
    m_model.Clear();
    EXPECT_TRUE(m_model.IsAllTicked());
    EXPECT_TRUE(Ticked().empty());
}

TEST_F(StatesSelectionTest, TheCriteriaTakeTheStatesInFileOrder) {
    Load(1, 0, 2);
    auto* info = new CSearchInfo(std::string{});
    m_model.FillSearchInfo(*info);
    LONG postDate = -1;
    info->GetPostDate(&postDate);
    EXPECT_EQ(postDate, 0);
    EXPECT_EQ(m_model.GetStatesText(), "All States");
    m_model.Click(3004, true);
    m_model.Click(3002, true);
    m_model.Click(3001, true);
    EXPECT_EQ(m_model.GetStatesText(), "Alabama|Trinidad & Tobago|Zed");
    ASSERT_TRUE(m_model.ChooseOption(4002));
    m_model.FillSearchInfo(*info);
    std::string states;
    info->GetAliasValue("__state", &states);
    info->GetPostDate(&postDate);
    EXPECT_EQ(postDate, 2);
    EXPECT_NE(states.find("Alabama"), std::string::npos);
    info->Release();
}

TEST_F(StatesSelectionTest, SaveWritesTicksByNameAndKeepsTheOtherAttributes) {
    Load(1, 0, 2);
    m_model.Click(3002, true);
    ASSERT_TRUE(m_model.ChooseOption(4001));
    std::string error;
    ASSERT_TRUE(m_model.Save(&error)) << error;
    EXPECT_EQ(Attribute("//state[@abbrev = 'TT']", "selected"), "1");
    EXPECT_EQ(Attribute("//state[@abbrev = 'ALL']", "selected"), "0");
    EXPECT_EQ(Attribute("//state[@abbrev = 'ALL']", "group"), "1");
    EXPECT_EQ(Attribute("//state[@abbrev = 'ALL']", "create"), "0");
    EXPECT_EQ(Attribute("//option[@value = '1']", "selected"), "1");
    EXPECT_EQ(Attribute("//option[@value = '0']", "selected"), "0");
    // Read back, the same choice.
    CStatesSelection again(m_path);
    ASSERT_TRUE(again.Apply(CStatesSelection::Read(m_path)));
    EXPECT_EQ(again.GetStatesText(), "Trinidad & Tobago");
    EXPECT_EQ(again.GetPostDate(), 1);
    // Nothing changed: nothing written.
    const std::string before = m_dir.read("Config/kestrix.config.xml");
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(m_dir.read("Config/kestrix.config.xml"), before);
}

TEST_F(StatesSelectionTest, StateIdsStopBeforeTheOptionIds) {
    std::string states = "<state name=\"All States\" selected=\"1\" create=\"0\"/>";
    for (int i = 1; i <= 1002; ++i) {
        states += "<state name=\"S" + std::to_string(i) + "\" selected=\"0\"/>";
    }
    m_dir.write("Config/kestrix.config.xml",
                "<?xml version=\"1.0\"?><config><postingDates><option name=\"All\" value=\"0\"/>"
                "</postingDates><states>" +
                    states + "</states></config>");
    ASSERT_TRUE(m_model.Apply(CStatesSelection::Read(m_path)));
    EXPECT_EQ(m_model.GetStates().size(), 1000U);
    EXPECT_EQ(m_model.GetStates().back().id, 4000);
    EXPECT_EQ(m_model.GetStates().back().name, "S1000");
    EXPECT_EQ(m_model.GetOptions().front().id, 4001);
}

TEST_F(StatesSelectionTest, AFileThatCannotBeReadChangesNothingAndASaveFails) {
    Load(0, 1, 1);
    EXPECT_FALSE(m_model.Apply(CStatesSelection::Read((m_dir.path() / "none.xml").string())));
    EXPECT_EQ(Ticked(), (std::vector<int>{3001}));
    std::filesystem::remove(m_path);
    std::string error;
    EXPECT_FALSE(m_model.Save(&error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace kestrix
