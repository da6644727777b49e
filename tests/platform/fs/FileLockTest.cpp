#include "platform/fs/FileLock.h"

#include "tests/support/ForkedProcesses.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace kestrix::fs {
namespace {

namespace stdfs = std::filesystem;

TEST(FileLock, ReadChangeWriteStepsOfSeveralProcessesDoNotInterleave) {
    test::TempDir dir;
    const stdfs::path counter = dir.write("counter.txt", "0");
    constexpr int kProcesses = 3;
    constexpr int kSteps = 200;
    ASSERT_TRUE(test::RunInProcesses(kProcesses, [&counter](int) {
        for (int i = 0; i < kSteps; ++i) {
            const FileLock lock(counter.string());
            if (!lock.held()) {
                return false;
            }
            int value = 0;
            std::ifstream(counter) >> value;
            std::ofstream(counter, std::ios::trunc) << value + 1;
        }
        return true;
    }));
    EXPECT_EQ(dir.read("counter.txt"), std::to_string(kProcesses * kSteps));
    EXPECT_TRUE(stdfs::is_regular_file(dir.path() / ".counter.txt.lock"));
}

TEST(FileLock, NoLockWhereNoLockFileCanBeMade) {
    test::TempDir dir;
    // A link planted at the lock file's place is not followed to make a file elsewhere.
    stdfs::create_symlink(dir.path() / "elsewhere", dir.path() / ".planted.xml.lock");
    for (const stdfs::path& path :
         {dir.path() / "missing" / "file.xml", dir.path() / "planted.xml"}) {
        const FileLock lock(path.string());
        EXPECT_FALSE(lock.held()) << path;
    }
    EXPECT_FALSE(stdfs::exists(dir.path() / "elsewhere"));
    const FileLock lock((dir.path() / "file.xml").string());
    EXPECT_TRUE(lock.held());
}

} // namespace
} // namespace kestrix::fs
