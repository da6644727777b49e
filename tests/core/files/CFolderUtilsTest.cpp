#include "core/files/CFolderUtils.h"

#include "tests/support/ImmutableFlag.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// Makes one file undeletable for the object's lifetime: through its folder's
// permissions, or for a privileged user through the immutable flag.
class Undeletable {
public:
    explicit Undeletable(const fs::path& file)
        : m_file(file)
        , m_folder(file.parent_path()) {
        ::chmod(m_folder.c_str(), 0555);
        if (::access(m_folder.c_str(), W_OK) != 0) {
            m_locked = true;
            return;
        }
        ::chmod(m_folder.c_str(), 0755);
        m_immutable = test::SetImmutableFlag(m_file, true);
    }
    ~Undeletable() {
        if (m_immutable) {
            test::SetImmutableFlag(m_file, false);
        }
        ::chmod(m_folder.c_str(), 0755);
    }
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;

    bool active() const { return m_locked || m_immutable; }

private:
    fs::path m_file;
    fs::path m_folder;
    bool m_locked = false;
    bool m_immutable = false;
};

TEST(CFolderUtilsTest, RemovesANestedTree) {
    test::TempDir temp;
    temp.write("SearchWork/config000.xml", "<kestrixweb/>");
    temp.write("SearchWork/a/b/c/deep.xml", "x");
    temp.write("SearchWork/a/b/sibling.txt", "y");
    temp.mkdir("SearchWork/empty/inner");
    EXPECT_TRUE(CFolderUtils::DeleteFolder((temp.path() / "SearchWork").string()));
    EXPECT_FALSE(fs::exists(temp.path() / "SearchWork"));
}

TEST(CFolderUtilsTest, AFolderWithATrailingSlashGoesToo) {
    test::TempDir temp;
    temp.write("Gone/file.xml", "x");
    EXPECT_TRUE(CFolderUtils::DeleteFolder((temp.path() / "Gone").string() + "/"));
    EXPECT_FALSE(fs::exists(temp.path() / "Gone"));
}

TEST(CFolderUtilsTest, MissingFoldersAndFilesAreNotDeleted) {
    test::TempDir temp;
    fs::path file = temp.write("plain.xml", "x");
    EXPECT_FALSE(CFolderUtils::DeleteFolder((temp.path() / "missing").string()));
    EXPECT_FALSE(CFolderUtils::DeleteFolder(file.string()));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(CFolderUtils::DeleteFolder(""));
}

TEST(CFolderUtilsTest, LinksAreRemovedAndWhatTheyPointToStays) {
    test::TempDir temp;
    fs::path outside = temp.mkdir("Outside");
    temp.write("Outside/precious.xml", "keep");
    temp.write("Outside/Nested/also.xml", "keep");
    fs::path keptFile = temp.write("kept.txt", "keep");

    temp.mkdir("Tree/Sub");
    fs::create_directory_symlink(outside, temp.path() / "Tree/Sub/to-folder");
    fs::create_symlink(keptFile, temp.path() / "Tree/to-file");
    fs::create_symlink(temp.path() / "nowhere", temp.path() / "Tree/dangling");
    fs::create_directory_symlink(temp.path() / "Tree", temp.path() / "Tree/Sub/loop");

    EXPECT_TRUE(CFolderUtils::DeleteFolder((temp.path() / "Tree").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "Tree")));
    EXPECT_EQ(temp.read("Outside/precious.xml"), "keep");
    EXPECT_EQ(temp.read("Outside/Nested/also.xml"), "keep");
    EXPECT_EQ(temp.read("kept.txt"), "keep");

    // The folder asked for is itself a link: the link goes, the target stays whole.
    fs::create_directory_symlink(outside, temp.path() / "SearchWork");
    EXPECT_TRUE(CFolderUtils::DeleteFolder((temp.path() / "SearchWork").string() + "/"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "SearchWork")));
    EXPECT_EQ(temp.read("Outside/precious.xml"), "keep");
    EXPECT_EQ(temp.read("Outside/Nested/also.xml"), "keep");
}

TEST(CFolderUtilsTest, WhatCannotBeDeletedStaysAndTheRestGoes) {
    test::TempDir temp;
    temp.write("Tree/a-first.xml", "x");
    fs::path stuck = temp.write("Tree/Locked/stuck.xml", "x");
    temp.write("Tree/Locked/zz-neighbour.xml", "x");
    temp.write("Tree/z-last.xml", "x");
    temp.write("Tree/Free/loose.xml", "x");
    Undeletable guard(stuck);
    if (!guard.active()) {
        GTEST_SKIP() << "no way to make a file undeletable here";
    }
    EXPECT_FALSE(CFolderUtils::DeleteFolder((temp.path() / "Tree").string()));
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_FALSE(fs::exists(temp.path() / "Tree/a-first.xml"));
    EXPECT_FALSE(fs::exists(temp.path() / "Tree/z-last.xml"));
    EXPECT_FALSE(fs::exists(temp.path() / "Tree/Free"));
}

} // namespace
} // namespace kestrix
