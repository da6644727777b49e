#pragma once

#include "app/view/CDlgHiddenBrowser.h"
#include "app/view/CKestrixViewHost.h"
#include "core/config/CConfigData.h"
#include "platform/win/registry/RegistryStore.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrix::test {

// The main window's side, recorded; new windows may go on to a launcher.
struct RecordingHost : CKestrixViewHost {
    void SetStatusIcon(int iconId, const std::string& tip) override {
        icons.push_back(iconId);
        tips.push_back(tip);
    }
    void PostCommand(int commandId) override { commands.push_back(commandId); }
    void SetNavigationText(const std::string& text) override { navigationTexts.push_back(text); }
    void OpenInDefaultBrowser(const std::string& url, const std::string& target) override {
        opened.emplace_back(url, target);
        if (launcher != nullptr) {
            launcher->OnBeforeNavigate(url, target);
        }
    }

    bool IsNewerVersionAvailable() override { return newerVersion; }

    bool HasIcon(int icon) const {
        return std::find(icons.begin(), icons.end(), icon) != icons.end();
    }

    std::vector<int> icons;
    std::vector<std::string> tips;
    std::vector<int> commands;
    std::vector<std::string> navigationTexts;
    std::vector<std::pair<std::string, std::string>> opened;
    CDlgHiddenBrowser* launcher = nullptr;
    bool newerVersion = false;
};

// A program tree in a temporary folder: Kestrix/Bin/kestrix as the program,
// the shipped web folder copied to Kestrix/Web, a profile of its own.
class ProgramTree {
public:
    ProgramTree() {
        const std::filesystem::path root = m_dir.path() / "Kestrix";
        std::filesystem::create_directories(root / "Bin");
        std::filesystem::copy(std::filesystem::path(KESTRIX_SOURCE_DIR) / "resources" / "web",
                              root / "Web", std::filesystem::copy_options::recursive);
        ReloadRegistryStore();
        GetConfigData().SetProgramPath((root / "Bin" / "kestrix").string());
        GetConfigData().GetBrowserInfo().ForgetSetting();
    }
    ~ProgramTree() { ReloadRegistryStore(); }

    const TempDir& dir() const { return m_dir; }
    std::string webFolder() const { return GetConfigData().GetWebFolder(); }
    // Writes a file into the web folder.
    std::filesystem::path writeWeb(const std::string& relative, const std::string& content) const {
        return m_dir.write("Kestrix/Web/" + relative, content);
    }

    // Makes the desktop's default browser the executable script `body`
    // (found as the configuration finds it: a desktop entry's Exec line).
    std::string useFakeBrowser(const std::string& name, const std::string& body) const {
        const std::filesystem::path script = m_dir.write("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const std::string exec = script.string();
        CConfigData::CBrowserInfo& info = GetConfigData().GetBrowserInfo();
        info.SetCommandRunner([](const std::vector<std::string>&, std::string& output) {
            output = "fake-browser.desktop\n";
            return true;
        });
        info.SetDesktopFileReader([exec](const std::string& id) -> std::optional<std::string> {
            if (id != "fake-browser.desktop") {
                return std::nullopt;
            }
            return "[Desktop Entry]\nName=Fake\nExec=" + exec + " %u\n";
        });
        return exec;
    }

    // A script that writes its argument count and each argument in brackets
    // to <script>.out, then exits with `status`.
    static std::string recorder(int status) {
        return "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } "
               "> \"$0.out\"\nexit " +
               std::to_string(status) + "\n";
    }

private:
    TempDir m_dir;
    ScopedConfigHome m_home{m_dir.path() / "config"};
};

} // namespace kestrix::test
