#include "core/config/DefaultBrowser.h"

#include "tests/core/config/ConfigTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(DefaultBrowser, OpenCommandsAreCutToTheirProgram) {
    const TextCase cases[] = {
        {R"("c:\program files\internet explorer\iexplore.exe" -nohome)",
         R"(c:\program files\internet explorer\iexplore.exe)"},
        {R"("C:\Tools\Other.exe" -url "%1")", R"(C:\Tools\Other.exe)"},
        {R"(C:\Tools\Other.exe -url "%1")", R"(C:\Tools\Other.exe)"},
        {R"("C:\Tools\Other.exe" "%1")", R"(C:\Tools\Other.exe)"},
        {R"(  "C:\Tools\Other.exe"  )", R"(C:\Tools\Other.exe)"},
        {"/usr/bin/firefox", "/usr/bin/firefox"},
        // "-url" inside a name is no option.
        {"/usr/bin/x-url-handler", "/usr/bin/x-url-handler"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(CutOpenCommand(c.input), c.expected) << c.input;
    }
}

TEST(DefaultBrowser, ExecLinesGiveTheBrowserCommand) {
    const TextCase cases[] = {
        {"firefox %u", "firefox"},
        {"/usr/lib/firefox-esr/firefox-esr %u", "/usr/lib/firefox-esr/firefox-esr"},
        {"/usr/bin/google-chrome-stable %U", "/usr/bin/google-chrome-stable"},
        {"chromium --incognito %U", "chromium"},
        {"epiphany", "epiphany"},
        {"  \tkonqueror %i %c %u", "konqueror"},
        {R"("/opt/My Browser/browser" %u)", "/opt/My Browser/browser"},
        {R"("/opt/My Browser/browser" "%u")", "/opt/My Browser/browser"},
        {R"("/opt/we\"ird \$name\\/b" %u)", R"(/opt/we"ird $name\/b)"},
        {"%Ffirefox", "firefox"},
        {"100%%browser %u", "100%browser"},
        {"/usr/bin/x-url-browser %u", "/usr/bin/x-url-browser"},
        // The system's own forms of an open command, as Exec lines.
        {R"("c:\program files\internet explorer\iexplore.exe" -nohome)",
         R"(c:\program files\internet explorer\iexplore.exe)"},
        {R"("C:\Tools\Other.exe" -url "%1")", R"(C:\Tools\Other.exe)"},
        {R"("/opt/unclosed/browser -new %u)", "/opt/unclosed/browser -new"},
        {"", ""},
        {"%u", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(BrowserCommandFromExec(c.input), c.expected) << c.input;
    }
}

TEST(DefaultBrowser, TheExecKeyOfTheDesktopEntryGroupIsRead) {
    const std::string file = "\xEF\xBB\xBF# a comment\r\n"
                             "[Desktop Action new-window]\n"
                             "Exec=wrong --new-window %u\n"
                             "[Desktop Entry]\r\n"
                             "Name=Browser\n"
                             "Exec[de]=falsch %u\n"
                             "TryExec=wrong\n"
                             "Exec = /opt/a\\sb/browser \\\\\"x\\\\\" %u\r\n"
                             "Exec=second %u\n";
    EXPECT_EQ(DesktopEntryExec(file), std::optional<std::string>("/opt/a b/browser \\\"x\\\" %u"));
    EXPECT_EQ(DesktopEntryExec("[Desktop Entry]\nName=x\n"), std::nullopt);
    EXPECT_EQ(DesktopEntryExec("Exec=outside %u\n[Desktop Entry]\n"), std::nullopt);
    EXPECT_EQ(DesktopEntryExec(""), std::nullopt);
}

TEST(DefaultBrowser, OnlyBareDesktopIdsAreTaken) {
    struct Case {
        const char* id;
        bool bare;
    };
    const Case cases[] = {
        {"firefox.desktop", true},
        {"org.mozilla.firefox.desktop", true},
        {"firefox-esr.desktop", true},
        {"", false},
        {".desktop", false},
        {".hidden.desktop", false},
        {"../firefox.desktop", false},
        {"apps/firefox.desktop", false},
        {"/usr/share/a.desktop", false},
        {"firefox", false},
        {"firefox.desktop.sh", false},
        {"fire\nfox.desktop", false},
        {"fire\\fox.desktop", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDesktopFileId(c.id), c.bare) << c.id;
    }
    EXPECT_FALSE(IsDesktopFileId(std::string(300, 'a') + ".desktop"));
}

TEST(DefaultBrowser, DesktopFilesAreFoundInTheDataFoldersInOrder) {
    test::TempDir tree;
    const fs::path home = tree.path() / "home";
    const fs::path first = tree.path() / "first";
    const fs::path second = tree.path() / "second";
    tree.write("home/applications/both.desktop", "home");
    tree.write("first/applications/both.desktop", "first");
    tree.write("second/applications/later.desktop", "second");
    tree.write("first/secret.desktop", "outside applications/");
    tree.mkdir("first/applications/folder.desktop");

    test::ScopedEnv dataHome("XDG_DATA_HOME", home.string());
    test::ScopedEnv dataDirs("XDG_DATA_DIRS",
                             "relative/share:" + first.string() + ":" + second.string() + "/");
    EXPECT_EQ(FindDesktopFile("both.desktop"), (home / "applications/both.desktop").string());
    EXPECT_EQ(FindDesktopFile("later.desktop"), (second / "applications/later.desktop").string());
    EXPECT_EQ(FindDesktopFile("missing.desktop"), "");
    EXPECT_EQ(FindDesktopFile("folder.desktop"), "");
    EXPECT_EQ(FindDesktopFile("../secret.desktop"), "") << "the id may not climb out";

    // Without XDG_DATA_HOME the user's folder is ~/.local/share.
    test::ScopedEnv noHome("XDG_DATA_HOME", "");
    test::ScopedEnv homeVar("HOME", tree.path().string());
    tree.write(".local/share/applications/mine.desktop", "mine");
    EXPECT_EQ(FindDesktopFile("mine.desktop"),
              (tree.path() / ".local/share/applications/mine.desktop").string());
}

TEST(DefaultBrowser, ProgramsAreResolvedOnAbsolutePathFoldersOnly) {
    test::TempDir tree;
    const auto executable = [&tree](const char* relative) {
        const fs::path path = tree.write(relative, "#!/bin/sh\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    };
    const std::string firstBrowser = executable("one/browser");
    executable("two/browser");
    const std::string other = executable("two/other");
    tree.write("one/plain", "not executable");
    tree.mkdir("one/folder");
    const std::string path =
        "relative/bin::" + (tree.path() / "one").string() + ":" + (tree.path() / "two").string();

    struct Case {
        std::string program;
        std::string expected;
    };
    const Case cases[] = {
        {"browser", firstBrowser},
        {"other", other},
        {"plain", ""},
        {"folder", ""},
        {"missing", ""},
        {other, other},
        {"two/other", ""}, // relative to whatever the current folder is
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveProgram(c.program, path), c.expected) << c.program;
    }
    EXPECT_EQ(ResolveProgram("browser", ""), "");
}

} // namespace
} // namespace kestrix
