#include "core/config/CConfigData.h"
#include "core/config/CProfile.h"
#include "platform/win/registry/CRegKey.h"
#include "tests/core/config/ConfigTestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace kestrix {
namespace {

constexpr const char* kConfig = "Config";

// The stored integer, or none when the value is absent.
std::optional<int> Stored(const char* name) {
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, CProfile::SectionKey(kConfig).c_str(), KEY_READ) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD value = 0;
    if (key.QueryDWORDValue(name, value) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void Remove(const char* name) {
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, CProfile::SectionKey(kConfig).c_str()), ERROR_SUCCESS);
    ASSERT_EQ(key.DeleteValue(name), ERROR_SUCCESS);
}

using SettingsTest = test::RegistryFixture;

TEST_F(SettingsTest, MissingValuesReadAsTheirDefaults) {
    CConfigData data;
    EXPECT_EQ(data.GetSearchTimeout(), 60);
    EXPECT_FALSE(data.GetSearchAutoStart());
    // Links open in the system's default browser unless the user chose otherwise.
    EXPECT_TRUE(data.GetBrowserInfo().UseDefaultBrowser());
    // Reading writes nothing.
    EXPECT_EQ(Stored("searchTimeout"), std::nullopt);
    EXPECT_EQ(Stored("searchAutoStart"), std::nullopt);
    EXPECT_EQ(Stored("useDefaultBrowser"), std::nullopt);
}

TEST_F(SettingsTest, OnlyTimeOutsFrom10To120AreTaken) {
    struct Case {
        int given;
        int inForce;
        std::optional<int> stored;
    };
    const Case cases[] = {
        {9, 60, std::nullopt}, {121, 60, std::nullopt},
        {0, 60, std::nullopt}, {-1, 60, std::nullopt},
        {10, 10, 10},          {120, 120, 120},
    };
    for (const Case& c : cases) {
        CRegKey key;
        if (key.Open(HKEY_CURRENT_USER, CProfile::SectionKey(kConfig).c_str()) == ERROR_SUCCESS) {
            key.DeleteValue("searchTimeout");
        }
        CConfigData data;
        EXPECT_EQ(data.SetSearchTimeout(c.given), c.inForce) << c.given;
        EXPECT_EQ(data.GetSearchTimeout(), c.inForce) << c.given;
        EXPECT_EQ(Stored("searchTimeout"), c.stored) << c.given;
    }

    // A refused value leaves the one in force.
    CConfigData data;
    EXPECT_EQ(data.SetSearchTimeout(45), 45);
    EXPECT_EQ(data.SetSearchTimeout(9), 45);
    EXPECT_EQ(data.SetSearchTimeout(121), 45);
    EXPECT_EQ(Stored("searchTimeout"), 45);
}

TEST_F(SettingsTest, AStoredTimeOutOutsideTheRangeGives60AndStays) {
    struct Case {
        int stored;
        int inForce;
    };
    const Case cases[] = {{0, 60},   {-5, 60}, {100000, 60}, {9, 60},
                          {121, 60}, {10, 10}, {120, 120},   {45, 45}};
    for (const Case& c : cases) {
        ASSERT_TRUE(CProfile::WriteProfileInt(kConfig, "searchTimeout", c.stored));
        CConfigData data;
        EXPECT_EQ(data.GetSearchTimeout(), c.inForce) << c.stored;
        EXPECT_EQ(Stored("searchTimeout"), c.stored) << "the stored value is left alone";
    }
}

TEST_F(SettingsTest, ATimeOutStoredAsTextIsNotANumber) {
    ASSERT_TRUE(CProfile::WriteProfileString(kConfig, "searchTimeout", "30"));
    CConfigData data;
    EXPECT_EQ(data.GetSearchTimeout(), 60);
}

TEST_F(SettingsTest, SettingsAreReadOnceAndCached) {
    ASSERT_TRUE(CProfile::WriteProfileInt(kConfig, "searchTimeout", 30));
    ASSERT_TRUE(CProfile::WriteProfileInt(kConfig, "searchAutoStart", 1));
    CConfigData data;
    EXPECT_EQ(data.GetSearchTimeout(), 30);
    EXPECT_TRUE(data.GetSearchAutoStart());

    ASSERT_TRUE(CProfile::WriteProfileInt(kConfig, "searchTimeout", 90));
    ASSERT_TRUE(CProfile::WriteProfileInt(kConfig, "searchAutoStart", 0));
    EXPECT_EQ(data.GetSearchTimeout(), 30);
    EXPECT_TRUE(data.GetSearchAutoStart());

    data.ForgetSettings();
    EXPECT_EQ(data.GetSearchTimeout(), 90);
    EXPECT_FALSE(data.GetSearchAutoStart());
}

TEST_F(SettingsTest, AutoStartIsWrittenOnlyWhenItChanges) {
    ASSERT_TRUE(CProfile::WriteProfileInt(kConfig, "searchAutoStart", 1));
    CConfigData data;
    ASSERT_TRUE(data.GetSearchAutoStart());

    // With the value removed behind the cache's back, setting the cached value must not
    // write it back.
    Remove("searchAutoStart");
    data.SetSearchAutoStart(true);
    EXPECT_EQ(Stored("searchAutoStart"), std::nullopt);

    data.SetSearchAutoStart(false);
    EXPECT_EQ(Stored("searchAutoStart"), 0);
    EXPECT_FALSE(data.GetSearchAutoStart());
    data.SetSearchAutoStart(true);
    EXPECT_EQ(Stored("searchAutoStart"), 1);

    // Unread, the stored value is what the setter compares with.
    CConfigData fresh;
    Remove("searchAutoStart");
    ASSERT_TRUE(CProfile::WriteProfileInt(kConfig, "searchAutoStart", 7));
    fresh.SetSearchAutoStart(true);
    EXPECT_EQ(Stored("searchAutoStart"), 7);
    EXPECT_TRUE(fresh.GetSearchAutoStart());
}

} // namespace
} // namespace kestrix
