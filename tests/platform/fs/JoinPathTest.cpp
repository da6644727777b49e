#include "platform/fs/JoinPath.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix::fs {
namespace {

TEST(JoinPath, PutsExactlyOneSlashBetweenFolderAndName) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    for (const Case& c : {
             Case{"/root/Config/Sites/", "SearchWork", "/root/Config/Sites/SearchWork"},
             Case{"/root/Config/Sites", "SearchWork", "/root/Config/Sites/SearchWork"},
             Case{"/root/Config/Sites//", "SearchWork", "/root/Config/Sites/SearchWork"},
             Case{"/root/Config/Sites/", "/SearchWork", "/root/Config/Sites/SearchWork"},
             Case{"/root/Web/", "templates/results.xsl", "/root/Web/templates/results.xsl"},
             Case{"/", "tmp", "/tmp"},
             Case{"relative", "name", "relative/name"},
             Case{"", "name", "name"},
             Case{"/root/", "", "/root/"},
         }) {
        EXPECT_EQ(JoinPath(c.folder, c.name), c.path) << c.folder << " + " << c.name;
    }
}

} // namespace
} // namespace kestrix::fs
