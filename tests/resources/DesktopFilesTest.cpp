#include "core/config/ProgramRunner.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMimeType = "application/x-kestrix-document";

// The installed tree of the desktop files, made once by the build's install rules.
class DesktopFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_prefix = new test::TempDir();
        std::string output;
        s_installed = RunProgram({KESTRIX_CMAKE_COMMAND, "--install", KESTRIX_BUILD_DIR, "--prefix",
                                  s_prefix->path().string(), "--component", "desktop"},
                                 output, 60000);
    }
    static void TearDownTestSuite() {
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_installed); }

    static fs::path Share(const char* relative) { return s_prefix->path() / "share" / relative; }

    static test::TempDir* s_prefix;
    static bool s_installed;
};

test::TempDir* DesktopFiles::s_prefix = nullptr;
bool DesktopFiles::s_installed = false;

TEST_F(DesktopFiles, AreInstalledWhereTheDesktopLooks) {
    EXPECT_TRUE(fs::is_regular_file(Share("applications/kestrix.desktop")));
    EXPECT_TRUE(fs::is_regular_file(Share("icons/hicolor/scalable/apps/kestrix.svg")));
    EXPECT_TRUE(fs::is_regular_file(Share("mime/packages/kestrix.xml")));
}

TEST_F(DesktopFiles, LauncherIsValidAndOpensKxdDocuments) {
    const std::string launcher = Share("applications/kestrix.desktop").string();
    std::string report;
    EXPECT_TRUE(RunProgram({"desktop-file-validate", launcher}, report)) << report;
    EXPECT_EQ(report, ""); // not even a hint
    const std::string text = s_prefix->read("share/applications/kestrix.desktop");
    EXPECT_NE(text.find(std::string("\nMimeType=") + kMimeType + ";\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=kestrix\n"), std::string::npos);
    // The installed program, with a file to open as its one argument.
    const std::string program = (s_prefix->path() / "bin/kestrix").string();
    EXPECT_NE(text.find("\nExec=" + program + " %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=" + program + "\n"), std::string::npos);
}

TEST_F(DesktopFiles, DocumentTypeMatchesKxdFilesAndTheirRootElement) {
    xml::XmlDocument mime;
    ASSERT_TRUE(mime.loadFile(Share("mime/packages/kestrix.xml").string()));
    const xml::XmlNode type = mime.root().firstChild();
    EXPECT_EQ(mime.root().name(), "mime-info");
    EXPECT_EQ(type.attribute("type"), kMimeType);

    // The desktop's own tool builds its tables from it.
    std::string output;
    ASSERT_TRUE(RunProgram({"update-mime-database", Share("mime").string()}, output, 60000));
    const std::string globs = s_prefix->read("share/mime/globs2");
    EXPECT_NE(globs.find(std::string(kMimeType) + ":*.kxd"), std::string::npos) << globs;
    EXPECT_NE(s_prefix->read("share/mime/XMLnamespaces")
                  .find("kxSearchResults " + std::string(kMimeType)),
              std::string::npos);
}

TEST_F(DesktopFiles, IconIsAnSvgPicture) {
    xml::XmlDocument icon;
    ASSERT_TRUE(icon.loadFile(Share("icons/hicolor/scalable/apps/kestrix.svg").string()));
    EXPECT_EQ(icon.root().name(), "svg");
    EXPECT_EQ(icon.root().attribute("viewBox"), "0 0 64 64");
}

} // namespace
} // namespace kestrix
