#pragma once

#include "platform/win/registry/RegistryStore.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kestrix::test {

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A fresh, empty registry store in a temporary XDG_CONFIG_HOME for each test.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override { ReloadRegistryStore(); }
    void TearDown() override { ReloadRegistryStore(); }

    TempDir m_home;
    ScopedConfigHome m_scope{m_home.path()};
};

} // namespace kestrix::test
