#include "core/config/CConfigData.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

struct PathCase {
    const char* program;
    const char* programFolder;
    const char* root;
    const char* configFolder;
    const char* configFile;
    const char* categoriesFile;
    const char* siteFolder;
    const char* siteFile;
    const char* webFolder;
};

TEST(CConfigDataPaths, DerivedFromTheProgramWithCaseKept) {
    const PathCase cases[] = {
        {"/tmp/x/Kestrix/Bin/kestrix", "/tmp/x/Kestrix/Bin", "/tmp/x/Kestrix/",
         "/tmp/x/Kestrix/Config/", "/tmp/x/Kestrix/Config/kestrix.config.xml",
         "/tmp/x/Kestrix/Config/kestrix.categories.xml", "/tmp/x/Kestrix/Config/Sites/",
         "/tmp/x/Kestrix/Config/Sites/searchconfig.xml", "/tmp/x/Kestrix/Web/"},
        // The file name of the program does not name the configuration file.
        {"/Opt/My Apps/KesTrix/BIN/KestrixDebug", "/Opt/My Apps/KesTrix/BIN",
         "/Opt/My Apps/KesTrix/", "/Opt/My Apps/KesTrix/Config/",
         "/Opt/My Apps/KesTrix/Config/kestrix.config.xml",
         "/Opt/My Apps/KesTrix/Config/kestrix.categories.xml", "/Opt/My Apps/KesTrix/Config/Sites/",
         "/Opt/My Apps/KesTrix/Config/Sites/searchconfig.xml", "/Opt/My Apps/KesTrix/Web/"},
        {"/Bin/kestrix", "/Bin", "/", "/Config/", "/Config/kestrix.config.xml",
         "/Config/kestrix.categories.xml", "/Config/Sites/", "/Config/Sites/searchconfig.xml",
         "/Web/"},
        {"/kestrix", "", "/", "/Config/", "/Config/kestrix.config.xml",
         "/Config/kestrix.categories.xml", "/Config/Sites/", "/Config/Sites/searchconfig.xml",
         "/Web/"},
    };
    for (const PathCase& c : cases) {
        CConfigData data;
        data.SetProgramPath(c.program);
        SCOPED_TRACE(c.program);
        EXPECT_EQ(data.GetProgramPath(), c.program);
        EXPECT_EQ(data.GetProgramFolder(), c.programFolder);
        EXPECT_EQ(data.GetRootFolder(), c.root);
        EXPECT_EQ(data.GetConfigFolder(), c.configFolder);
        EXPECT_EQ(data.GetConfigFile(), c.configFile);
        EXPECT_EQ(data.GetCategoriesFile(), c.categoriesFile);
        EXPECT_EQ(data.GetSiteFolder(), c.siteFolder);
        EXPECT_EQ(data.GetSiteFileName(), "searchconfig.xml");
        EXPECT_EQ(data.GetSiteFile(), c.siteFile);
        EXPECT_EQ(data.GetWebFolder(), c.webFolder);
    }
}

TEST(CConfigDataPaths, ARelativeProgramPathIsTakenFromTheCurrentFolder) {
    CConfigData data;
    data.SetProgramPath("Kestrix/Bin/kestrix");
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(data.GetProgramPath(), cwd + "/Kestrix/Bin/kestrix");
    EXPECT_EQ(data.GetRootFolder(), cwd + "/Kestrix/");
}

TEST(CConfigDataPaths, WithoutAGivenPathTheRunningProgramCounts) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    CConfigData data;
    EXPECT_EQ(data.GetProgramPath(), self.string());
    EXPECT_EQ(data.GetProgramFolder(), self.parent_path().string());
    EXPECT_EQ(data.GetRootFolder(), self.parent_path().parent_path().string() + "/");

    // A path given later replaces the derived ones; an empty one returns to the program.
    data.SetProgramPath("/a/B/c");
    EXPECT_EQ(data.GetRootFolder(), "/a/");
    data.SetProgramPath("");
    EXPECT_EQ(data.GetProgramPath(), self.string());
}

TEST(CConfigDataPaths, TheGlobalObjectIsOneAndBehavesAsNT) {
    CConfigData& data = GetConfigData();
    EXPECT_EQ(&data, &GetConfigData());
    EXPECT_TRUE(data.IsNT());
    data.SetNT(false);
    EXPECT_FALSE(GetConfigData().IsNT());
    data.SetNT(true);
    EXPECT_TRUE(GetConfigData().IsNT());
    EXPECT_FALSE(data.GetProgramPath().empty());
}

} // namespace
} // namespace kestrix
