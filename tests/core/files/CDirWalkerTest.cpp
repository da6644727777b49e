#include "core/files/CDirWalker.h"

#include "core/files/CFileFinder.h"
#include "core/files/FileMask.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

// Writes down every event as "D <path>" or "F <path>", the path relative to `root`,
// and lets a test act on folders and files as they come.
class Recorder : public CDirWalkerEvents {
public:
    explicit Recorder(std::string root)
        : m_root(std::move(root)) {}

    void OnDirectory(CDirWalker* source, const std::string& fullPath, const std::string& name,
                     bool& recurse) override {
        Check(fullPath, name);
        events.push_back("D " + Relative(fullPath));
        if (onDirectory) {
            onDirectory(source, fullPath, name, recurse);
        }
    }
    void OnFile(CDirWalker* source, const std::string& fullPath, const std::string& name) override {
        Check(fullPath, name);
        events.push_back("F " + Relative(fullPath));
        if (onFile) {
            onFile(source, name);
        }
    }

    std::vector<std::string> events;
    std::function<void(CDirWalker*, const std::string&, const std::string&, bool&)> onDirectory;
    std::function<void(CDirWalker*, const std::string&)> onFile;

private:
    std::string Relative(const std::string& fullPath) const {
        return fullPath.rfind(m_root, 0) == 0 ? fullPath.substr(m_root.size()) : "?" + fullPath;
    }
    static void Check(const std::string& fullPath, const std::string& name) {
        EXPECT_EQ(fs::path(fullPath).filename().string(), name);
    }
    std::string m_root;
};

class CDirWalkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_temp.write("Sites/b.XML", "x");
        m_temp.write("Sites/a.xml", "x");
        m_temp.write("Sites/c.xml.bak", "x");
        m_temp.write("Sites/xml", "x");
        m_temp.write("Sites/searchconfig.xml", "x");
        m_temp.write("Sites/Jobs/d.xml", "x");
        m_temp.write("Sites/Jobs/Deeper/e.xml", "x");
        m_temp.write("Sites/SearchWork/config000.xml", "x");
        m_temp.write("Sites/notes.txt", "x");
    }

    std::vector<std::string> WalkSites(const std::string& mask, Recorder* recorder = nullptr) {
        Recorder local(Root());
        Recorder& used = recorder != nullptr ? *recorder : local;
        CDirWalker walker;
        walker.Register(&used);
        walker.Walk(Sites(), mask);
        walker.Unregister(&used);
        return used.events;
    }

    std::string Sites() const { return (m_temp.path() / "Sites").string(); }
    std::string Root() const { return Sites() + "/"; }

    test::TempDir m_temp;
};

TEST_F(CDirWalkerTest, WalksDepthFirstInNameOrderWithoutRegardToCase) {
    const std::vector<std::string> expected{
        "F a.xml",
        "F b.XML",
        "F c.xml.bak",
        "D Jobs",
        "F Jobs/d.xml",
        "D Jobs/Deeper",
        "F Jobs/Deeper/e.xml",
        "F notes.txt",
        "F searchconfig.xml",
        "D SearchWork",
        "F SearchWork/config000.xml",
        "F xml",
    };
    EXPECT_EQ(WalkSites(""), expected);
    EXPECT_EQ(WalkSites("*"), expected);
    EXPECT_EQ(WalkSites("*.*"), expected);
}

TEST_F(CDirWalkerTest, ATrailingSlashChangesNothing) {
    Recorder plain(Root());
    Recorder slashed(Root());
    CDirWalker walker;
    walker.Register(&plain);
    walker.Walk(Sites(), "xml");
    walker.Unregister(&plain);
    walker.Register(&slashed);
    walker.Walk(Sites() + "/", "xml");
    EXPECT_FALSE(plain.events.empty());
    EXPECT_EQ(plain.events, slashed.events);
}

TEST_F(CDirWalkerTest, MasksPickFilesButEveryFolderIsReported) {
    EXPECT_EQ(WalkSites("xml"), (std::vector<std::string>{
                                    "F a.xml", "F b.XML", "D Jobs", "F Jobs/d.xml", "D Jobs/Deeper",
                                    "F Jobs/Deeper/e.xml", "F searchconfig.xml", "D SearchWork",
                                    "F SearchWork/config000.xml"}));
    EXPECT_EQ(WalkSites("SearchConfig.XML"),
              (std::vector<std::string>{"D Jobs", "D Jobs/Deeper", "F searchconfig.xml",
                                        "D SearchWork"}));
    EXPECT_EQ(WalkSites("txt"),
              (std::vector<std::string>{"D Jobs", "D Jobs/Deeper", "F notes.txt", "D SearchWork"}));
}

TEST_F(CDirWalkerTest, AFolderWhoseRecurseFlagIsClearedIsNotEntered) {
    Recorder recorder(Root());
    recorder.onDirectory = [](CDirWalker*, const std::string&, const std::string& name,
                              bool& recurse) {
        if (SameFileName(name, "searchwork") || name == "Deeper") {
            recurse = false;
        }
    };
    EXPECT_EQ(WalkSites("xml", &recorder),
              (std::vector<std::string>{"F a.xml", "F b.XML", "D Jobs", "F Jobs/d.xml",
                                        "D Jobs/Deeper", "F searchconfig.xml", "D SearchWork"}));
}

TEST_F(CDirWalkerTest, TheStopFlagEndsTheWalkAtEveryDepth) {
    Recorder stopper(Root());
    stopper.onFile = [](CDirWalker* walker, const std::string& name) {
        if (name == "e.xml") {
            walker->SetStop(true);
        }
    };
    Recorder later(Root());
    CDirWalker walker;
    walker.Register(&stopper);
    walker.Register(&later);
    walker.Walk(Sites(), "xml");
    const std::vector<std::string> expected{"F a.xml",      "F b.XML",       "D Jobs",
                                            "F Jobs/d.xml", "D Jobs/Deeper", "F Jobs/Deeper/e.xml"};
    EXPECT_EQ(stopper.events, expected);
    EXPECT_EQ(later.events, expected) << "the event that stops still reaches every listener";
    EXPECT_TRUE(walker.IsStopped());
}

TEST_F(CDirWalkerTest, AListenerMayDeleteAFolderItIsToldOf) {
    Recorder recorder(Root());
    recorder.onDirectory = [](CDirWalker*, const std::string& path, const std::string& name,
                              bool&) {
        if (name == "Jobs") {
            fs::remove_all(path);
        }
    };
    EXPECT_EQ(WalkSites("xml", &recorder),
              (std::vector<std::string>{"F a.xml", "F b.XML", "D Jobs", "F searchconfig.xml",
                                        "D SearchWork", "F SearchWork/config000.xml"}));
}

TEST_F(CDirWalkerTest, AThrowingListenerDoesNotStopTheOthers) {
    Recorder thrower(Root());
    thrower.onFile = [](CDirWalker*, const std::string&) {
        throw std::runtime_error("boom");
    };
    Recorder other(Root());
    CDirWalker walker;
    walker.Register(&thrower);
    walker.Register(&other);
    walker.Walk(Sites(), "txt");
    EXPECT_EQ(other.events,
              (std::vector<std::string>{"D Jobs", "D Jobs/Deeper", "F notes.txt", "D SearchWork"}));
}

TEST_F(CDirWalkerTest, LinksAreReportedAsFilesAndNeverEntered) {
    test::TempDir outside;
    outside.write("foreign.xml", "x");
    fs::path sites = m_temp.path() / "Sites";
    fs::create_directory_symlink(sites, sites / "Jobs/loop");
    fs::create_directory_symlink(outside.path(), sites / "outside.xml");
    fs::create_symlink(sites / "a.xml", sites / "Jobs/alias.xml");
    EXPECT_EQ(WalkSites("xml"),
              (std::vector<std::string>{"F a.xml", "F b.XML", "D Jobs", "F Jobs/alias.xml",
                                        "F Jobs/d.xml", "D Jobs/Deeper", "F Jobs/Deeper/e.xml",
                                        "F outside.xml", "F searchconfig.xml", "D SearchWork",
                                        "F SearchWork/config000.xml"}));
    std::vector<std::string> all = WalkSites("");
    EXPECT_NE(std::find(all.begin(), all.end(), "F Jobs/loop"), all.end());
}

TEST_F(CDirWalkerTest, NothingToWalkGivesNoEvents) {
    Recorder recorder(Root());
    CDirWalker walker;
    walker.Register(&recorder);
    walker.Walk((m_temp.path() / "missing").string(), "");
    walker.Walk("", "");
    walker.Walk((m_temp.path() / "Sites/a.xml").string(), "");
    EXPECT_TRUE(recorder.events.empty());
}

TEST(CFileFinderTest, TheFirstFileMetInTheWalkWins) {
    test::TempDir temp;
    temp.write("Sites/Jobs/searchconfig.xml", "deep");
    temp.write("Sites/searchconfig.xml", "shallow");
    temp.write("Sites/Zed/SearchConfig.XML", "later");
    std::string sites = (temp.path() / "Sites").string();
    CFileFinder finder;
    std::string path;
    // "Jobs" sorts before "searchconfig.xml", so its copy is met first.
    EXPECT_EQ(finder.Find(sites, "SEARCHCONFIG.XML", path),
              static_cast<int>((sites + "/Jobs/searchconfig.xml").size()));
    EXPECT_EQ(path, sites + "/Jobs/searchconfig.xml");

    fs::remove_all(temp.path() / "Sites/Jobs");
    EXPECT_GT(finder.Find(sites + "/", "searchconfig.xml", path), 0);
    EXPECT_EQ(path, sites + "/searchconfig.xml");
}

TEST(CFileFinderTest, NothingFoundGivesZeroAndAnEmptyPath) {
    test::TempDir temp;
    temp.write("Sites/a.xml", "x");
    temp.write("Sites/LICENSE", "x");
    std::string sites = (temp.path() / "Sites").string();
    CFileFinder finder;
    std::string path = "stale";
    EXPECT_EQ(finder.Find(sites, "b.xml", path), 0);
    EXPECT_EQ(path, "");
    EXPECT_EQ(finder.Find("", "a.xml", path), 0);
    EXPECT_EQ(finder.Find(sites, "", path), 0);
    EXPECT_EQ(finder.Find(sites, "*", path), 0) << "a mask is not a name";
    EXPECT_EQ(finder.Find(sites, "xml", path), 0);
    EXPECT_EQ(finder.Find((temp.path() / "missing").string(), "a.xml", path), 0);
    EXPECT_GT(finder.Find(sites, "A.XML", path), 0);
    EXPECT_EQ(path, sites + "/a.xml");
}

} // namespace
} // namespace kestrix
