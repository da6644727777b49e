#include "core/xml/CEnumNodeList.h"

#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

TEST(CEnumNodeList, WalksTheSelectionInDocumentOrderThenClearsTheVariable) {
    xml::XmlDocument doc;
    ASSERT_TRUE(doc.loadText("<r><s n='1'/><x/><s n='2'/><g><s n='3'/></g></r>"));
    CEnumNodeList list(doc.root(), "//s");
    xml::XmlNode node = doc.root();
    std::vector<std::string> seen;
    while (list.Next(node)) {
        seen.push_back(node.attribute("n"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(node);
    EXPECT_FALSE(list.Next(node));
}

TEST(CEnumNodeList, FailedAndEmptySelectionsEndAtOnce) {
    xml::XmlDocument doc;
    ASSERT_TRUE(doc.loadText("<r><s/></r>"));
    for (const char* xpath : {"//s[", "nothing", "count(//s)"}) {
        CEnumNodeList list(doc.root(), xpath);
        xml::XmlNode node = doc.root();
        EXPECT_FALSE(list.Next(node)) << xpath;
        EXPECT_FALSE(node) << xpath;
    }
    CEnumNodeList fromNull(xml::XmlNode(), "*");
    xml::XmlNode node;
    EXPECT_FALSE(fromNull.Next(node));
}

} // namespace
} // namespace kestrix
