#include "archive/CUnzipper.h"
#include "archive/CZipper.h"
#include "archive/KestrixuiResources.h"
#include "core/config/CConfigData.h"
#include "core/resource/CResourceModule.h"
#include "core/resource/ResourceReaders.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const fs::path kLibrary = fs::path(KESTRIX_BIN_DIR) / "libKestrixui.so";
const fs::path kResources = fs::path(KESTRIX_SOURCE_DIR) / "resources";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of a source folder as ZipFolder names them when the folder is called
// `top`: that name down, '\' separators, dot-files and folders left out.
std::map<std::string, fs::path> ZipFolderNames(const fs::path& folder, const std::string& top) {
    std::map<std::string, fs::path> names;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename().string().front() == '.') {
            if (it->is_directory()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file()) {
            std::string name = top + "/" + fs::relative(it->path(), folder).generic_string();
            std::replace(name.begin(), name.end(), '/', '\\');
            names[name] = it->path();
        }
    }
    return names;
}

TEST(ResourceLookup, FindsThePackThroughDlopenAndNothingElse) {
    void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto find = reinterpret_cast<FindResourceFunction>(dlsym(library, kFindResourceSymbol));
    ASSERT_NE(find, nullptr);

    const unsigned char* data = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(find(kResourceTypeHtml, kResourceSiteDatabase, &data, &size), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size),
              ReadBytes(kResources / "sitedb/sitedb.xml"));
    for (const unsigned int archive : {kResourceWebFolder, kResourceDefaultConfig}) {
        ASSERT_EQ(find(kResourceTypeHtml, archive, &data, &size), 1) << archive;
        ASSERT_GE(size, 22U) << archive;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4),
                  std::string("PK\x03\x04", 4));
    }

    data = nullptr;
    size = 7;
    EXPECT_EQ(find(kResourceTypeHtml, 9999, &data, &size), 0);
    EXPECT_EQ(find(10, kResourceSiteDatabase, &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 7U);
    EXPECT_EQ(find(kResourceTypeHtml, kResourceSiteDatabase, nullptr, &size), 0);
    EXPECT_EQ(dlclose(library), 0);
}

TEST(ResourceModule, RefusesModulesWithoutTheLookup) {
    CResourceModule module;
    EXPECT_FALSE(module.Open("libKestrixuiMissing.so"));
    EXPECT_FALSE(module.Open("libz.so.1"));
    EXPECT_FALSE(module.Open(nullptr));
    EXPECT_FALSE(module.IsOpen());
    EXPECT_FALSE(module.Close());
    std::string_view bytes;
    EXPECT_FALSE(module.Find(kResourceTypeHtml, kResourceSiteDatabase, bytes));

    ASSERT_TRUE(module.OpenKestrixui());
    EXPECT_TRUE(module.Find(kResourceTypeHtml, kResourceSiteDatabase, bytes));
    EXPECT_TRUE(module.Close());
}

TEST(ResourceReaders, LoadResourceTextCopiesExactlyTheBytes) {
    std::string text = "before";
    ASSERT_TRUE(LoadResourceText(kResourceSiteDatabase, text));
    EXPECT_EQ(text, ReadBytes(kResources / "sitedb/sitedb.xml"));

    std::string archive;
    ASSERT_TRUE(LoadResourceText(kResourceDefaultConfig, archive, kResourceTypeHtml));
    EXPECT_GE(archive.size(), 22U);

    std::string untouched = "kept";
    EXPECT_FALSE(LoadResourceText(9999, untouched));
    EXPECT_FALSE(LoadResourceText(kResourceSiteDatabase, untouched, 10));
    EXPECT_EQ(untouched, "kept");
}

TEST(ResourceReaders, ExtractResourceToFileWritesTheSameBytes) {
    TempDir tmp;
    std::string expected;
    ASSERT_TRUE(LoadResourceText(kResourceWebFolder, expected));

    const fs::path fresh = tmp.path() / "made" / "web.zip";
    ASSERT_TRUE(ExtractResourceToFile(kResourceWebFolder, fresh.string()));
    EXPECT_EQ(ReadBytes(fresh), expected);

    // An existing, longer file is replaced, not overlaid.
    const fs::path existing = tmp.write("old.zip", std::string(expected.size() + 500, 'x'));
    ASSERT_TRUE(ExtractResourceToFile(kResourceWebFolder, existing.string()));
    EXPECT_EQ(ReadBytes(existing), expected);

    EXPECT_FALSE(ExtractResourceToFile(9999, (tmp.path() / "unknown.bin").string()));
    EXPECT_FALSE(fs::exists(tmp.path() / "unknown.bin"));
    EXPECT_FALSE(
        ExtractResourceToFile(kResourceWebFolder, (tmp.path() / "two/levels/x.zip").string()));
    EXPECT_FALSE(ExtractResourceToFile(kResourceWebFolder, ""));
}

TEST(ResourceReaders, ExtractResourceToFileDoesNotWriteThroughALink) {
    TempDir tmp;
    const fs::path victim = tmp.write("victim.txt", "victim");
    const fs::path link = tmp.path() / "kxtd1.tmp";
    fs::create_symlink(victim, link);
    EXPECT_FALSE(ExtractResourceToFile(kResourceSiteDatabase, link.string()));
    EXPECT_EQ(ReadBytes(victim), "victim");
}

// The packed archives have exactly the shape that ZipFolder gives the folders
// they were made from, named as the program reads them: they unpack into the
// root folder as <root>/Web and <root>/Config, in those cases.
struct PackedFolder {
    unsigned int id;
    const char* folder;   // below resources/
    const char* unpacked; // the program's folder name, CConfigData's spelling
};

void PrintTo(const PackedFolder& packed, std::ostream* out) {
    *out << packed.folder;
}

class PackedArchiveShape : public ::testing::TestWithParam<PackedFolder> {};

TEST_P(PackedArchiveShape, EntriesAreThoseZipFolderWrites) {
    TempDir tmp;
    const fs::path source = kResources / GetParam().folder;
    const fs::path zip = tmp.path() / "packed.zip";
    ASSERT_TRUE(ExtractResourceToFile(GetParam().id, zip.string()));

    std::string unpacked = GetParam().unpacked;
    unpacked.pop_back(); // the folder's '/'
    const std::map<std::string, fs::path> expected = ZipFolderNames(source, unpacked);
    ASSERT_FALSE(expected.empty());
    CUnzipper unzipper(zip.c_str());
    ASSERT_EQ(unzipper.GetFileCount(), static_cast<int>(expected.size()));
    UZ_FileInfo info;
    for (bool more = unzipper.GotoFirstFile(); more; more = unzipper.GotoNextFile()) {
        ASSERT_TRUE(unzipper.GetFileInfo(info));
        EXPECT_EQ(expected.count(info.name), 1U) << info.name;
        EXPECT_EQ(info.compressionMethod, 8U) << info.name;
        EXPECT_EQ(info.dosDate, 0U) << info.name;
        EXPECT_FALSE(info.folder) << info.name;
    }

    const fs::path root = tmp.mkdir("root");
    ASSERT_TRUE(unzipper.UnzipTo(root.c_str()));
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(root)) {
        top.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(top, std::vector<std::string>{unpacked});
    for (const auto& [name, file] : expected) {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        EXPECT_EQ(ReadBytes(root / relative), ReadBytes(file)) << name;
    }

    // Byte for byte what ZipFolder makes of a copy of the folder.
    const fs::path copy = tmp.path() / "copy" / unpacked;
    fs::create_directories(copy.parent_path());
    fs::copy(source, copy, fs::copy_options::recursive);
    ASSERT_TRUE(CZipper::ZipFolder(copy.c_str()));
    EXPECT_EQ(ReadBytes(copy.string() + ".zip"), ReadBytes(zip));
}

INSTANTIATE_TEST_SUITE_P(Pack, PackedArchiveShape,
                         ::testing::Values(PackedFolder{kResourceWebFolder, "web",
                                                        CConfigData::kWebFolderName},
                                           PackedFolder{kResourceDefaultConfig, "Config",
                                                        CConfigData::kConfigFolderName}),
                         [](const auto& param) { return std::string(param.param.folder); });

} // namespace
} // namespace kestrix
