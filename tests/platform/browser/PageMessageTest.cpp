#include "platform/browser/PageMessage.h"

#include <gtest/gtest.h>

namespace kestrix::browser {
namespace {

TEST(PageMessageTest, ReadsKindAndDecodedFields) {
    const auto message = PageMessage::parse(
        "kind=submit&method=POST&url=http%3A%2F%2Fh%2Fp%3Fa%3D1&body=q%3Da+b%26c");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->kind, "submit");
    EXPECT_EQ(message->field("method"), "POST");
    EXPECT_EQ(message->field("url"), "http://h/p?a=1");
    EXPECT_EQ(message->field("body"), "q=a b&c");
    EXPECT_EQ(message->field("missing"), "");
}

TEST(PageMessageTest, EmptyValuesAreKept) {
    const auto message = PageMessage::parse("kind=status&text=");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->field("text"), "");
    EXPECT_EQ(message->fields.count("text"), 1u);
}

class PageMessageRejectTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PageMessageRejectTest, DropsWholeMessage) {
    EXPECT_FALSE(PageMessage::parse(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Table, PageMessageRejectTest,
                         ::testing::Values("", "kind", "url=x", "kind=", "kind=a&kind=b",
                                           "kind=a&x=1&x=2", "kind=a&x", "kind=a&=1", "kind=a&x=%4",
                                           "kind=a&x=%zz", "kind=a&&x=1", "{\"kind\":\"submit\"}"));

TEST(PageMessageTest, SizeIsCapped) {
    const std::string head = "kind=submit&body=";
    const std::string fits = head + std::string(PageMessage::kMaxSize - head.size(), 'a');
    EXPECT_TRUE(PageMessage::parse(fits).has_value());
    EXPECT_FALSE(PageMessage::parse(fits + "a").has_value());
}

} // namespace
} // namespace kestrix::browser
