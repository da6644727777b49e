#include "core/config/CSearchHistory.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

std::string Strings(int count, const std::string& maxCount, int selected = -1) {
    std::string text = "<searchStrings" + maxCount + ">";
    for (int i = 0; i < count; ++i) {
        text += "<searchString value=\"s" + std::to_string(i) + "\" selected=\"" +
                (i == selected ? "1" : "0") + "\"/>";
    }
    return text + "</searchStrings>";
}

std::string Config(const std::string& inner) {
    return "<config><searchType><option name=\"And\" value=\"0\" selected=\"0\"/>"
           "<option name=\"Or\" value=\"1\" selected=\"1\"/></searchType>" +
           inner + "</config>";
}

// value:selected of every searchString of the file, in file order.
std::vector<std::string> FileStrings(const std::string& path) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadFile(path));
    std::vector<std::string> entries;
    for (const xml::XmlNode& entry :
         document.node().selectNodes("//searchStrings/searchString").nodes()) {
        entries.push_back(entry.attribute("value") + ":" + entry.attribute("selected"));
    }
    return entries;
}

std::vector<std::string> Names(int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i < to; ++i) {
        names.push_back("s" + std::to_string(i));
    }
    return names;
}

TEST(CSearchHistoryLoad, TheBoxShowsTheLastMaxCountAndAnOlderSelectedOne) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> strings;
        int selected;
    };
    std::vector<std::string> elevenAndOld = {"s2"};
    for (const std::string& name : Names(4, 15)) {
        elevenAndOld.push_back(name);
    }
    const Case cases[] = {
        {"maxCount 11", Strings(15, " maxCount=\"11\"", 2), elevenAndOld, 0},
        {"missing maxCount", Strings(15, ""), Names(5, 15), -1},
        {"maxCount 0", Strings(15, " maxCount=\"0\""), Names(5, 15), -1},
        {"non-numeric maxCount", Strings(15, " maxCount=\"eleven\""), Names(5, 15), -1},
        {"selected within the last", Strings(3, " maxCount=\"11\"", 1), Names(0, 3), 1},
        {"no searchStrings", "", {}, -1},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        CSearchHistory history(root.write("config.xml", Config(c.file)).string());
        ASSERT_TRUE(history.Load()) << c.name;
        EXPECT_EQ(history.GetStrings(), c.strings) << c.name;
        EXPECT_EQ(history.GetSelectedString(), c.selected) << c.name;
        EXPECT_EQ(history.GetText(), c.selected >= 0 ? c.strings[c.selected] : "") << c.name;
    }
}

TEST(CSearchHistoryLoad, TheTypeFallsBackToTheFirst) {
    struct Case {
        const char* options;
        int selected;
    };
    const Case cases[] = {
        {R"(<option name="And" value="0" selected="0"/><option name="Or" value="1" selected="1"/>)",
         1},
        {R"(<option name="And" value="0"/><option name="Or" value="1" selected="0"/>)", 0},
        {"", -1},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        const std::string text =
            std::string("<config><searchType>") + c.options + "</searchType></config>";
        CSearchHistory history(root.write("config.xml", text).string());
        ASSERT_TRUE(history.Load());
        EXPECT_EQ(history.GetSelectedType(), c.selected) << c.options;
    }
    test::TempDir root;
    CSearchHistory history(root.write("config.xml", Config("")).string());
    history.Load();
    EXPECT_EQ(history.GetTypes(), (std::vector<std::string>{"using And", "using Or"}));
}

TEST(CSearchHistoryLoad, AnUnreadableFileLeavesBothBoxesEmpty) {
    test::TempDir root;
    CSearchHistory history(root.write("config.xml", "<config><searchType>").string());
    EXPECT_FALSE(history.Load());
    EXPECT_TRUE(history.GetStrings().empty());
    EXPECT_TRUE(history.GetTypes().empty());
}

TEST(CSearchHistorySave, TheStringMovesToTheEndMarkedAndTheTypeFollows) {
    struct Case {
        const char* name;
        std::string text;
        int type;
        std::vector<std::string> expected;
    };
    const std::string quoted = R"(say "it's" <here> & there)";
    const Case cases[] = {
        {"known string", "nurse", 0, {"it's \"quoted\":0", "welder:0", "nurse:1"}},
        {"another spelling", "NURSE", 0, {"it's \"quoted\":0", "welder:0", "NURSE:1"}},
        {"quotes", "it's \"quoted\"", 0, {"nurse:0", "welder:0", "it's \"quoted\":1"}},
        {"new string with quotes",
         quoted,
         1,
         {"nurse:0", "it's \"quoted\":0", "welder:0", quoted + ":1"}},
        {"empty text", "", 1, {"nurse:0", "it's \"quoted\":0", "welder:1"}},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        const std::string path =
            root.write(
                    "config.xml",
                    Config(
                        R"(<searchStrings maxCount="11"><searchString value="nurse" selected="0"/>)"
                        R"(<searchString value="it's &quot;quoted&quot;" selected="0"/>)"
                        R"(<searchString value="welder" selected="1"/></searchStrings>)"))
                .string();
        ASSERT_TRUE(CSearchHistory::SaveSearch(path, c.text, c.type)) << c.name;
        EXPECT_EQ(FileStrings(path), c.expected) << c.name;
        CSearchHistory history(path);
        history.Load();
        EXPECT_EQ(history.GetSelectedType(), c.type) << c.name;
    }
}

TEST(CSearchHistorySave, TheBoxFindsAStringInAnyCaseSoOneSpellingIsKept) {
    test::TempDir root;
    const std::string path =
        root.write("config.xml",
                   Config(R"(<searchStrings><searchString value="nurse" selected="1"/>)"
                          R"(<searchString value="welder" selected="0"/></searchStrings>)"))
            .string();
    CSearchHistory history(path);
    history.Load();
    history.SetText("Nurse");
    EXPECT_FALSE(history.AddToHistory());
    history.SetText("Cook");
    EXPECT_TRUE(history.AddToHistory());
    EXPECT_EQ(history.GetStrings(), (std::vector<std::string>{"nurse", "welder", "Cook"}));
    EXPECT_EQ(history.GetSelectedString(), 2);
    history.SetText("Nurse");
    ASSERT_TRUE(history.SaveAll());
    // The box's entries kept, the one typed last moved to the end in its spelling.
    EXPECT_EQ(FileStrings(path), (std::vector<std::string>{"welder:0", "Cook:0", "Nurse:1"}));
}

TEST(CSearchHistorySave, WritersOnSeveralThreadsLoseNoString) {
    test::TempDir root;
    const std::string path = root.write("config.xml", Config("<searchStrings/>")).string();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&path, t] {
            for (int i = 0; i < 10; ++i) {
                CSearchHistory::SaveSearch(path, "t" + std::to_string(t) + "-" + std::to_string(i),
                                           t % 2);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    const std::vector<std::string> entries = FileStrings(path);
    EXPECT_EQ(entries.size(), 40u);
    int marked = 0;
    for (const std::string& entry : entries) {
        marked += entry.back() == '1';
    }
    EXPECT_EQ(marked, 1);
}

} // namespace
} // namespace kestrix
