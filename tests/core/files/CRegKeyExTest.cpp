#include "core/files/CRegKeyEx.h"

#include "core/files/CRegEnumKey.h"
#include "platform/win/registry/RegistryStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

constexpr const char* kPageSetup = "Software\\Microsoft\\Internet Explorer\\PageSetup";

class CRegKeyExTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReloadRegistryStore();
        ASSERT_EQ(m_key.Create(HKEY_CURRENT_USER, kPageSetup), ERROR_SUCCESS);
    }
    void TearDown() override {
        m_key.Close();
        ReloadRegistryStore();
    }

    test::TempDir m_home;
    test::ScopedConfigHome m_scope{m_home.path()};
    CRegKeyEx m_key;
};

TEST_F(CRegKeyExTest, TextValuesReadUpTo1300Bytes) {
    struct Case {
        std::size_t length; // characters; the stored data adds its terminating zero
        bool readable;
    };
    const Case cases[] = {{0, true}, {1, true}, {1299, true}, {1300, false}, {5000, false}};
    for (const Case& c : cases) {
        std::string text(c.length, 'f');
        ASSERT_EQ(m_key.SetStringValue("footer", text), ERROR_SUCCESS);
        EXPECT_EQ(m_key.QueryStringValue("footer"), c.readable ? text : std::string())
            << c.length << " characters";
    }
    EXPECT_EQ(m_key.QueryStringValue("missing"), "");
}

TEST_F(CRegKeyExTest, TextIsReadWhateverTheStoredType) {
    ASSERT_EQ(m_key.SetDWORDValue("number", 0x00434241), ERROR_SUCCESS);
    EXPECT_EQ(m_key.QueryStringValue("number"), "ABC");
    ASSERT_EQ(m_key.SetStringValue("footer", std::string("&b&d")), ERROR_SUCCESS);
    EXPECT_EQ(m_key.QueryStringValue("FOOTER"), "&b&d");
}

TEST_F(CRegKeyExTest, AValueExistsOnlyWithData) {
    ASSERT_EQ(m_key.SetValue("no data", REG_SZ, nullptr, 0), ERROR_SUCCESS);
    ASSERT_EQ(m_key.SetStringValue("empty text", std::string()), ERROR_SUCCESS);
    ASSERT_EQ(m_key.SetStringValue("footer", std::string("&w&bPage &p of &P")), ERROR_SUCCESS);
    ASSERT_EQ(m_key.SetDWORDValue("number", 0), ERROR_SUCCESS);
    struct Case {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {"no data", false}, {"empty text", true}, // its terminating zero is data
        {"footer", true},   {"FOOTER", true},     {"number", true}, {"footerold", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_key.ValueExists(c.name), c.exists) << c.name;
    }
    EXPECT_EQ(m_key.QueryStringValue("no data"), "");

    CRegKeyEx closed;
    EXPECT_FALSE(closed.ValueExists("footer"));
    EXPECT_EQ(closed.QueryStringValue("footer"), "");
}

TEST_F(CRegKeyExTest, EnumeratedSubkeysAreSortedAndAClosedKeyHasNone) {
    CRegKey plugIns;
    ASSERT_EQ(plugIns.Create(HKEY_CURRENT_USER, "SOFTWARE\\Tarvelle Ltd.\\Kestrix\\PlugIns\\"),
              ERROR_SUCCESS);
    for (const char* clsid :
         {"{FB2AFDCF-15DA-49CF-86E9-1837804D4C00}", "{0a000000-0000-0000-0000-000000000000}",
          "{B0000000-0000-0000-0000-000000000000}"}) {
        CRegKey sub;
        ASSERT_EQ(sub.Create(plugIns, clsid), ERROR_SUCCESS);
        ASSERT_EQ(sub.SetStringValue("IID", "{F44A829D-7F80-45BC-B9CE-D6733B4562BB}"),
                  ERROR_SUCCESS);
    }
    CRegEnumKey names(plugIns);
    const std::vector<std::string> expected{"{0a000000-0000-0000-0000-000000000000}",
                                            "{B0000000-0000-0000-0000-000000000000}",
                                            "{FB2AFDCF-15DA-49CF-86E9-1837804D4C00}"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[2], expected[2]);

    CRegKey closed;
    EXPECT_EQ(CRegEnumKey(closed).GetSize(), 0);
    CRegKey readOnly;
    ASSERT_EQ(
        readOnly.Open(HKEY_CURRENT_USER, "software\\tarvelle ltd.\\kestrix\\plugins", KEY_READ),
        ERROR_SUCCESS);
    EXPECT_EQ(CRegEnumKey(readOnly).GetSize(), 3);
}

} // namespace
} // namespace kestrix
