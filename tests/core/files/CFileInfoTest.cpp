#include "core/files/CFileInfo.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

TEST(CFileInfoTest, FactsOfFilesFoldersAndMisses) {
    test::TempDir temp;
    temp.write("Sites/searchconfig.xml", "12345");
    temp.write("Sites/LICENSE", "abc");
    temp.write("Sites/archive.tar.gz", "");
    struct Case {
        std::string relative;
        bool exists;
        bool isFolder;
        const char* name;
        const char* extension;
        DWORD length;
    };
    const Case cases[] = {
        {"Sites/searchconfig.xml", true, false, "searchconfig.xml", "xml", 5},
        {"Sites/LICENSE", true, false, "LICENSE", "LICENSE", 3},
        {"Sites/archive.tar.gz", true, false, "archive.tar.gz", "gz", 0},
        {"Sites", true, true, "Sites", "Sites", 0},
        {"Sites/", true, true, "Sites", "Sites", 0},
        {"Sites/missing.xml", false, false, "", "", 0},
        {"Sites/SEARCHCONFIG.XML", false, false, "", "", 0}, // names keep their case
    };
    for (const Case& c : cases) {
        CFileInfo info((temp.path() / c.relative).string());
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(info.Exists(), c.exists);
        EXPECT_EQ(info.GetInfo().isFolder, c.isFolder);
        EXPECT_EQ(info.GetInfo().fileName, c.name);
        EXPECT_EQ(info.GetInfo().extension, c.extension);
        EXPECT_EQ(info.GetInfo().length, c.length);
        if (c.exists) {
            fs::path folder = temp.path() / "Sites";
            EXPECT_EQ(info.GetInfo().pathFound, (c.isFolder ? folder : folder / c.name).string());
        }
    }
}

TEST(CFileInfoTest, WildcardsAreCharactersNotPatterns) {
    test::TempDir temp;
    temp.write("Sites/a.xml", "x");
    EXPECT_FALSE(CFileInfo((temp.path() / "Sites/*.xml").string()).Exists());
    EXPECT_FALSE(CFileInfo((temp.path() / "Sites/?.xml").string()).Exists());
    EXPECT_FALSE(CFileInfo((temp.path() / "Sites/*").string()).Exists());

    temp.write("Sites/*.xml", "literal");
    CFileInfo literal((temp.path() / "Sites/*.xml").string());
    EXPECT_TRUE(literal.Exists());
    EXPECT_EQ(literal.GetInfo().fileName, "*.xml");
    EXPECT_EQ(literal.GetInfo().length, 7u);
}

TEST(CFileInfoTest, LinksGiveTheFactsOfTheirTarget) {
    test::TempDir temp;
    fs::path target = temp.write("real.xml", "1234");
    fs::create_symlink(target, temp.path() / "link.xml");
    fs::create_symlink(temp.path() / "gone.xml", temp.path() / "dangling.xml");
    CFileInfo link((temp.path() / "link.xml").string());
    EXPECT_TRUE(link.Exists());
    EXPECT_EQ(link.GetInfo().fileName, "link.xml");
    EXPECT_EQ(link.GetInfo().length, 4u);
    EXPECT_FALSE(CFileInfo((temp.path() / "dangling.xml").string()).Exists());
}

TEST(CFileInfoTest, SetPathLeavesNothingOfTheEarlierPath) {
    test::TempDir temp;
    fs::path file = temp.write("kestrix.config.xml", "1234567");
    CFileInfo info(file.string());
    ASSERT_TRUE(info.Exists());
    info.SetPath((temp.path() / "absent.xml").string());
    EXPECT_EQ(info.GetPath(), (temp.path() / "absent.xml").string());
    EXPECT_FALSE(info.Exists());
    EXPECT_EQ(info.GetInfo().length, 0u);
    EXPECT_EQ(info.GetInfo().fileName, "");
    EXPECT_EQ(info.GetInfo().extension, "");
    EXPECT_EQ(info.GetInfo().pathFound, "");
    info.SetPath(file.string());
    EXPECT_TRUE(info.Exists());
    EXPECT_EQ(info.GetInfo().length, 7u);
}

} // namespace
} // namespace kestrix
