#include "core/config/CConfigData.h"
#include "core/config/COptionsMiscModel.h"
#include "core/config/CSearchStringsList.h"
#include "platform/xml/XmlDocument.h"
#include "tests/core/config/ConfigTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

std::string FifteenStrings() {
    std::string text = "<config><searchStrings maxCount=\"11\">";
    for (int i = 0; i < 15; ++i) {
        text += "<searchString value=\"s" + std::to_string(i) + "\" selected=\"0\"/>";
    }
    return text + "</searchStrings></config>";
}

std::vector<std::string> FileValues(const std::string& path) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadFile(path));
    std::vector<std::string> values;
    for (const xml::XmlNode& entry :
         document.node().selectNodes("//searchStrings/searchString").nodes()) {
        values.push_back(entry.attribute("value"));
    }
    return values;
}

class OptionsMiscTest : public test::RegistryFixture {
protected:
    OptionsMiscTest() {
        config.SetProgramPath((root.path() / "Bin" / "kestrix").string());
        root.write("Config/kestrix.config.xml", FifteenStrings());
    }
    std::string ConfigFile() { return config.GetConfigFile(); }

    test::TempDir root;
    CConfigData config;
};

TEST_F(OptionsMiscTest, TheListShowsEveryStringWithTheLastMaxCountChecked) {
    CSearchStringsList list(ConfigFile());
    list.Reload();
    ASSERT_EQ(list.GetItems().size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(list.GetItems()[i].text, "s" + std::to_string(i));
        EXPECT_EQ(list.GetItems()[i].checked, i >= 4) << i;
    }
}

TEST_F(OptionsMiscTest, ApplyRemovesTheUncheckedStrings) {
    COptionsMiscModel model(config);
    model.GetStrings().Reload();
    EXPECT_TRUE(model.CheckString(14, false));
    EXPECT_TRUE(model.IsApplyEnabled());
    const COptionsMiscModel::ApplyResult result = model.Apply();
    EXPECT_TRUE(result.stringsSaved) << result.error;
    EXPECT_FALSE(model.IsApplyEnabled());
    std::vector<std::string> kept;
    for (int i = 4; i < 14; ++i) {
        kept.push_back("s" + std::to_string(i));
    }
    EXPECT_EQ(FileValues(ConfigFile()), kept);
    // The list shows the file as it is now.
    EXPECT_EQ(model.GetStrings().GetItems().size(), 10u);
}

TEST_F(OptionsMiscTest, TheTimeOutIsTakenOnlyAsAWholeNumberFrom10To120) {
    struct Case {
        const char* typed;
        int inForce;
        bool refused;
    };
    const Case cases[] = {
        {"150", 30, true},   {"9", 30, true},   {"10", 10, false},
        {"120", 120, false}, {"abc", 30, true}, {"", 30, true},
        {"-20", 30, true},   {"45 ", 30, true}, {"99999999999", 30, true},
    };
    for (const Case& c : cases) {
        config.SetSearchTimeout(30);
        COptionsMiscModel model(config);
        EXPECT_TRUE(model.EditTimeout(c.typed)) << c.typed;
        const COptionsMiscModel::ApplyResult result = model.Apply();
        EXPECT_EQ(result.timeoutRefused, c.refused) << c.typed;
        EXPECT_EQ(model.GetTimeout(), c.inForce) << c.typed;
        EXPECT_EQ(model.GetTimeoutText(), std::to_string(c.inForce)) << c.typed;
        config.ForgetSettings();
        EXPECT_EQ(config.GetSearchTimeout(), c.inForce) << c.typed;
    }
}

TEST_F(OptionsMiscTest, ApplyIsEnabledOnlyByAChange) {
    struct Case {
        const char* name;
        bool (*act)(COptionsMiscModel&);
        bool enables;
    };
    const Case cases[] = {
        {"Select All with all checked", [](COptionsMiscModel& m) { return m.SetAllStrings(true); },
         false},
        {"Deselect All", [](COptionsMiscModel& m) { return m.SetAllStrings(false); }, true},
        {"a box clicked to its state", [](COptionsMiscModel& m) { return m.CheckString(0, true); },
         false},
        {"the same time-out text", [](COptionsMiscModel& m) { return m.EditTimeout("60"); }, false},
        {"auto start", [](COptionsMiscModel& m) { return m.ClickAutoStart(true); }, true},
        {"the own browser", [](COptionsMiscModel& m) { return m.ClickOwnBrowser(true); }, true},
    };
    // Five strings: all within maxCount, so all checked.
    root.write("Config/kestrix.config.xml",
               "<config><searchStrings maxCount=\"11\"><searchString value=\"a\"/>"
               "<searchString value=\"b\"/><searchString value=\"c\"/>"
               "<searchString value=\"d\"/><searchString value=\"e\"/></searchStrings></config>");
    for (const Case& c : cases) {
        COptionsMiscModel model(config);
        model.GetStrings().Reload();
        EXPECT_EQ(c.act(model), c.enables) << c.name;
        EXPECT_EQ(model.IsApplyEnabled(), c.enables) << c.name;
        // A second change finds Apply enabled already: no second balloon.
        if (c.enables) {
            EXPECT_FALSE(model.ClickAutoStart(false)) << c.name;
        }
    }
}

TEST_F(OptionsMiscTest, ApplyStoresTheBrowserAndAutoStart) {
    COptionsMiscModel model(config);
    EXPECT_TRUE(model.GetUseDefaultBrowser());
    EXPECT_FALSE(model.GetAutoStart());
    model.EditTimeout("25");
    model.ClickOwnBrowser(true);
    // Clicking a browser box keeps what was typed in the time-out box.
    EXPECT_EQ(model.GetTimeoutText(), "25");
    model.ClickAutoStart(true);
    model.Apply();
    config.ForgetSettings();
    EXPECT_FALSE(config.GetBrowserInfo().UseDefaultBrowser());
    EXPECT_TRUE(config.GetSearchAutoStart());
    EXPECT_EQ(config.GetSearchTimeout(), 25);

    // Linux has no browser of the program's own to be the system's default.
    const COptionsMiscModel::BrowserBoxes boxes = model.DetectBrowserBoxes();
    EXPECT_TRUE(boxes.defaultEnabled);
    EXPECT_TRUE(boxes.ownShown);
}

TEST_F(OptionsMiscTest, ATextJoinsTheListOnceInAnyCase) {
    CSearchStringsList list(ConfigFile());
    // Loads first when it never was.
    EXPECT_FALSE(list.AddText("S3"));
    EXPECT_EQ(list.GetItems().size(), 15u);
    EXPECT_TRUE(list.AddText("nurse"));
    EXPECT_FALSE(list.AddText("Nurse"));
    ASSERT_EQ(list.GetItems().size(), 16u);
    EXPECT_TRUE(list.GetItems().back().checked);
}

} // namespace
} // namespace kestrix
