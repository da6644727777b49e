#include "platform/fs/WriteFileAtomically.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrix::fs {
namespace {

namespace stdfs = std::filesystem;
using Permissions = AtomicWriteOptions::Permissions;
using LinkAtTarget = AtomicWriteOptions::LinkAtTarget;
using Step = AtomicWriteError::Step;

// The names in `folder`, so a test sees any file left beside the target.
std::vector<std::string> Names(const stdfs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned int ModeOf(const stdfs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

TEST(WriteFileAtomically, WritesTheBytesExactly) {
    test::TempDir dir;
    const std::string binary("\0\x01\xff\r\n\n\r\0tail\0", 13);
    std::string large(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i * 131 % 251);
    }
    struct Case {
        const char* name;
        std::string before; // empty: no file yet
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"binary over nothing", "", binary},
        {"zero bytes over a longer file", std::string(5000, 'x'), ""},
        {"shorter over longer", std::string(5000, 'x'), "short"},
        {"large over short", "old", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const stdfs::path path = dir.path() / "out.bin";
        stdfs::remove(path);
        if (!c.before.empty()) {
            dir.write("out.bin", c.before);
        }
        AtomicWriteError error;
        ASSERT_TRUE(WriteFileAtomically(path.string(), c.bytes, {}, &error));
        EXPECT_EQ(error.step, Step::kNone);
        EXPECT_EQ(dir.read("out.bin"), c.bytes);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.bin"});
    }
}

TEST(WriteFileAtomically, AFailureLeavesTheOldFileWholeAndNothingBeside) {
    test::TempDir dir;
    dir.write("keep.txt", "precious");
    dir.mkdir("taken/inside");
    dir.write("plain", "x");
    struct Case {
        const char* name;
        stdfs::path path;
        Step step;
        int code;
    };
    const std::vector<Case> cases = {
        {"folder missing", dir.path() / "missing" / "out.txt", Step::kCreate, ENOENT},
        {"a file where the folder should be", dir.path() / "plain" / "out.txt", Step::kCreate,
         ENOTDIR},
        // The data is written and synced; only the rename fails.
        {"a folder at the target", dir.path() / "taken", Step::kWrite, EISDIR},
        {"no file name", dir.path().string() + "/", Step::kCreate, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicWriteError error;
        EXPECT_FALSE(WriteFileAtomically(c.path.string(), "new", {}, &error));
        EXPECT_EQ(error.step, c.step);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"keep.txt", "plain", "taken"}));
        EXPECT_EQ(Names(dir.path() / "taken"), std::vector<std::string>{"inside"});
        EXPECT_EQ(dir.read("keep.txt"), "precious");
        EXPECT_EQ(dir.read("plain"), "x");
    }
}

TEST(WriteFileAtomically, TheTargetChangesOnlyAtTheRename) {
    test::TempDir dir;
    const stdfs::path path = dir.write("state.txt", "old");
    AtomicWriteOptions options;
    int calls = 0;
    options.beforeRename = [&] {
        ++calls;
        EXPECT_EQ(dir.read("state.txt"), "old");
        // The complete new file waits beside the target.
        const std::vector<std::string> names = Names(dir.path());
        ASSERT_EQ(names.size(), 2U);
        const std::string& temporary = names[0] == "state.txt" ? names[1] : names[0];
        EXPECT_EQ(temporary.front(), '.');
        EXPECT_EQ(dir.read(temporary), "new state");
    };
    ASSERT_TRUE(WriteFileAtomically(path.string(), "new state", options));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dir.read("state.txt"), "new state");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"state.txt"});
}

// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    EXPECT_GT(child, 0);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return child;
}

TEST(WriteFileAtomically, TemporaryFilesOfEndedWritersAreRemovedAtTheNextWrite) {
    test::TempDir dir;
    const std::string ended = std::to_string(EndedProcess());
    const std::string alive = std::to_string(::getpid());
    const std::vector<std::string> stale = {
        ".state.xml.tmp" + ended + "-0-1234",
        ".other.xml.tmp" + ended + "-17-99", // of another file of the folder
        ".a.tmp.b.tmp" + ended + "-1-2",
    };
    const std::vector<std::string> kept = {
        ".state.xml.tmp" + alive + "-0-1234", // a write in progress
        "state.xml.tmp" + ended + "-0-1",     // ours start with a dot
        ".state.xml.tmp" + ended + "-0",
        ".state.xml.tmp" + ended + "-0-1x",
        ".state.xml.tmp-0-1",
        ".tmp" + ended + "-0-1",
        "notes.tmp",
    };
    for (const std::string& name : stale) {
        dir.write(name, "left by a crash");
    }
    for (const std::string& name : kept) {
        dir.write(name, "not ours to remove");
    }
    dir.mkdir(".folder.tmp" + ended + "-0-1");

    ASSERT_TRUE(WriteFileAtomically((dir.path() / "state.xml").string(), "new"));

    std::vector<std::string> expected = kept;
    expected.push_back(".folder.tmp" + ended + "-0-1");
    expected.push_back("state.xml");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
}

TEST(WriteFileAtomically, PermissionsFollowTheOption) {
    const ScopedUmask mask(027);
    struct Case {
        const char* name;
        Permissions permissions;
        unsigned int mode;
        int oldMode; // -1: no old file
        unsigned int expected;
    };
    const std::vector<Case> cases = {
        {"create: mode less the umask", Permissions::kCreate, 0666, 0604, 0640},
        {"create: private", Permissions::kCreate, 0600, 0644, 0600},
        {"keep: the old file's", Permissions::kKeep, 0666, 0604, 0604},
        {"keep: the old file's, also unusual ones", Permissions::kKeep, 0666, 0750, 0750},
        {"keep: nothing to keep", Permissions::kKeep, 0666, -1, 0640},
        {"exact: despite the umask", Permissions::kExact, 0644, 0600, 0644},
        {"exact: a new file", Permissions::kExact, 0644, -1, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const stdfs::path path = dir.path() / "file";
        if (c.oldMode >= 0) {
            dir.write("file", "old");
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        AtomicWriteOptions options;
        options.permissions = c.permissions;
        options.mode = c.mode;
        ASSERT_TRUE(WriteFileAtomically(path.string(), "new", options));
        EXPECT_EQ(ModeOf(path), c.expected);
        EXPECT_EQ(dir.read("file"), "new");
    }
}

TEST(WriteFileAtomically, ALinkAtTheTargetIsReplacedOrRefusedNeverWrittenThrough) {
    test::TempDir dir;
    const stdfs::path victim = dir.write("victim.txt", "victim");
    ASSERT_EQ(::chmod(victim.c_str(), 0604), 0);
    const stdfs::path link = dir.path() / "link.txt";

    stdfs::create_symlink(victim, link);
    AtomicWriteOptions refuse;
    refuse.link = LinkAtTarget::kRefuse;
    AtomicWriteError error;
    EXPECT_FALSE(WriteFileAtomically(link.string(), "new", refuse, &error));
    EXPECT_EQ(error.step, Step::kCreate);
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_TRUE(stdfs::is_symlink(link));
    EXPECT_EQ(dir.read("victim.txt"), "victim");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link.txt", "victim.txt"}));

    // Refusing a link does not refuse a plain file.
    const stdfs::path plain = dir.write("plain.txt", "old");
    EXPECT_TRUE(WriteFileAtomically(plain.string(), "new", refuse));
    EXPECT_EQ(dir.read("plain.txt"), "new");

    // Replaced: the link becomes a file of its own; the mode kept is that of the file
    // the link named.
    AtomicWriteOptions replace;
    replace.permissions = Permissions::kKeep;
    ASSERT_TRUE(WriteFileAtomically(link.string(), "new", replace));
    EXPECT_FALSE(stdfs::is_symlink(link));
    EXPECT_EQ(dir.read("link.txt"), "new");
    EXPECT_EQ(ModeOf(link), 0604U);
    EXPECT_EQ(dir.read("victim.txt"), "victim");

    // A dangling link is replaced too, and nothing is made where it pointed.
    stdfs::remove(link);
    stdfs::create_symlink(dir.path() / "nowhere.txt", link);
    ASSERT_TRUE(WriteFileAtomically(link.string(), "new"));
    EXPECT_FALSE(stdfs::is_symlink(link));
    EXPECT_FALSE(stdfs::exists(dir.path() / "nowhere.txt"));
}

TEST(WriteFileAtomically, WithoutReplacingWhateverStandsAtTheTargetIsKept) {
    struct Case {
        const char* name;
        const char* before; // "file", "folder", "dangling link" or nothing
        bool written;
    };
    const std::vector<Case> cases = {
        {"nothing there", "", true},
        {"a file", "file", false},
        {"a folder", "folder", false},
        {"a dangling link", "dangling link", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const stdfs::path path = dir.path() / "target";
        const std::string before = c.before;
        if (before == "file") {
            dir.write("target", "old");
        } else if (before == "folder") {
            dir.mkdir("target");
        } else if (before == "dangling link") {
            stdfs::create_symlink(dir.path() / "nowhere", path);
        }
        AtomicWriteOptions keep;
        keep.replace = false;
        AtomicWriteError error;
        EXPECT_EQ(WriteFileAtomically(path.string(), "new", keep, &error), c.written);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
        if (c.written) {
            EXPECT_EQ(dir.read("target"), "new");
            continue;
        }
        EXPECT_EQ(error.step, Step::kWrite);
        EXPECT_EQ(error.code, EEXIST);
        EXPECT_EQ(stdfs::is_symlink(path), before == "dangling link");
        EXPECT_FALSE(stdfs::exists(dir.path() / "nowhere"));
        if (before == "file") {
            EXPECT_EQ(dir.read("target"), "old");
        }
    }
}

TEST(WriteFileAtomically, AFolderDescriptorKeepsTheWriteInTheFolderItOpened) {
    test::TempDir dir;
    dir.mkdir("opened");
    dir.mkdir("elsewhere");
    const int folder = ::open((dir.path() / "opened").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // The name that led to the folder now leads somewhere else.
    stdfs::rename(dir.path() / "opened", dir.path() / "moved");
    stdfs::create_symlink(dir.path() / "elsewhere", dir.path() / "opened");

    AtomicWriteOptions options;
    options.folder = folder;
    EXPECT_TRUE(WriteFileAtomically("file.txt", "inside", options));
    ::close(folder);
    EXPECT_EQ(dir.read("moved/file.txt"), "inside");
    EXPECT_EQ(Names(dir.path() / "moved"), std::vector<std::string>{"file.txt"});
    EXPECT_TRUE(Names(dir.path() / "elsewhere").empty());
}

TEST(WriteFileAtomically, TheLastWriteTimeFollowsTheOption) {
    test::TempDir dir;
    const stdfs::path path = dir.path() / "dated";
    AtomicWriteOptions options;
    options.modified = std::timespec{1'000'000'000, 0};
    ASSERT_TRUE(WriteFileAtomically(path.string(), "x", options));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1'000'000'000);

    ASSERT_TRUE(WriteFileAtomically(path.string(), "y"));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_GT(info.st_mtim.tv_sec, 1'000'000'000);
}

TEST(WriteFileAtomically, ContentMadeInPiecesIsJoinedOrTheOldFileStays) {
    test::TempDir dir;
    const stdfs::path path = dir.write("pieces", "old");
    const auto threePieces = [](const AtomicWriteSink& write) {
        return write("one,") && write("") && write("two,") && write("three");
    };
    ASSERT_TRUE(WriteFileAtomically(path.string(), threePieces));
    EXPECT_EQ(dir.read("pieces"), "one,two,three");

    // The content gives out half way: nothing changes and nothing is left beside.
    const auto brokenOff = [](const AtomicWriteSink& write) {
        return write("half") && false;
    };
    AtomicWriteError error;
    EXPECT_FALSE(WriteFileAtomically(path.string(), brokenOff, {}, &error));
    EXPECT_EQ(error.step, Step::kWrite);
    EXPECT_EQ(error.code, ECANCELED);
    EXPECT_EQ(dir.read("pieces"), "one,two,three");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pieces"});
}

} // namespace
} // namespace kestrix::fs
