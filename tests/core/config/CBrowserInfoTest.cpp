#include "core/config/CConfigData.h"
#include "core/config/CProfile.h"
#include "tests/core/config/ConfigTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using Info = CConfigData::CBrowserInfo;

class RecordingListener : public CConfigData::CBrowserInfoEvents {
public:
    void OnBrowserSettingChanged(Info* info, bool useDefaultBrowser) override {
        infos.push_back(info);
        values.push_back(useDefaultBrowser);
    }
    std::vector<Info*> infos;
    std::vector<bool> values;
};

int StoredUseDefault() {
    return CProfile::GetProfileInt("Config", "useDefaultBrowser", -100);
}

class BrowserSettingTest : public test::RegistryFixture {
protected:
    void SetUp() override {
        test::RegistryFixture::SetUp();
        m_info.Register(&m_listener);
    }
    void TearDown() override {
        m_info.Unregister(&m_listener);
        test::RegistryFixture::TearDown();
    }

    CConfigData m_data;
    Info& m_info = m_data.GetBrowserInfo();
    RecordingListener m_listener;
};

TEST_F(BrowserSettingTest, TheStoredValueHoldsTheOppositeSense) {
    ASSERT_TRUE(CProfile::WriteProfileInt("Config", "useDefaultBrowser", 1));
    EXPECT_FALSE(m_info.UseDefaultBrowser());

    m_info.SetUseDefaultBrowser(true);
    EXPECT_EQ(StoredUseDefault(), 0);
    EXPECT_TRUE(m_info.UseDefaultBrowser());
    m_info.SetUseDefaultBrowser(false);
    EXPECT_EQ(StoredUseDefault(), 1);
    EXPECT_FALSE(m_info.UseDefaultBrowser());

    ASSERT_EQ(m_listener.values.size(), 2u);
    EXPECT_EQ(m_listener.infos[0], &m_info);
    EXPECT_TRUE(m_listener.values[0]);
    EXPECT_FALSE(m_listener.values[1]);
}

TEST_F(BrowserSettingTest, SettingTheValueInForceWritesButTellsNoListener) {
    ASSERT_TRUE(m_info.UseDefaultBrowser()); // nothing stored: the default browser
    m_info.SetUseDefaultBrowser(true);
    EXPECT_EQ(StoredUseDefault(), 0) << "always written";
    EXPECT_TRUE(m_listener.values.empty());

    m_info.SetUseDefaultBrowser(false);
    m_info.SetUseDefaultBrowser(false);
    EXPECT_EQ(m_listener.values.size(), 1u);
}

TEST_F(BrowserSettingTest, ADisabledListTellsNoListener) {
    m_info.SetEnabled(false);
    m_info.SetUseDefaultBrowser(false);
    EXPECT_EQ(StoredUseDefault(), 1);
    EXPECT_TRUE(m_listener.values.empty());
    m_info.SetEnabled(true);
    m_info.SetUseDefaultBrowser(true);
    EXPECT_EQ(m_listener.values.size(), 1u);
}

// The detection with its seams replaced: the desktop environment's answer, desktop
// files by id, and a PATH holding one fake browser program.
class DetectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path program = m_tree.write("bin/webber", "#!/bin/sh\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        m_info.SetCommandRunner([this](const std::vector<std::string>& argv, std::string& out) {
            ++m_runs;
            m_argv = argv;
            out = m_answer;
            return m_answerOk;
        });
        m_info.SetDesktopFileReader([this](const std::string& id) -> std::optional<std::string> {
            m_asked.push_back(id);
            const auto found = m_files.find(id);
            if (found == m_files.end()) {
                return std::nullopt;
            }
            return found->second;
        });
    }

    std::string Bin() const { return (m_tree.path() / "bin").string(); }

    test::TempDir m_tree;
    test::ScopedEnv m_path{"PATH", "relative/bin:" + (m_tree.path() / "bin").string()};
    CConfigData m_data;
    Info& m_info = m_data.GetBrowserInfo();
    std::string m_answer = "webber.desktop\n";
    bool m_answerOk = true;
    std::map<std::string, std::string> m_files{
        {"webber.desktop", "[Desktop Entry]\nName=Webber\nExec=webber --new-window %u\n"}};
    int m_runs = 0;
    std::vector<std::string> m_argv;
    std::vector<std::string> m_asked;
};

TEST_F(DetectionTest, TheDesktopEntryNamesTheBrowserOnce) {
    EXPECT_FALSE(m_info.DetectDefaultBrowser());
    EXPECT_EQ(m_info.GetBrowserCommand(), "webber");
    EXPECT_EQ(m_info.GetBrowserLongPath(), Bin() + "/webber");
    EXPECT_EQ(m_argv, (std::vector<std::string>{"xdg-settings", "get", "default-web-browser"}));
    EXPECT_FALSE(m_info.DetectDefaultBrowser());
    EXPECT_EQ(m_runs, 1);

    // After a change of the system's settings the next question asks again.
    m_files["other.desktop"] = "[Desktop Entry]\nExec=\"/opt/Other Browser/run\" %U\n";
    m_answer = "other.desktop";
    m_info.ResetDetection();
    EXPECT_EQ(m_info.GetBrowserCommand(), "/opt/Other Browser/run");
    EXPECT_EQ(m_info.GetBrowserLongPath(), "") << "no such program";
    EXPECT_EQ(m_runs, 2);
}

TEST_F(DetectionTest, TheProgramsOwnBrowserIsNeverTheDefault) {
    m_files["webber.desktop"] =
        "[Desktop Entry]\nExec=\"c:\\program files\\internet explorer\\iexplore.exe\" -nohome\n";
    EXPECT_FALSE(m_info.DetectDefaultBrowser());
    EXPECT_EQ(m_info.GetBrowserCommand(), "c:\\program files\\internet explorer\\iexplore.exe");
}

TEST_F(DetectionTest, UnusableAnswersLeaveNoBrowser) {
    struct Case {
        const char* what;
        bool ok;
        const char* answer;
        const char* file; // the desktop file's text for the id, or none
        bool looksUp;
    };
    const Case cases[] = {
        {"xdg-settings failed", false, "webber.desktop\n", nullptr, false},
        {"empty answer", true, "\n", nullptr, false},
        {"a path, not an id", true, "../../../etc/passwd.desktop\n", nullptr, false},
        {"a folder part", true, "sub/webber.desktop\n", nullptr, false},
        {"not a desktop id", true, "webber\n", nullptr, false},
        {"no desktop file", true, "gone.desktop\n", nullptr, true},
        {"no Exec line", true, "noexec.desktop\n", "[Desktop Entry]\nName=x\n", true},
        {"Exec of another group", true, "action.desktop\n",
         "[Desktop Entry]\nName=x\n[Desktop Action new]\nExec=webber %u\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_answerOk = c.ok;
        m_answer = c.answer;
        m_asked.clear();
        if (c.file != nullptr) {
            const std::string id =
                std::string(c.answer).substr(0, std::string(c.answer).find('\n'));
            m_files[id] = c.file;
        }
        m_info.ResetDetection();
        EXPECT_FALSE(m_info.DetectDefaultBrowser());
        EXPECT_EQ(m_info.GetBrowserCommand(), "");
        EXPECT_EQ(m_info.GetBrowserLongPath(), "");
        EXPECT_EQ(!m_asked.empty(), c.looksUp);
    }
}

TEST_F(DetectionTest, OnlyTheFirstLineOfTheAnswerCounts) {
    m_answer = "  webber.desktop \r\nsomething else\n";
    EXPECT_EQ(m_info.GetBrowserCommand(), "webber");
    EXPECT_EQ(m_asked, std::vector<std::string>{"webber.desktop"});
}

TEST(DetectionDefaultReader, FindsTheDesktopFileInTheDataFolders) {
    test::TempDir tree;
    tree.write("home/applications/webber.desktop", "[Desktop Entry]\nExec=/bin/true %u\n");
    test::ScopedEnv dataHome("XDG_DATA_HOME", (tree.path() / "home").string());
    CConfigData data;
    Info& info = data.GetBrowserInfo();
    info.SetCommandRunner([](const std::vector<std::string>&, std::string& out) {
        out = "webber.desktop\n";
        return true;
    });
    EXPECT_EQ(info.GetBrowserCommand(), "/bin/true");
    EXPECT_EQ(info.GetBrowserLongPath(), "/bin/true");
}

} // namespace
} // namespace kestrix
