#include "platform/win/registry/RegistryFile.h"

#include "platform/win/registry/CRegKey.h"
#include "platform/win/registry/RegistryStore.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace kestrix::registry {
namespace {

namespace fs = std::filesystem;

std::string Text(std::string_view text) {
    std::string bytes(text);
    bytes.push_back('\0');
    return bytes;
}

const RegistryValue* ValueAt(const RegistryHives& hives, const char* key, const char* name) {
    const RegistryKeyNode* node = hives.currentUser.FindSubKey(key);
    return node == nullptr ? nullptr : node->FindValue(name);
}

TEST(RegistryFileTest, ACrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
    test::TempDir home;
    fs::path path = home.path() / "kestrix" / "registry.xml";

    RegistryHives before;
    before.currentUser.AddSubKey("Software").SetValue("State", REG_SZ, Text("old"));
    ASSERT_TRUE(RegistryFile::Save(path, before));
    std::string oldBytes = home.read("kestrix/registry.xml");

    RegistryHives after = before;
    after.currentUser.FindSubKey("software")->SetValue("State", REG_SZ, Text("new"));
    after.currentUser.AddSubKey("More").SetValue("x", REG_DWORD, std::string(4, '\1'));
    EXPECT_EXIT(RegistryFile::Save(path, after, [] { ::_exit(3); }), ::testing::ExitedWithCode(3),
                "");

    EXPECT_EQ(home.read("kestrix/registry.xml"), oldBytes);
    RegistryHives loaded;
    ASSERT_EQ(RegistryFile::Load(path, loaded), RegistryFile::LoadResult::Loaded);
    const RegistryValue* state = ValueAt(loaded, "Software", "State");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->bytes, Text("old"));
    EXPECT_EQ(loaded.currentUser.FindSubKey("More"), nullptr);

    // The store started afresh over that folder reads the old state too, and its
    // next save replaces the file despite the half-written leftover beside it.
    test::ScopedConfigHome scope(home.path());
    ReloadRegistryStore();
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "SOFTWARE"), ERROR_SUCCESS);
    char buffer[16];
    ULONG chars = sizeof(buffer);
    ASSERT_EQ(key.QueryStringValue("state", buffer, &chars), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "old");
    EXPECT_EQ(key.SetStringValue("State", "newer"), ERROR_SUCCESS);
    ReloadRegistryStore();
    ASSERT_EQ(RegistryFile::Load(path, loaded), RegistryFile::LoadResult::Loaded);
    EXPECT_EQ(ValueAt(loaded, "Software", "State")->bytes, Text("newer"));
}

TEST(RegistryFileTest, AnyTextAndNameRoundTrips) {
    test::TempDir home;
    fs::path path = home.path() / "registry.xml";
    const std::string texts[] = {
        "",
        "  leading and trailing  ",
        "line\r\nbreaks\tand tabs\n",
        "<&>\"' markup",
        "control \x01\x1f bytes",
        "not UTF-8 \xff\xfe\xe9",
        "UTF-8 \xc3\xa9\xe2\x82\xac",
        "{FB2AFDCF-15DA-49CF-86E9-1837804D4C00}",
    };
    RegistryHives hives;
    RegistryKeyNode& key = hives.currentUser.AddSubKey("Texts \xff");
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        key.SetValue(texts[i] + "#" + std::to_string(i), REG_SZ, Text(texts[i]));
    }
    key.SetValue("no data", REG_SZ, "");
    key.SetValue("number", REG_DWORD, std::string("\xff\xff\xff\xff", 4));
    hives.classesRoot.AddSubKey(".html").SetValue("", REG_SZ, Text("htmlfile"));
    ASSERT_TRUE(RegistryFile::Save(path, hives));

    RegistryHives loaded;
    ASSERT_EQ(RegistryFile::Load(path, loaded), RegistryFile::LoadResult::Loaded);
    const RegistryKeyNode* back = loaded.currentUser.FindSubKey("TEXTS \xff");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), "Texts \xff");
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        std::string name = texts[i] + "#" + std::to_string(i);
        const RegistryValue* value = back->FindValue(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(value->name, name);
        EXPECT_EQ(value->type, REG_SZ);
        EXPECT_EQ(value->bytes, Text(texts[i])) << name;
    }
    ASSERT_NE(back->FindValue("no data"), nullptr);
    EXPECT_TRUE(back->FindValue("no data")->bytes.empty());
    ASSERT_NE(back->FindValue("number"), nullptr);
    EXPECT_EQ(back->FindValue("number")->type, REG_DWORD);
    EXPECT_EQ(back->FindValue("number")->bytes, std::string("\xff\xff\xff\xff", 4));
    ASSERT_NE(loaded.classesRoot.FindSubKey(".HTML"), nullptr);
    EXPECT_EQ(loaded.classesRoot.FindSubKey(".html")->FindValue("")->bytes, Text("htmlfile"));

    std::string file = home.read("registry.xml");
    EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

TEST(RegistryFileTest, WhatIsNotAStoreFileIsToldApart) {
    test::TempDir home;
    struct Case {
        const char* content;
        RegistryFile::LoadResult expected;
    };
    const Case cases[] = {
        {"", RegistryFile::LoadResult::Corrupt},
        {"<registry><hive", RegistryFile::LoadResult::Corrupt},
        {"<?xml version=\"1.0\"?><other/>", RegistryFile::LoadResult::Corrupt},
        {"<registry><hive name=\"HKEY_CURRENT_USER\"><key/></hive></registry>",
         RegistryFile::LoadResult::Corrupt},
        {"<registry><hive name=\"HKEY_CURRENT_USER\"><value name=\"n\" type=\"REG_DWORD\" "
         "data=\"12x\"/></hive></registry>",
         RegistryFile::LoadResult::Corrupt},
        // Entities are refused before they expand, wherever they would be used.
        {"<!DOCTYPE registry [<!ENTITY a 'aaaaaaaa'><!ENTITY b '&a;&a;&a;&a;'>]>"
         "<registry><hive name=\"HKEY_CURRENT_USER\"><value name=\"n\" type=\"REG_SZ\" "
         "data=\"&b;\"/></hive></registry>",
         RegistryFile::LoadResult::Corrupt},
        {"<registry/>", RegistryFile::LoadResult::Loaded},
        {"<!DOCTYPE registry><registry/>", RegistryFile::LoadResult::Loaded},
    };
    for (const Case& c : cases) {
        fs::path path = home.write("registry.xml", c.content);
        RegistryHives hives;
        EXPECT_EQ(RegistryFile::Load(path, hives), c.expected) << c.content;
    }
    RegistryHives hives;
    EXPECT_EQ(RegistryFile::Load(home.path() / "absent.xml", hives),
              RegistryFile::LoadResult::Missing);
}

} // namespace
} // namespace kestrix::registry
