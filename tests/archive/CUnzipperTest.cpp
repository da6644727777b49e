#include "archive/CUnzipper.h"

#include "tests/archive/RawZip.h"
#include "tests/support/TempDir.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::CorruptCrc;
using test::CorruptFirstEntryData;
using test::FilesUnder;
using test::RawEntry;
using test::ReadBytes;
using test::TempDir;
using test::WriteRawZip;

// Opens the protected helpers for testing.
class UnzipperHelpers : public CUnzipper {
public:
    using CUnzipper::CreateFilePath;
    using CUnzipper::CreateFolder;
    using CUnzipper::SetFileModTime;
};

std::string CurrentName(CUnzipper& unzipper) {
    UZ_FileInfo info;
    return unzipper.GetFileInfo(info) ? std::string(info.name) : std::string("<none>");
}

unsigned long DosDate(int year, int month, int day, int hour, int minute, int second) {
    return (static_cast<unsigned long>(year - 1980) << 25) |
           (static_cast<unsigned long>(month) << 21) | (static_cast<unsigned long>(day) << 16) |
           (static_cast<unsigned long>(hour) << 11) | (static_cast<unsigned long>(minute) << 5) |
           static_cast<unsigned long>(second / 2);
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::time_t ModTime(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// ---------------------------------------------------------------------------
// Entry names from outside: nothing may land outside the target folder.

class UnsafeNameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnsafeNameTest, AnswersFalseAndWritesNothingOutside) {
    TempDir tmp;
    const bool rootEntryExisted = fs::exists("/x");
    const fs::path zip = tmp.path() / "evil.zip";
    ASSERT_TRUE(WriteRawZip(zip, {{GetParam(), "pwned"}}));
    const fs::path target = tmp.path() / "a" / "b" / "target";

    for (const bool flatten : {false, true}) {
        CUnzipper unzipper(zip.c_str());
        ASSERT_EQ(unzipper.GetFileCount(), 1);
        EXPECT_FALSE(unzipper.UnzipTo(target.c_str(), flatten));
        EXPECT_FALSE(unzipper.UnzipFile(0, target.c_str(), flatten));
    }
    EXPECT_EQ(FilesUnder(tmp.path()), std::vector<std::string>{"evil.zip"});
    if (!rootEntryExisted) {
        EXPECT_FALSE(fs::exists("/x"));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeNameTest,
                         ::testing::Values("..\\x", "a\\..\\..\\x", "\\x", "C:x", "/x", "../x",
                                           "a/../../x", "b\\..\\..\\..\\a\\x", "..", "C:\\x"));

TEST(CUnzipperNames, SlashAndBackslashNamesLandInTheSameFolders) {
    TempDir tmp;
    const fs::path zip = tmp.path() / "mixed.zip";
    ASSERT_TRUE(WriteRawZip(
        zip, {{"dir/one.txt", "1"}, {"dir\\two.txt", "2"}, {"dir/sub\\three.txt", "3"}}));

    CUnzipper unzipper(zip.c_str());
    UZ_FileInfo info;
    ASSERT_TRUE(unzipper.GetFileInfo(0, info));
    EXPECT_STREQ(info.name, "dir\\one.txt");
    ASSERT_TRUE(unzipper.GotoFile("DIR\\SUB\\three.TXT", false));
    EXPECT_EQ(CurrentName(unzipper), "dir\\sub\\three.txt");

    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(unzipper.UnzipTo(out.c_str()));
    EXPECT_EQ(FilesUnder(out),
              (std::vector<std::string>{"dir/one.txt", "dir/sub/three.txt", "dir/two.txt"}));
    EXPECT_EQ(ReadBytes(out / "dir/sub/three.txt"), "3");
}

TEST(CUnzipperNames, TooLongNamesAndTargetsAreRefused) {
    TempDir tmp;
    std::string deep; // 20 folders of 200 characters: within the limit as a name
    for (int i = 0; i < 20; ++i) {
        deep += std::string(200, static_cast<char>('a' + i)) + "\\";
    }
    const std::string tooLong = deep + std::string(200, 'z'); // longer than MAX_PATH
    const fs::path zip = tmp.path() / "long.zip";
    ASSERT_TRUE(WriteRawZip(zip, {{tooLong, "x"}, {deep + "f", "y"}}));

    CUnzipper unzipper(zip.c_str());
    const fs::path out = tmp.path() / std::string(150, 'o');
    EXPECT_FALSE(unzipper.UnzipFile(0, out.c_str()));
    EXPECT_FALSE(unzipper.UnzipFile(1, out.c_str())); // folder + name passes the limit
    EXPECT_EQ(FilesUnder(tmp.path()), std::vector<std::string>{"long.zip"});
}

// ---------------------------------------------------------------------------
// Walking the entries.

class CUnzipperWalk : public ::testing::Test {
protected:
    void SetUp() override {
        zip = tmp.path() / "walk.zip";
        ASSERT_TRUE(WriteRawZip(zip, {{"Config\\Kestrix.config.xml", "a"},
                                      {"README", "b"},
                                      {"Config\\newsitetemplate.xml", "c"},
                                      {"web\\templates\\page.XSL", "d"}}));
        ASSERT_TRUE(unzipper.OpenZip(zip.c_str()));
    }

    TempDir tmp;
    fs::path zip;
    CUnzipper unzipper;
};

TEST_F(CUnzipperWalk, GotoFileOutsideTheEntriesFailsAndKeepsTheCurrentEntry) {
    ASSERT_EQ(unzipper.GetFileCount(), 4);
    ASSERT_TRUE(unzipper.GotoFile(2));
    EXPECT_FALSE(unzipper.GotoFile(-1));
    EXPECT_FALSE(unzipper.GotoFile(4));
    EXPECT_EQ(CurrentName(unzipper), "Config\\newsitetemplate.xml");
    UZ_FileInfo info;
    EXPECT_FALSE(unzipper.GetFileInfo(4, info));
    EXPECT_FALSE(unzipper.UnzipFile(-1, (tmp.path() / "out").c_str()));
}

TEST_F(CUnzipperWalk, ExtensionFilterIgnoresCaseAndWantsNoDot) {
    ASSERT_TRUE(unzipper.GotoFirstFile("XML"));
    EXPECT_EQ(CurrentName(unzipper), "Config\\Kestrix.config.xml");
    ASSERT_TRUE(unzipper.GotoNextFile("xml"));
    EXPECT_EQ(CurrentName(unzipper), "Config\\newsitetemplate.xml");
    EXPECT_FALSE(unzipper.GotoNextFile("xml"));

    EXPECT_FALSE(unzipper.GotoFirstFile(".xml"));
    ASSERT_TRUE(unzipper.GotoFirstFile("xsl"));
    EXPECT_EQ(CurrentName(unzipper), "web\\templates\\page.XSL");
    ASSERT_TRUE(unzipper.GotoFirstFile(""));
    EXPECT_EQ(CurrentName(unzipper), "Config\\Kestrix.config.xml");
}

TEST_F(CUnzipperWalk, GotoFileByNameFlattenedOnlyWhenAsked) {
    EXPECT_TRUE(unzipper.GotoFile("config\\NEWSITETEMPLATE.xml", false));
    ASSERT_TRUE(unzipper.GotoFile(1));
    EXPECT_FALSE(unzipper.GotoFile("newsitetemplate.xml", false));
    EXPECT_EQ(CurrentName(unzipper), "README"); // a failed search keeps the current entry
    ASSERT_TRUE(unzipper.GotoFile("NewSiteTemplate.XML", true));
    EXPECT_EQ(CurrentName(unzipper), "Config\\newsitetemplate.xml");
}

TEST(CUnzipperState, ClosedObjectAnswersFalse) {
    TempDir tmp;
    CUnzipper unzipper;
    EXPECT_FALSE(unzipper.CloseZip());
    EXPECT_EQ(unzipper.GetFileCount(), 0);
    EXPECT_FALSE(unzipper.GotoFirstFile());
    EXPECT_FALSE(unzipper.SetOutputFolder(tmp.path().c_str()));
    EXPECT_FALSE(unzipper.UnzipTo(tmp.path().c_str()));
    EXPECT_FALSE(unzipper.OpenZip(nullptr));
    EXPECT_FALSE(unzipper.OpenZip((tmp.path() / "missing.zip").c_str()));
    const fs::path text = tmp.write("not-a-zip.zip", "plain text");
    EXPECT_FALSE(unzipper.OpenZip(text.c_str()));
    EXPECT_FALSE(CUnzipper::Unzip(text.c_str(), tmp.path().c_str()));
}

// ---------------------------------------------------------------------------
// Extraction.

TEST(CUnzipperExtract, DefaultTargetIsTheArchivePathWithoutItsExtension) {
    TempDir tmp;
    const fs::path zip = tmp.path() / "data.v1" / "pack.zip";
    fs::create_directories(zip.parent_path());
    ASSERT_TRUE(WriteRawZip(zip, {{"web\\a.txt", "A"}}));

    CUnzipper unzipper(zip.c_str());
    ASSERT_TRUE(unzipper.Unzip());
    EXPECT_EQ(ReadBytes(tmp.path() / "data.v1/pack/web/a.txt"), "A");

    EXPECT_FALSE(unzipper.SetOutputFolder(zip.c_str())); // an existing file
    const fs::path other = tmp.path() / "x/y/z";
    ASSERT_TRUE(unzipper.SetOutputFolder(other.c_str()));
    EXPECT_TRUE(fs::is_directory(other));
    ASSERT_TRUE(unzipper.Unzip(true));
    EXPECT_EQ(ReadBytes(other / "a.txt"), "A");
    EXPECT_TRUE(unzipper.CloseZip());
}

// An archive without entries. As zip writers make it (the end record alone, at offset
// 0) minizip does not find its end record and it does not open: false, and no target
// folder. With anything before the end record it opens and holds no entry: false, and
// the target folder is made and left empty.
TEST(CUnzipperExtract, EmptyArchiveAnswersFalse) {
    TempDir tmp;
    const fs::path bare = tmp.path() / "empty.zip";
    ASSERT_TRUE(WriteRawZip(bare, {}));
    const fs::path prefixed = tmp.write("prefixed.zip", "#" + ReadBytes(bare));
    struct Case {
        fs::path zip;
        bool opens;
    };
    for (const Case& c : {Case{bare, false}, Case{prefixed, true}}) {
        SCOPED_TRACE(c.zip.filename().string());
        CUnzipper unzipper;
        EXPECT_EQ(unzipper.OpenZip(c.zip.c_str()), c.opens);
        EXPECT_EQ(unzipper.GetFileCount(), 0);
        EXPECT_FALSE(unzipper.GotoFirstFile());

        const fs::path out = tmp.path() / ("into-" + c.zip.stem().string());
        EXPECT_FALSE(unzipper.UnzipTo(out.c_str()));
        EXPECT_EQ(fs::is_directory(out), c.opens);
        const fs::path again = tmp.path() / ("again-" + c.zip.stem().string());
        EXPECT_FALSE(CUnzipper::Unzip(c.zip.c_str(), again.c_str()));
        EXPECT_EQ(fs::is_directory(again), c.opens);
        if (c.opens) {
            EXPECT_TRUE(fs::is_empty(out));
            EXPECT_TRUE(fs::is_empty(again));
        }
    }
}

TEST(CUnzipperExtract, FolderEntriesCreateNothing) {
    TempDir tmp;
    const fs::path zip = tmp.path() / "folders.zip";
    ASSERT_TRUE(WriteRawZip(zip, {{"only\\", ""}, {"tree/", ""}, {"kept\\file.txt", "f"}}));
    CUnzipper unzipper(zip.c_str());
    UZ_FileInfo info;
    ASSERT_TRUE(unzipper.GetFileInfo(1, info));
    EXPECT_TRUE(info.folder);
    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(unzipper.UnzipTo(out.c_str()));
    EXPECT_FALSE(fs::exists(out / "only"));
    EXPECT_FALSE(fs::exists(out / "tree"));
    EXPECT_EQ(ReadBytes(out / "kept/file.txt"), "f");
}

TEST(CUnzipperExtract, FlattenedEntriesOfOneNameEndAsTheLaterOne) {
    TempDir tmp;
    const fs::path zip = tmp.path() / "same.zip";
    ASSERT_TRUE(WriteRawZip(zip, {{"a\\same.txt", "first"}, {"b/c\\same.txt", "second"}}));
    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(CUnzipper::Unzip(zip.c_str(), out.c_str(), true));
    EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"same.txt"});
    EXPECT_EQ(ReadBytes(out / "same.txt"), "second");
}

TEST(CUnzipperExtract, ExistingFileIsReplacedAndAStopKeepsEarlierEntries) {
    TempDir tmp;
    const fs::path out = tmp.mkdir("out");
    tmp.write("out/keep.txt", "old");
    const fs::path zip = tmp.path() / "partial.zip";
    ASSERT_TRUE(
        WriteRawZip(zip, {{"keep.txt", "new"}, {"..\\escape.txt", "bad"}, {"late.txt", "late"}}));
    EXPECT_FALSE(CUnzipper::Unzip(zip.c_str(), out.c_str()));
    EXPECT_EQ(ReadBytes(out / "keep.txt"), "new");
    EXPECT_FALSE(fs::exists(out / "late.txt"));
}

TEST(CUnzipperExtract, DosTimeBecomesTheWriteTimeAndZeroKeepsTheTimeOfWriting) {
    TempDir tmp;
    const fs::path zip = tmp.path() / "times.zip";
    ASSERT_TRUE(WriteRawZip(
        zip, {{"dated.txt", "d", DosDate(2021, 6, 15, 10, 20, 30)}, {"zero.txt", "z", 0}}));
    const std::time_t before = std::time(nullptr);
    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(CUnzipper::Unzip(zip.c_str(), out.c_str()));
    EXPECT_EQ(ModTime(out / "dated.txt"), LocalTime(2021, 6, 15, 10, 20, 30));
    EXPECT_GE(ModTime(out / "zero.txt"), before - 5);
}

// A failing entry never costs the file it would have replaced.
struct Damage {
    const char* name;
    int method;
    bool (*corrupt)(const fs::path&);
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class DamagedEntryTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedEntryTest, AnswersFalseAndKeepsTheOldFile) {
    TempDir tmp;
    const fs::path out = tmp.mkdir("out");
    tmp.write("out/file.txt", "old content");
    const fs::path zip = tmp.path() / "damaged.zip";
    std::string data;
    for (int i = 0; i < 800; ++i) {
        data += "line " + std::to_string(i * 7919 % 1000) + " of the entry\n";
    }
    ASSERT_TRUE(WriteRawZip(zip, {{"file.txt", data, 0, GetParam().method}}));
    ASSERT_TRUE(GetParam().corrupt(zip));

    CUnzipper unzipper(zip.c_str());
    ASSERT_EQ(unzipper.GetFileCount(), 1);
    EXPECT_FALSE(unzipper.UnzipTo(out.c_str()));
    EXPECT_EQ(ReadBytes(out / "file.txt"), "old content");
    EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"file.txt"}); // no temporary left behind
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedEntryTest,
                         ::testing::Values(Damage{"CrcOfDeflated", 8, CorruptCrc},
                                           Damage{"CrcOfStored", 0, CorruptCrc},
                                           Damage{"DeflatedData", 8, CorruptFirstEntryData}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CUnzipperExtract, ReadOnlyTargetStopsTheExtraction) {
    TempDir tmp;
    const fs::path out = tmp.mkdir("out");
    const fs::path target = tmp.write("out/ro.txt", "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path zip = tmp.path() / "ro.zip";
    ASSERT_TRUE(WriteRawZip(zip, {{"ro.txt", "new"}}));
    EXPECT_FALSE(CUnzipper::Unzip(zip.c_str(), out.c_str()));
    EXPECT_EQ(ReadBytes(target), "old");
}

TEST(CUnzipperExtract, LinksInTheTargetFolderAreNotFollowed) {
    TempDir tmp;
    const fs::path outside = tmp.mkdir("outside");
    const fs::path victim = tmp.write("outside/victim.txt", "victim");
    const fs::path out = tmp.mkdir("out");
    fs::create_symlink(victim, out / "link.txt");
    fs::create_symlink(outside / "created.txt", out / "dangling.txt");
    const fs::path zip = tmp.path() / "links.zip";
    ASSERT_TRUE(WriteRawZip(zip, {{"link.txt", "new"}, {"dangling.txt", "new too"}}));

    ASSERT_TRUE(CUnzipper::Unzip(zip.c_str(), out.c_str()));
    EXPECT_EQ(ReadBytes(victim), "victim");
    EXPECT_FALSE(fs::exists(outside / "created.txt"));
    EXPECT_FALSE(fs::is_symlink(out / "link.txt"));
    EXPECT_EQ(ReadBytes(out / "link.txt"), "new");

    // A linked folder inside the target would lead the entry out of it.
    fs::create_directory_symlink(outside, out / "sub");
    const fs::path through = tmp.path() / "through.zip";
    ASSERT_TRUE(WriteRawZip(through, {{"sub\\planted.txt", "bad"}}));
    EXPECT_FALSE(CUnzipper::Unzip(through.c_str(), out.c_str()));
    EXPECT_EQ(FilesUnder(outside), std::vector<std::string>{"victim.txt"});
}

// ---------------------------------------------------------------------------
// The protected helpers.

TEST(CUnzipperHelpers, CreateFolderMakesMissingParentsAndRefusesFiles) {
    TempDir tmp;
    const fs::path file = tmp.write("file", "x");
    EXPECT_TRUE(UnzipperHelpers::CreateFolder((tmp.path() / "a/b/c/").c_str()));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "a/b/c"));
    EXPECT_TRUE(UnzipperHelpers::CreateFolder((tmp.path() / "a/b").c_str()));
    EXPECT_FALSE(UnzipperHelpers::CreateFolder(file.c_str()));
    EXPECT_FALSE(UnzipperHelpers::CreateFolder((file / "below").c_str()));
    EXPECT_FALSE(UnzipperHelpers::CreateFolder(""));
    EXPECT_FALSE(UnzipperHelpers::CreateFolder(nullptr));

    EXPECT_TRUE(UnzipperHelpers::CreateFilePath((tmp.path() / "p/q/name.txt").c_str()));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "p/q"));
    EXPECT_FALSE(fs::exists(tmp.path() / "p/q/name.txt"));
    EXPECT_FALSE(UnzipperHelpers::CreateFilePath("name-without-folder.txt"));
}

TEST(CUnzipperHelpers, SetFileModTimeTakesOnlyRealDays) {
    TempDir tmp;
    const fs::path file = tmp.write("f.txt", "x");
    const std::time_t written = ModTime(file);
    EXPECT_FALSE(UnzipperHelpers::SetFileModTime(file.c_str(), 0));
    EXPECT_FALSE(UnzipperHelpers::SetFileModTime(file.c_str(), DosDate(2021, 2, 30, 1, 0, 0)));
    EXPECT_FALSE(UnzipperHelpers::SetFileModTime(file.c_str(), DosDate(2021, 13, 1, 1, 0, 0)));
    EXPECT_EQ(ModTime(file), written);
    ASSERT_TRUE(UnzipperHelpers::SetFileModTime(file.c_str(), DosDate(1999, 12, 31, 23, 58, 58)));
    EXPECT_EQ(ModTime(file), LocalTime(1999, 12, 31, 23, 58, 58));
    EXPECT_FALSE(UnzipperHelpers::SetFileModTime((tmp.path() / "missing").c_str(),
                                                 DosDate(2000, 1, 1, 0, 0, 0)));
}

} // namespace
} // namespace kestrix
