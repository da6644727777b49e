#include "core/config/CSafeXmlFile.h"

#include "tests/support/ForkedProcesses.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStates = "<?xml version=\"1.0\"?>\n"
                                "<config>\n"
                                "  <!-- kept -->\n"
                                "  <states>\n"
                                "    <state name=\"All States\" abbrev=\"ALL\" selected=\"1\" "
                                "group=\"1\" create=\"0\" future=\"kept\"/>\n"
                                "    <state name=\"Alaska\" abbrev=\"AK\" selected=\"0\"/>\n"
                                "  </states>\n"
                                "</config>\n";

class CSafeXmlFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (m_tree.path() / name).string(); }

    test::TempDir m_tree;
};

TEST_F(CSafeXmlFileTest, AnUpdateChangesOnlyWhatItNames) {
    m_tree.write("config.xml", kStates);
    ASSERT_TRUE(CSafeXmlFile::Update(Path("config.xml"), [](xml::XmlDocument& document) {
        const xml::XmlNode all = document.node().selectSingleNode("//state[@abbrev='ALL']").node();
        return all.setAttribute("selected", "0");
    }));

    xml::XmlDocument saved;
    ASSERT_TRUE(saved.loadFile(Path("config.xml")));
    const xml::XmlNode all = saved.node().selectSingleNode("//state[@abbrev='ALL']").node();
    EXPECT_EQ(all.attributes(), (xml::XmlAttributes{{"name", "All States"},
                                                    {"abbrev", "ALL"},
                                                    {"selected", "0"},
                                                    {"group", "1"},
                                                    {"create", "0"},
                                                    {"future", "kept"}}));
    EXPECT_EQ(saved.node().selectNodes("/config/states/state").nodes().size(), 2u);
    EXPECT_NE(m_tree.read("config.xml").find("<!-- kept -->"), std::string::npos);
}

// Finding nothing to write is no failure; a file that cannot be read is, with its reason.
TEST_F(CSafeXmlFileTest, AnUpdateIfChangedTellsUnchangedFromSavedAndFailed) {
    using Outcome = CSafeXmlFile::Outcome;
    m_tree.write("config.xml", kStates);
    const auto clearAll = [](xml::XmlDocument& document) {
        const xml::XmlNode all = document.node().selectSingleNode("//state[@abbrev='ALL']").node();
        return all.setAttribute("selected", "0");
    };
    std::string error = "untouched";
    EXPECT_EQ(CSafeXmlFile::UpdateIfChanged(
                  Path("config.xml"), [](xml::XmlDocument&) { return false; }, &error),
              Outcome::unchanged);
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(m_tree.read("config.xml"), kStates);

    EXPECT_EQ(CSafeXmlFile::UpdateIfChanged(Path("config.xml"), clearAll, &error), Outcome::saved);
    EXPECT_NE(m_tree.read("config.xml").find("abbrev=\"ALL\" selected=\"0\""), std::string::npos);

    EXPECT_EQ(CSafeXmlFile::UpdateIfChanged(Path("missing.xml"), clearAll, &error),
              Outcome::failed);
    EXPECT_NE(error.find("missing.xml"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("missing.xml")));
}

TEST_F(CSafeXmlFileTest, AFileThatDoesNotLoadIsNeitherChangedNorWritten) {
    struct Case {
        const char* what;
        const char* content; // none: the file is missing
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"not well-formed", "<config><states><state name=\"cut off"},
        {"empty", ""},
        {"declaring entities",
         "<!DOCTYPE config [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;&a;&a;'>]><config a=\"&b;\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("broken.xml");
        fs::remove(path);
        if (c.content != nullptr) {
            m_tree.write("broken.xml", c.content);
        }
        bool called = false;
        std::string error;
        EXPECT_FALSE(CSafeXmlFile::Update(
            path,
            [&called](xml::XmlDocument& document) {
                called = true;
                document.node().appendElement("config");
                return true;
            },
            &error));
        EXPECT_FALSE(called);
        EXPECT_FALSE(error.empty());
        if (c.content == nullptr) {
            EXPECT_FALSE(fs::exists(path));
        } else {
            EXPECT_EQ(m_tree.read("broken.xml"), c.content);
        }
    }
}

TEST_F(CSafeXmlFileTest, AChangeThatDeclinesOrThrowsSavesNothing) {
    m_tree.write("config.xml", kStates);
    const auto clearAll = [](xml::XmlDocument& document) {
        document.node().selectSingleNode("//state").node().setAttribute("selected", "0");
    };
    EXPECT_FALSE(CSafeXmlFile::Update(Path("config.xml"), [&](xml::XmlDocument& document) {
        clearAll(document);
        return false;
    }));
    EXPECT_EQ(m_tree.read("config.xml"), kStates);

    EXPECT_THROW(CSafeXmlFile::Update(Path("config.xml"),
                                      [&](xml::XmlDocument& document) -> bool {
                                          clearAll(document);
                                          throw std::runtime_error("half-way");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(m_tree.read("config.xml"), kStates);

    // The lock went with the throw: another thread gets the file.
    auto other = std::async(std::launch::async, [this] {
        return CSafeXmlFile::Update(Path("config.xml"), [](xml::XmlDocument&) { return true; });
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

TEST_F(CSafeXmlFileTest, ADocumentThatFailedToLoadIsNeverSaved) {
    m_tree.write("config.xml", kStates);
    xml::XmlDocument failed;
    ASSERT_FALSE(failed.loadText("<config><unclosed>"));
    failed.node().appendElement("config"); // even with a root made afterwards
    std::string error;
    EXPECT_FALSE(CSafeXmlFile::Save(failed, Path("config.xml"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(m_tree.read("config.xml"), kStates);

    xml::XmlDocument built;
    built.node().appendElement("config").appendElement("categories");
    ASSERT_TRUE(CSafeXmlFile::Save(built, Path("new.xml")));
    xml::XmlDocument reread;
    ASSERT_TRUE(reread.loadFile(Path("new.xml")));
    EXPECT_TRUE(reread.node().selectSingleNode("/config/categories"));
}

TEST_F(CSafeXmlFileTest, SavingThroughALinkKeepsTheLink) {
    m_tree.write("real/config.xml", kStates);
    fs::create_symlink(m_tree.path() / "real/config.xml", m_tree.path() / "link.xml");
    ASSERT_TRUE(CSafeXmlFile::Update(Path("link.xml"), [](xml::XmlDocument& document) {
        return document.root().setAttribute("touched", "1");
    }));
    EXPECT_TRUE(fs::is_symlink(m_tree.path() / "link.xml"));
    EXPECT_NE(m_tree.read("real/config.xml").find("touched=\"1\""), std::string::npos);
}

TEST_F(CSafeXmlFileTest, UpdatesFromManyThreadsLoseNothing) {
    m_tree.write("data/list.xml", "<config><entries/></config>");
    fs::create_symlink(m_tree.path() / "data/list.xml", m_tree.path() / "alias.xml");
    // Every spelling of the one file shares its lock.
    const std::vector<std::string> spellings = {Path("data/list.xml"), Path("data/./list.xml"),
                                                Path("data/../data/list.xml"), Path("alias.xml")};
    constexpr int kThreads = 8;
    constexpr int kUpdates = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&spellings, t] {
            for (int i = 0; i < kUpdates; ++i) {
                const std::string& path =
                    spellings[static_cast<std::size_t>(t + i) % spellings.size()];
                CSafeXmlFile::Update(path, [t, i](xml::XmlDocument& document) {
                    const xml::XmlNode entries =
                        document.node().selectSingleNode("//entries").node();
                    const xml::XmlNode entry = entries.appendElement("entry");
                    entry.setAttribute("id", std::to_string(t) + "." + std::to_string(i));
                    return true;
                });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    xml::XmlDocument saved;
    ASSERT_TRUE(saved.loadFile(Path("data/list.xml")));
    EXPECT_EQ(saved.node().selectNodes("//entry").nodes().size(),
              static_cast<std::size_t>(kThreads * kUpdates));
}

TEST_F(CSafeXmlFileTest, UpdatesFromSeveralProcessesLoseNothing) {
    m_tree.write("list.xml", "<config><entries/></config>");
    constexpr int kProcesses = 2;
    constexpr int kUpdates = 200;
    const std::string path = Path("list.xml");
    ASSERT_TRUE(test::RunInProcesses(kProcesses, [&path](int process) {
        for (int i = 0; i < kUpdates; ++i) {
            const bool saved = CSafeXmlFile::Update(path, [process, i](xml::XmlDocument& document) {
                const xml::XmlNode entries = document.node().selectSingleNode("//entries").node();
                return entries.appendElement("entry").setAttribute(
                    "id", std::to_string(process) + "." + std::to_string(i));
            });
            if (!saved) {
                return false;
            }
        }
        return true;
    }));
    xml::XmlDocument saved;
    ASSERT_TRUE(saved.loadFile(path));
    EXPECT_EQ(saved.node().selectNodes("//entry").nodes().size(),
              static_cast<std::size_t>(kProcesses * kUpdates));
}

TEST_F(CSafeXmlFileTest, TheLockMayBeTakenAgainOnTheSameThread) {
    m_tree.write("config.xml", kStates);
    auto nested = std::async(std::launch::async, [this] {
        CSafeXmlFile::Lock lock(Path("config.xml"));
        return CSafeXmlFile::Update(Path("./config.xml"), [](xml::XmlDocument& document) {
            return document.root().setAttribute("inner", "1");
        });
    });
    ASSERT_EQ(nested.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(nested.get());
}

} // namespace
} // namespace kestrix
