#include "core/files/FileMask.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(FileMaskTest, MasksTakeWholeNamesExtensionsOrEverything) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"a.xml", "xml", true},
        {"b.XML", "xml", true},
        {"b.xml", "XmL", true},
        {"c.xml.bak", "xml", false},
        {"xml", "xml", false}, // a name without a dot: only the catch-all masks
        {"README", "README", false},
        {"README", "", true},
        {"README", "*", true},
        {"README", "*.*", true},
        {"searchconfig.xml", "searchconfig.xml", true},
        {"SearchConfig.XML", "searchconfig.xml", true},
        {"other.xml", "searchconfig.xml", false},
        {"searchconfig.xml.old", "searchconfig.xml", false},
        {"plugin.dll", "dll", true},
        {"plugin.dll", "", true},
        {"plugin.dll", "*", true},
        {"plugin.dll", "*.*", true},
        {"plugin.dll", "*.dll", false}, // no patterns beyond the three catch-alls
        {"plugin.dll", "d?l", false},
        {"archive.tar.gz", "gz", true},
        {"archive.tar.gz", "tar.gz", false},
        {".hidden", "hidden", true},
        {"trailing.", "", true},
        {"trailing.", "trailing.", true},
        {"caf\xc3\xa9.xml", "CAF\xc3\xa9.XML", true},
        {"caf\xc3\xa9.xml", "CAF\xc3\x89.XML", false}, // only ASCII folds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches)
            << "name '" << c.name << "' mask '" << c.mask << "'";
    }
}

TEST(FileMaskTest, NamesOrderWithoutCaseAndTotally) {
    EXPECT_TRUE(FileNameLess("a.xml", "B.xml"));
    EXPECT_FALSE(FileNameLess("B.xml", "a.xml"));
    EXPECT_TRUE(FileNameLess("Sub", "sub")) << "case only breaks ties";
    EXPECT_FALSE(FileNameLess("sub", "Sub"));
    EXPECT_FALSE(FileNameLess("same", "same"));
    EXPECT_TRUE(FileNameLess("ab", "abc"));
}

} // namespace
} // namespace kestrix
