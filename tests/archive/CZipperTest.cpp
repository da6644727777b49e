#include "archive/CZipper.h"

#include "archive/CUnzipper.h"
#include "tests/archive/RawZip.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::FilesUnder;
using test::ReadBytes;
using test::StoredNames;
using test::TempDir;

std::map<std::string, UZ_FileInfo> Entries(const fs::path& zip) {
    std::map<std::string, UZ_FileInfo> entries;
    CUnzipper unzipper(zip.c_str());
    UZ_FileInfo info;
    for (bool more = unzipper.GotoFirstFile(); more; more = unzipper.GotoNextFile()) {
        if (unzipper.GetFileInfo(info)) {
            entries[info.name] = info;
        }
    }
    return entries;
}

std::uint32_t Crc(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A folder tree like the web folder: several levels, a file larger than one
// copy block with every byte value, dot-files and an empty folder.
class ZipFolderRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 9000; ++i) {
            binary += static_cast<char>((i * 131 + i / 256) & 0xFF);
        }
        files = {{"templates/results.xsl", "<xsl:stylesheet/>"},
                 {"results/default.html", "<html>The program is loading ...</html>"},
                 {"images/logo/banner.png", binary},
                 {"empty.txt", ""}};
        for (const auto& [relative, content] : files) {
            tmp.write("data/web/" + relative, content);
        }
        tmp.write("data/web/.hidden", "skipped");
        tmp.write("data/web/.svn/entries", "skipped");
        tmp.mkdir("data/web/nothing");
        web = tmp.path() / "data/web";
        zip = tmp.path() / "data/web.zip";
    }

    TempDir tmp;
    std::string binary;
    std::map<std::string, std::string> files;
    fs::path web;
    fs::path zip;
};

TEST_F(ZipFolderRoundTrip, EntriesAreNamedFromTheFolderDownDeflatedWithoutTimes) {
    ASSERT_TRUE(CZipper::ZipFolder(web.c_str()));
    ASSERT_TRUE(fs::is_regular_file(zip));

    EXPECT_EQ(StoredNames(zip), (std::vector<std::string>{
                                    "web\\empty.txt", "web\\images\\logo\\banner.png",
                                    "web\\results\\default.html", "web\\templates\\results.xsl"}));
    const auto entries = Entries(zip);
    ASSERT_EQ(entries.size(), files.size());
    for (const auto& [relative, content] : files) {
        std::string name = "web\\" + relative;
        std::replace(name.begin(), name.end(), '/', '\\');
        ASSERT_EQ(entries.count(name), 1U) << name;
        const UZ_FileInfo& info = entries.at(name);
        EXPECT_EQ(info.compressionMethod, 8U) << name;
        EXPECT_EQ(info.dosDate, 0U) << name;
        EXPECT_EQ(info.uncompressedSize, content.size()) << name;
        EXPECT_EQ(info.crc, Crc(content)) << name;
        EXPECT_EQ(info.externalAttributes, 0U) << name;
        EXPECT_STREQ(info.comment, "") << name;
        EXPECT_FALSE(info.folder) << name;
    }

    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(CUnzipper::Unzip(zip.c_str(), out.c_str()));
    std::vector<std::string> expected;
    for (const auto& [relative, content] : files) {
        expected.push_back("web/" + relative);
        EXPECT_EQ(ReadBytes(out / "web" / relative), content) << relative;
    }
    EXPECT_EQ(FilesUnder(out), expected);
    EXPECT_FALSE(fs::exists(out / "web/nothing"));
}

TEST_F(ZipFolderRoundTrip, CountersAndBytesMatchTheStaticForm) {
    ASSERT_TRUE(CZipper::ZipFolder(web.c_str()));
    const std::string byZipFolder = ReadBytes(zip);

    const fs::path second = tmp.path() / "second.zip";
    CZipper zipper;
    ASSERT_TRUE(zipper.OpenZip(second.c_str(), (tmp.path() / "data").c_str()));
    ASSERT_TRUE(zipper.AddFolderToZip(web.c_str()));
    Z_FileInfo counters{};
    zipper.GetFileInfo(counters);
    EXPECT_EQ(counters.filesAdded, 4);
    EXPECT_EQ(counters.foldersAdded, 6); // web, images, logo, nothing, results, templates
    std::int32_t bytes = 0;
    for (const auto& [relative, content] : files) {
        bytes += static_cast<std::int32_t>(content.size());
    }
    EXPECT_EQ(counters.bytesAdded, bytes);
    ASSERT_TRUE(zipper.CloseZip());
    EXPECT_EQ(ReadBytes(second), byZipFolder);

    ASSERT_TRUE(zipper.OpenZip(second.c_str()));
    zipper.GetFileInfo(counters);
    EXPECT_EQ(counters.filesAdded + counters.foldersAdded + counters.bytesAdded, 0);
}

TEST_F(ZipFolderRoundTrip, FlattenedFolderStoresBareNames) {
    ASSERT_TRUE(CZipper::ZipFolder(web.c_str(), true));
    EXPECT_EQ(StoredNames(zip),
              (std::vector<std::string>{"empty.txt", "banner.png", "default.html", "results.xsl"}));
}

TEST_F(ZipFolderRoundTrip, RelativeFolderIsTakenFromTheWorkingFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(tmp.path());
    const bool zipped = CZipper::ZipFolder("data/web/");
    fs::current_path(previous);
    ASSERT_TRUE(zipped);
    EXPECT_EQ(StoredNames(zip).size(), files.size());
    EXPECT_EQ(StoredNames(zip).front(), "web\\empty.txt");
}

TEST(CZipperAppend, KeepsTheEntriesAlreadyThere) {
    TempDir tmp;
    tmp.write("root/a.txt", "first");
    tmp.write("root/b.txt", "second");
    const fs::path zip = tmp.path() / "grow.zip";
    const std::string root = (tmp.path() / "root").string();
    {
        CZipper zipper(zip.c_str(), root.c_str());
        ASSERT_TRUE(zipper.AddFileToZip("a.txt"));
        ASSERT_TRUE(zipper.CloseZip());
    }
    {
        CZipper zipper(zip.c_str(), root.c_str(), true);
        ASSERT_TRUE(zipper.AddFileToZip("b.txt"));
        ASSERT_TRUE(zipper.CloseZip());
    }
    EXPECT_EQ(StoredNames(zip), (std::vector<std::string>{"a.txt", "b.txt"}));
    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(CUnzipper::Unzip(zip.c_str(), out.c_str()));
    EXPECT_EQ(ReadBytes(out / "a.txt"), "first");
    EXPECT_EQ(ReadBytes(out / "b.txt"), "second");

    CZipper missing;
    EXPECT_FALSE(missing.OpenZip((tmp.path() / "missing.zip").c_str(), nullptr, true));
    EXPECT_FALSE(fs::exists(tmp.path() / "missing.zip"));
}

TEST(CZipperAddFile, NamesFollowTheRootAndRefuseEscapes) {
    TempDir tmp;
    const fs::path inside = tmp.write("root/docs/a.txt", "A");
    const fs::path outside = tmp.write("outside/b.txt", "B");
    const fs::path zip = tmp.path() / "names.zip";
    const std::string root = (tmp.path() / "root").string();

    CZipper zipper(zip.c_str(), root.c_str());
    EXPECT_TRUE(zipper.AddFileToZip("docs/a.txt"));
    EXPECT_TRUE(zipper.AddFileToZip("./docs/a.txt"));
    EXPECT_TRUE(zipper.AddFileToZip(inside.c_str()));
    EXPECT_FALSE(zipper.AddFileToZip("../outside/b.txt"));
    EXPECT_FALSE(zipper.AddFileToZip("docs/../../outside/b.txt"));
    EXPECT_TRUE(zipper.AddFileToZip("../outside/b.txt", true));
    EXPECT_FALSE(zipper.AddFileToZip(outside.c_str()));
    EXPECT_FALSE(zipper.AddFileToZip("docs/missing.txt"));
    EXPECT_TRUE(zipper.AddFileToZip(outside.c_str(), "\\sub/dir"));
    EXPECT_TRUE(zipper.AddFileToZip(outside.c_str(), ""));
    EXPECT_FALSE(zipper.AddFileToZip(outside.c_str(), "C:x"));
    EXPECT_FALSE(zipper.AddFileToZip(outside.c_str(), "up\\.."));
    Z_FileInfo counters{};
    zipper.GetFileInfo(counters);
    EXPECT_EQ(counters.filesAdded, 6);
    EXPECT_EQ(counters.bytesAdded, 6);
    ASSERT_TRUE(zipper.CloseZip());

    EXPECT_EQ(StoredNames(zip),
              (std::vector<std::string>{"docs\\a.txt", "docs\\a.txt", "docs\\a.txt", "b.txt",
                                        "sub\\dir\\b.txt", "b.txt"}));
    EXPECT_TRUE(CZipper().CloseZip());
    EXPECT_FALSE(CZipper().AddFileToZip(inside.c_str()));
}

TEST(CZipperAddFile, NonAsciiNamesAreMarkedUtf8) {
    TempDir tmp;
    tmp.write("root/caf\xC3\xA9.txt", "menu");
    const fs::path zip = tmp.path() / "utf8.zip";
    {
        CZipper zipper(zip.c_str(), (tmp.path() / "root").c_str());
        ASSERT_TRUE(zipper.AddFileToZip("caf\xC3\xA9.txt"));
    }
    const auto entries = Entries(zip);
    ASSERT_EQ(entries.count("caf\xC3\xA9.txt"), 1U);
    EXPECT_EQ(entries.at("caf\xC3\xA9.txt").flags & (1U << 11), 1U << 11);
    const fs::path out = tmp.path() / "out";
    ASSERT_TRUE(CUnzipper::Unzip(zip.c_str(), out.c_str()));
    EXPECT_EQ(ReadBytes(out / "caf\xC3\xA9.txt"), "menu");
}

TEST(CZipperZipFile, ArchiveBesideTheFileHoldsItsBareName) {
    TempDir tmp;
    const fs::path list = tmp.write("data/list.txt", "one\ntwo\n");
    ASSERT_TRUE(CZipper::ZipFile(list.c_str()));
    EXPECT_EQ(StoredNames(tmp.path() / "data/list.zip"), std::vector<std::string>{"list.txt"});

    // Zipping an archive "beside itself" would truncate the file it reads.
    const fs::path archive = tmp.path() / "data/list.zip";
    const std::string before = ReadBytes(archive);
    EXPECT_FALSE(CZipper::ZipFile(archive.c_str()));
    EXPECT_EQ(ReadBytes(archive), before);
    EXPECT_FALSE(CZipper::ZipFile((tmp.path() / "data/missing.txt").c_str()));
}

} // namespace
} // namespace kestrix
