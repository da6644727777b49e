#include "platform/win/registry/CRegKey.h"

#include "platform/win/registry/RegistryStore.h"
#include "tests/support/ForkedProcesses.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigKey = "Software\\Morvane Org. L.L.C.\\Kestrix\\Kestrix\\Config";

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ReloadRegistryStore(); }
    void TearDown() override { ReloadRegistryStore(); }

    fs::path StoreFile() const { return m_home.path() / "kestrix" / "registry.xml"; }

    static std::string ReadText(CRegKey& key, const char* name) {
        char buffer[256] = {};
        ULONG chars = sizeof(buffer);
        if (key.QueryStringValue(name, buffer, &chars) != ERROR_SUCCESS) {
            return "<unreadable>";
        }
        return buffer;
    }

    static std::vector<std::string> SubKeys(CRegKey& key) {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[kMaxRegistryKeyName + 1];
            DWORD chars = sizeof(name);
            if (key.EnumKey(i, name, &chars) != ERROR_SUCCESS) {
                break;
            }
            names.emplace_back(name, chars);
        }
        return names;
    }

    test::TempDir m_home;
    test::ScopedConfigHome m_scope{m_home.path()};
};

TEST_F(RegistryStoreTest, ValuesSurviveARestartInTheUsersConfigFolder) {
    {
        CRegKey key;
        DWORD disposition = 0;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kConfigKey, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
        EXPECT_EQ(key.SetStringValue("RootPath", "/opt/Kestrix/"), ERROR_SUCCESS);
        EXPECT_EQ(key.SetDWORDValue("searchTimeout", 90), ERROR_SUCCESS);
        EXPECT_EQ(key.SetValue("default text", nullptr), ERROR_SUCCESS);
    }
    ASSERT_TRUE(fs::is_regular_file(StoreFile()));

    ReloadRegistryStore();
    CRegKey key;
    DWORD disposition = 0;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kConfigKey, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(ReadText(key, "RootPath"), "/opt/Kestrix/");
    EXPECT_EQ(ReadText(key, nullptr), "default text");
    DWORD minutes = 0;
    EXPECT_EQ(key.QueryDWORDValue("searchTimeout", minutes), ERROR_SUCCESS);
    EXPECT_EQ(minutes, 90u);
}

TEST_F(RegistryStoreTest, NamesAreFoundWithoutCaseAndKeepTheirOwn) {
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Tarvelle Ltd.\\PlugIns"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue("InstallPath", "first"), ERROR_SUCCESS);
        // Writing under another spelling replaces the data, not the name.
        ASSERT_EQ(key.SetStringValue("INSTALLPATH", "second"), ERROR_SUCCESS);
    }
    ReloadRegistryStore();
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "SOFTWARE\\tarvelle ltd.\\plugins"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(key, "installpath"), "second");

    CRegKey software;
    ASSERT_EQ(software.Open(HKEY_CURRENT_USER, "software"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(software), std::vector<std::string>{"Tarvelle Ltd."});
    std::string file = m_home.read("kestrix/registry.xml");
    EXPECT_NE(file.find("name=\"InstallPath\""), std::string::npos);
    EXPECT_EQ(file.find("INSTALLPATH"), std::string::npos);
}

TEST_F(RegistryStoreTest, SubkeysComeOutSortedWithoutRegardToCase) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "SOFTWARE\\Tarvelle Ltd.\\Kestrix\\PlugIns\\"),
              ERROR_SUCCESS);
    for (const char* name : {"{C0}", "b", "{a1}", "A", "{B2}"}) {
        CRegKey sub;
        ASSERT_EQ(sub.Create(key, name), ERROR_SUCCESS) << name;
    }
    const std::vector<std::string> expected{"A", "b", "{a1}", "{B2}", "{C0}"};
    EXPECT_EQ(SubKeys(key), expected);

    ReloadRegistryStore();
    EXPECT_EQ(SubKeys(key), expected);
}

TEST_F(RegistryStoreTest, HivesAreSeparateTrees) {
    CRegKey classes;
    ASSERT_EQ(classes.Create(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}"
                                                "\\InprocServer32"),
              ERROR_SUCCESS);
    ASSERT_EQ(classes.SetStringValue(nullptr, "/opt/Kestrix/PlugIns/Ovandra.so"), ERROR_SUCCESS);
    CRegKey user;
    EXPECT_EQ(user.Open(HKEY_CURRENT_USER, "CLSID"), ERROR_FILE_NOT_FOUND);

    ReloadRegistryStore();
    CRegKey again;
    ASSERT_EQ(again.Open(HKEY_CLASSES_ROOT,
                         "clsid\\{00000000-0000-0000-0000-000000000001}\\inprocserver32", KEY_READ),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadText(again, nullptr), "/opt/Kestrix/PlugIns/Ovandra.so");
}

TEST_F(RegistryStoreTest, SubtreesAreDeletedWholeAndOnlyOnRequest) {
    CRegKey root;
    ASSERT_EQ(root.Create(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_SUCCESS);
    CRegKey leaf;
    ASSERT_EQ(leaf.Create(root, "Branch\\Leaf"), ERROR_SUCCESS);
    ASSERT_EQ(leaf.SetStringValue("x", "y"), ERROR_SUCCESS);

    EXPECT_EQ(root.DeleteSubKey("Branch"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(root.DeleteSubKey("Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root.RecurseDeleteKey("Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root.RecurseDeleteKey("BRANCH"), ERROR_SUCCESS);

    // A handle to a deleted key answers instead of touching freed state.
    EXPECT_EQ(leaf.SetStringValue("x", "z"), ERROR_KEY_DELETED);
    char buffer[8];
    ULONG chars = sizeof(buffer);
    EXPECT_EQ(leaf.QueryStringValue("x", buffer, &chars), ERROR_KEY_DELETED);

    ReloadRegistryStore();
    CRegKey gone;
    EXPECT_EQ(gone.Open(HKEY_CURRENT_USER, "Software\\Tree\\Branch"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gone.Open(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_SUCCESS);
    EXPECT_EQ(gone.DeleteSubKey("Childless"), ERROR_FILE_NOT_FOUND);
    CRegKey childless;
    ASSERT_EQ(childless.Create(gone, "Childless"), ERROR_SUCCESS);
    EXPECT_EQ(gone.DeleteSubKey("childless"), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(gone).empty());
}

TEST_F(RegistryStoreTest, CallsAnswerThePlatformsResults) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Results"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("text", "12345678"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("number", 7), ERROR_SUCCESS);

    char small[4];
    ULONG chars = sizeof(small);
    EXPECT_EQ(key.QueryStringValue("text", small, &chars), ERROR_MORE_DATA);
    EXPECT_EQ(chars, 9u) << "needed size, terminating zero included";

    DWORD type = REG_NONE;
    ULONG bytes = 0;
    EXPECT_EQ(key.QueryValue("number", &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(bytes, 4u);

    DWORD number = 0;
    EXPECT_EQ(key.QueryDWORDValue("text", number), ERROR_INVALID_DATA);
    chars = sizeof(small);
    EXPECT_EQ(key.QueryStringValue("number", small, &chars), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWORDValue("missing", number), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.DeleteValue("missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.DeleteValue("TEXT"), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryValue("text", &type, nullptr, &bytes), ERROR_FILE_NOT_FOUND);

    char name[2];
    DWORD nameChars = sizeof(name);
    CRegKey child;
    ASSERT_EQ(child.Create(key, "Longer"), ERROR_SUCCESS);
    EXPECT_EQ(key.EnumKey(0, name, &nameChars), ERROR_MORE_DATA);
    char wide[16];
    nameChars = sizeof(wide);
    EXPECT_EQ(key.EnumKey(1, wide, &nameChars), ERROR_NO_MORE_ITEMS);

    CRegKey bad;
    EXPECT_EQ(bad.Open(HKEY_CURRENT_USER, "\\Software"), ERROR_BAD_PATHNAME);
    EXPECT_EQ(bad.Create(HKEY_CURRENT_USER, "Software\\\\Results"), ERROR_BAD_PATHNAME);
    EXPECT_EQ(bad.Create(HKEY_CURRENT_USER, std::string(256, 'k').c_str()),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(bad.Open(HKEY_CURRENT_USER, "Software\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(bad.m_hKey, nullptr);
    EXPECT_EQ(bad.SetStringValue("x", "y"), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryStoreTest, AKeyOpenedForReadingCannotWrite) {
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\ReadOnly"), ERROR_SUCCESS);
    }
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\ReadOnly", KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(key.SetStringValue("x", "y"), ERROR_ACCESS_DENIED);
    CRegKey sub;
    EXPECT_EQ(sub.Create(key, "New"), ERROR_ACCESS_DENIED);
    CRegKey writeOnly;
    ASSERT_EQ(writeOnly.Open(HKEY_CURRENT_USER, "Software\\ReadOnly", KEY_WRITE), ERROR_SUCCESS);
    char name[16];
    DWORD chars = sizeof(name);
    EXPECT_EQ(writeOnly.EnumKey(0, name, &chars), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryStoreTest, AFailedSaveIsReportedAndChangesNothing) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Kept"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("value", "old"), ERROR_SUCCESS);

    // The store's folder replaced by a file: nothing can be written any more.
    fs::remove_all(m_home.path() / "kestrix");
    m_home.write("kestrix", "not a folder");

    EXPECT_EQ(key.SetStringValue("value", "new"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(ReadText(key, "value"), "old");
    CRegKey sub;
    EXPECT_EQ(sub.Create(key, "Sub"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(sub.Open(key, "Sub"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.RecurseDeleteKey("Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadText(key, "value"), "old");
}

TEST_F(RegistryStoreTest, ADamagedFileIsKeptAsideNotOverwritten) {
    m_home.write("kestrix/registry.xml", "<registry><hive name=");
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Fresh"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("value", "new"), ERROR_SUCCESS);

    int asideCount = 0;
    for (const auto& entry : fs::directory_iterator(m_home.path() / "kestrix")) {
        std::string name = entry.path().filename().string();
        if (name.rfind("registry.xml.bad-", 0) == 0) {
            ++asideCount;
            EXPECT_EQ(m_home.read("kestrix/" + name), "<registry><hive name=");
        }
    }
    EXPECT_EQ(asideCount, 1);
    ReloadRegistryStore();
    CRegKey again;
    ASSERT_EQ(again.Open(HKEY_CURRENT_USER, "Software\\Fresh"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(again, "value"), "new");
}

TEST_F(RegistryStoreTest, AnUnreadableFileIsNeitherReadNorReplaced) {
    // A folder where the file should be cannot be read as one.
    m_home.mkdir("kestrix/registry.xml/inside");
    CRegKey key;
    EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Any"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_TRUE(fs::is_directory(m_home.path() / "kestrix/registry.xml/inside"));
}

TEST_F(RegistryStoreTest, WritersOnManyThreadsAllLand) {
    constexpr int kThreads = 8;
    constexpr int kValues = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            CRegKey key;
            std::string path = "Software\\Threads\\T" + std::to_string(t);
            if (key.Create(HKEY_CURRENT_USER, path.c_str()) != ERROR_SUCCESS) {
                return;
            }
            for (int v = 0; v < kValues; ++v) {
                key.SetDWORDValue(("v" + std::to_string(v)).c_str(), static_cast<DWORD>(t * v));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ReloadRegistryStore();
    for (int t = 0; t < kThreads; ++t) {
        CRegKey key;
        std::string path = "Software\\Threads\\T" + std::to_string(t);
        ASSERT_EQ(key.Open(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS) << path;
        for (int v = 0; v < kValues; ++v) {
            DWORD value = 0;
            ASSERT_EQ(key.QueryDWORDValue(("v" + std::to_string(v)).c_str(), value), ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(t * v));
        }
    }
}

TEST_F(RegistryStoreTest, WritersInSeveralProcessesAllLand) {
    constexpr int kProcesses = 2;
    constexpr int kValues = 200;
    // Each process read the store before the others wrote, and reads between writes.
    ASSERT_TRUE(test::RunInProcesses(kProcesses, [](int process) {
        CRegKey key;
        if (key.Create(HKEY_CURRENT_USER, "Software\\Processes") != ERROR_SUCCESS) {
            return false;
        }
        for (int v = 0; v < kValues; ++v) {
            const std::string name = "p" + std::to_string(process) + "." + std::to_string(v);
            DWORD value = 0;
            if (key.SetDWORDValue(name.c_str(), static_cast<DWORD>(v)) != ERROR_SUCCESS ||
                key.QueryDWORDValue(name.c_str(), value) != ERROR_SUCCESS) {
                return false;
            }
        }
        return true;
    }));
    ReloadRegistryStore();
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Processes"), ERROR_SUCCESS);
    int found = 0;
    for (int process = 0; process < kProcesses; ++process) {
        for (int v = 0; v < kValues; ++v) {
            const std::string name = "p" + std::to_string(process) + "." + std::to_string(v);
            DWORD value = 0;
            if (key.QueryDWORDValue(name.c_str(), value) == ERROR_SUCCESS &&
                value == static_cast<DWORD>(v)) {
                ++found;
            }
        }
    }
    EXPECT_EQ(found, kProcesses * kValues);
}

TEST_F(RegistryStoreTest, AChangeAnotherProcessSavedIsSeen) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kConfigKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("RootPath", "/old/"), ERROR_SUCCESS);
    ASSERT_TRUE(test::RunInProcesses(1, [](int) {
        CRegKey other;
        return other.Open(HKEY_CURRENT_USER, kConfigKey) == ERROR_SUCCESS &&
               other.SetStringValue("RootPath", "/new/") == ERROR_SUCCESS;
    }));
    EXPECT_EQ(ReadText(key, "RootPath"), "/new/");
}

} // namespace
} // namespace kestrix
