#include "app/dialogs/CFileDialogEx.h"
#include "app/dialogs/CStaticDirPath.h"
#include "app/dialogs/StringTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>

namespace kestrix {
namespace {

struct ShortCase {
    const char* text;
    const char* expected;
};

void PrintTo(const ShortCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ShortFormTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortFormTest, NeverLongerThanTheText) {
    const std::string shortForm = CStaticDirPath::ShortForm(GetParam().text);
    EXPECT_EQ(shortForm, GetParam().expected);
    EXPECT_LE(shortForm.size(), std::string(GetParam().text).size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortFormTest,
    ::testing::Values(ShortCase{"C:\\Program Files\\Tools\\Results", "C:\\...\\Results"},
                      ShortCase{"\\C:\\Program Files\\Tools\\Results\\", "C:\\...\\Results"},
                      ShortCase{"http://www.example.com/jobs/search/results.html",
                                "http://www.example.com/.../results.html"},
                      // No "/" after the host: the last "/" is the one of "://".
                      ShortCase{"http://www.example.com", ".../www.example.com"},
                      ShortCase{"/home/user/Kestrix/Results/", "home/use.../Results"},
                      // Shortening would lengthen these: shown as they are.
                      ShortCase{"Results", "Results"}, ShortCase{"short/ab", "short/ab"},
                      ShortCase{"C:\\x", "C:\\x"}, ShortCase{"http://a/b", "http://a/b"},
                      ShortCase{"//", "//"}, ShortCase{"", ""}));

TEST(StaticDirPathTest, OpensOnlyWebAddressesAndExistingFolders) {
    const test::TempDir folder;
    const std::string file = folder.write("file.txt", "x").string();
    struct Case {
        std::string path;
        bool mayOpen;
    };
    const Case cases[] = {
        {"http://example.com/a", true},
        {"HTTPS://example.com/", true},
        {folder.path().string(), true},
        {folder.path().string() + "/missing", false},
        {file, false},
        {"relative/folder", false},
        {"ftp://example.com/", false},
        {"file:///tmp", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.c", false},
        {" http://example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStaticDirPath::MayOpen(c.path), c.mayOpen) << c.path;
    }
}

TEST(FileDialogTest, FilterLosesItsClosingBars) {
    struct Case {
        const char* filter;
        const char* expected;
    };
    const Case cases[] = {
        {"Kestrix Files (*.kxd)|*.kxd|All Files (*.*)|*.*||",
         "Kestrix Files (*.kxd)|*.kxd|All Files (*.*)|*.*"},
        {"HTML (*.html;*.htm)|*.html;*.htm||", "HTML (*.html;*.htm)|*.html;*.htm"},
        {"Text|*.txt", "Text|*.txt"},
        {"", ""},
        {"||", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFileDialogEx::ToWxFilter(c.filter), c.expected) << c.filter;
    }
}

TEST(FileDialogTest, SaveGetsTheDefaultExtensionOnlyWithoutOne) {
    EXPECT_EQ(CFileDialogEx::WithDefaultExt("/tmp/results", "kxd"), "/tmp/results.kxd");
    EXPECT_EQ(CFileDialogEx::WithDefaultExt("/tmp/results", ".kxd"), "/tmp/results.kxd");
    EXPECT_EQ(CFileDialogEx::WithDefaultExt("/tmp/results.html", "kxd"), "/tmp/results.html");
    EXPECT_EQ(CFileDialogEx::WithDefaultExt("/tmp/results", ""), "/tmp/results");
}

// The documents' dialogs pass "hide read-only" and "ask before replacing" both
// ways; wx refuses (with an assertion box) a style that mixes the open and save
// flags.
TEST(FileDialogTest, StyleKeepsOnlyTheFlagsOfItsDirection) {
    constexpr unsigned long kHideReadOnly = 0x00000004;
    struct Case {
        bool open;
        unsigned long flags;
        long expected;
    };
    const Case cases[] = {
        {true, kHideReadOnly | CFileDialogEx::kOverwritePrompt, wxFD_OPEN},
        {false, kHideReadOnly | CFileDialogEx::kOverwritePrompt, wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
        {true, CFileDialogEx::kFileMustExist | CFileDialogEx::kAllowMultiSelect,
         wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE},
        {false, CFileDialogEx::kFileMustExist | CFileDialogEx::kAllowMultiSelect, wxFD_SAVE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFileDialogEx::ToWxStyle(c.open, c.flags), c.expected)
            << (c.open ? "open " : "save ") << c.flags;
    }
}

TEST(StringTableTest, TipsAreLookedUpByControlId) {
    EXPECT_EQ(FindString(1065), "Search timeout in minutes (10-120)");
    EXPECT_EQ(FindString(32775), "Start search\nStart search");
    EXPECT_FALSE(FindString(1066).has_value());
    EXPECT_FALSE(FindString(-1).has_value());
    EXPECT_FALSE(FindString(0).has_value());
}

} // namespace
} // namespace kestrix
