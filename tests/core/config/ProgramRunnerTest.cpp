#include "core/config/ProgramRunner.h"

#include "tests/core/config/ConfigTestSupport.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

TEST(ProgramRunner, ArgumentsReachTheProgramUntouchedByAnyShell) {
    std::string output;
    ASSERT_TRUE(RunProgram({"/bin/echo", "a;b", "$HOME", "`id`", "*", "c d"}, output));
    EXPECT_EQ(output, "a;b $HOME `id` * c d\n");
    ASSERT_TRUE(RunProgram({"echo", "found on PATH"}, output));
    EXPECT_EQ(output, "found on PATH\n");
}

TEST(ProgramRunner, RelativePathFoldersAreNotSearched) {
    test::TempDir tree;
    const std::filesystem::path probe = tree.write("bin/kxprobe", "#!/bin/sh\necho probed\n");
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    const std::filesystem::path oldFolder = std::filesystem::current_path();
    std::filesystem::current_path(tree.path());
    std::string output;
    bool ranFromRelative = false;
    {
        test::ScopedEnv path("PATH", "bin:/usr/bin:/bin");
        ranFromRelative = RunProgram({"kxprobe"}, output);
    }
    std::filesystem::current_path(oldFolder);
    EXPECT_FALSE(ranFromRelative);

    test::ScopedEnv path("PATH", (tree.path() / "bin").string() + ":/usr/bin:/bin");
    ASSERT_TRUE(RunProgram({"kxprobe"}, output));
    EXPECT_EQ(output, "probed\n");
}

TEST(ProgramRunner, FailuresAreToldApart) {
    std::string output = "old";
    EXPECT_FALSE(RunProgram({}, output));
    EXPECT_EQ(output, "");
    EXPECT_FALSE(RunProgram({"kestrix-no-such-program"}, output));
    EXPECT_FALSE(RunProgram({"/bin/false"}, output));
    EXPECT_FALSE(RunProgram({"/bin/sh", "-c", "echo partial; exit 3"}, output));
    EXPECT_EQ(output, "partial\n");
}

TEST(ProgramRunner, OnlyStandardOutputIsTakenAndInputIsEmpty) {
    std::string output;
    ASSERT_TRUE(RunProgram({"/bin/sh", "-c", "echo out; echo err >&2"}, output));
    EXPECT_EQ(output, "out\n");
    // cat ends at once on an empty input instead of waiting for one.
    ASSERT_TRUE(RunProgram({"/bin/cat"}, output, 20000));
    EXPECT_EQ(output, "");
}

TEST(ProgramRunner, AProgramThatRunsTooLongIsEnded) {
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunProgram({"/bin/sleep", "60"}, output, 200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ProgramRunner, OutputBeyondTheCapFails) {
    std::string output;
    EXPECT_FALSE(RunProgram({"/usr/bin/seq", "1", "100000"}, output, 20000, 1000));
    EXPECT_EQ(output.size(), 1000u);
    EXPECT_EQ(output.substr(0, 4), "1\n2\n");
}

struct StartCase {
    const char* name;
    std::vector<std::string> argv;
    StartResult expected;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartProgramTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartProgramTest, ToldHowTheProgramFared) {
    EXPECT_EQ(StartProgram(GetParam().argv, 5000), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartProgramTest,
    ::testing::Values(
        StartCase{"ExitsZero", {"/bin/true"}, StartResult::ExitedOk},
        StartCase{"ExitsNonZero", {"/bin/sh", "-c", "exit 3"}, StartResult::ExitedWithError},
        StartCase{"KilledBySignal", {"/bin/sh", "-c", "kill -9 $$"}, StartResult::ExitedWithError},
        StartCase{"Missing", {"/nonexistent/program"}, StartResult::NotStarted},
        StartCase{"Empty", {}, StartResult::NotStarted}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StartProgram, AProgramStillRunningIsLeftToRun) {
    test::TempDir tree;
    const std::string marker = (tree.path() / "ended").string();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StartProgram({"/bin/sh", "-c", "sleep 1; touch \"$0\"", marker}, 100),
              StartResult::Running);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // Not killed: it finishes its work after the wait.
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
}

} // namespace
} // namespace kestrix
