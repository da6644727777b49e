#include "core/config/CProfile.h"

#include "core/config/ProfileValues.h"
#include "platform/win/registry/CRegKey.h"
#include "tests/core/config/ConfigTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

using CProfileTest = test::RegistryFixture;

TEST_F(CProfileTest, SectionsLiveBelowTheProgramsKey) {
    ASSERT_TRUE(CProfile::WriteProfileInt(profile::kSectionStartup, profile::kCount, 1));
    ASSERT_TRUE(
        CProfile::WriteProfileString(profile::kSectionConfig, profile::kRootPath, "/opt/Kestrix/"));

    CRegKey startup;
    ASSERT_EQ(startup.Open(HKEY_CURRENT_USER,
                           "Software\\Morvane Org. L.L.C.\\Kestrix\\Kestrix\\Statrup", KEY_READ),
              ERROR_SUCCESS);
    DWORD count = 0;
    ASSERT_EQ(startup.QueryDWORDValue("Count", count), ERROR_SUCCESS);
    EXPECT_EQ(count, 1u);

    CRegKey config;
    ASSERT_EQ(config.Open(HKEY_CURRENT_USER,
                          "Software\\Morvane Org. L.L.C.\\Kestrix\\Kestrix\\Config", KEY_READ),
              ERROR_SUCCESS);
    char text[64];
    ULONG chars = sizeof text;
    ASSERT_EQ(config.QueryStringValue("RootPath", text, &chars), ERROR_SUCCESS);
    EXPECT_STREQ(text, "/opt/Kestrix/");
}

TEST_F(CProfileTest, ValuesRoundTripAndAbsentOrMistypedOnesGiveTheDefault) {
    ASSERT_TRUE(CProfile::WriteProfileInt("Config", "number", -5));
    EXPECT_EQ(CProfile::GetProfileInt("Config", "number", 7), -5);
    EXPECT_EQ(CProfile::GetProfileInt("config", "NUMBER", 7), -5) << "names ignore case";
    EXPECT_EQ(CProfile::GetProfileInt("Config", "absent", 7), 7);
    EXPECT_EQ(CProfile::GetProfileInt("NoSection", "number", 7), 7);

    const std::string longText(5000, 'x'); // longer than any fixed buffer
    ASSERT_TRUE(CProfile::WriteProfileString("Config", "text", longText));
    EXPECT_EQ(CProfile::GetProfileString("Config", "text", "d"), longText);
    ASSERT_TRUE(CProfile::WriteProfileString("Config", "empty", ""));
    EXPECT_EQ(CProfile::GetProfileString("Config", "empty", "d"), "");
    EXPECT_EQ(CProfile::GetProfileString("Config", "absent", "d"), "d");

    EXPECT_EQ(CProfile::GetProfileInt("Config", "text", 7), 7);
    EXPECT_EQ(CProfile::GetProfileString("Config", "number", "d"), "d");

    EXPECT_FALSE(CProfile::WriteProfileInt("", "number", 1));
    EXPECT_FALSE(CProfile::WriteProfileString(nullptr, "text", "x"));
}

} // namespace
} // namespace kestrix
