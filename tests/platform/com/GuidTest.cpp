#include "platform/com/Guid.h"

#include "platform/com/IUnknown.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

TEST(Guid, ParsesFieldsAndFormatsBackInUpperCase) {
    const auto guid = ParseGUID("{0feed10f-df01-4485-b1ad-219d8ac0b103}");
    ASSERT_TRUE(guid.has_value());
    EXPECT_EQ(guid->Data1, 0x0FEED10Fu);
    EXPECT_EQ(guid->Data2, 0xDF01u);
    EXPECT_EQ(guid->Data3, 0x4485u);
    const std::uint8_t tail[8] = {0xB1, 0xAD, 0x21, 0x9D, 0x8A, 0xC0, 0xB1, 0x03};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(guid->Data4[i], tail[i]) << i;
    }
    EXPECT_EQ(GuidToString(*guid), "{0FEED10F-DF01-4485-B1AD-219D8AC0B103}");
}

TEST(Guid, RoundTripsThroughText) {
    for (const char* text :
         {"{00000000-0000-0000-0000-000000000000}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
          "{A25EE14D-5574-4893-9B70-29BF9743C225}"}) {
        const auto guid = ParseGUID(text);
        ASSERT_TRUE(guid.has_value()) << text;
        EXPECT_EQ(GuidToString(*guid), text);
    }
}

TEST(Guid, RejectsMalformedText) {
    for (const char* text :
         {"", "{}", "0FEED10F-DF01-4485-B1AD-219D8AC0B103", "{0FEED10F-DF01-4485-B1AD-219D8AC0B103",
          "{0FEED10F-DF01-4485-B1AD-219D8AC0B10}", "{0FEED10F-DF01-4485-B1AD-219D8AC0B1033}",
          "{0FEED10FDDF01-4485-B1AD-219D8AC0B103}", "{0FEED10G-DF01-4485-B1AD-219D8AC0B103}",
          "{0FEED10F-DF01-4485-B1AD-219D8AC0B1 3}", "(0FEED10F-DF01-4485-B1AD-219D8AC0B103)"}) {
        EXPECT_FALSE(ParseGUID(text).has_value()) << text;
    }
}

TEST(Guid, LiteralsCompareByValue) {
    constexpr GUID a = GuidLiteral("{CA82C797-2AB9-410C-B824-64F092B6A4EA}");
    constexpr GUID b = GuidLiteral("{ca82c797-2ab9-410c-b824-64f092b6a4ea}");
    static_assert(a == b);
    EXPECT_NE(a, GUID_NULL);
    EXPECT_NE(a, IID_IUnknown);
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}

} // namespace
} // namespace kestrix
