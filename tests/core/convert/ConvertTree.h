#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrix::test {

// An installation tree in a temporary folder (Bin/, Config/Sites/, Web/templates/),
// with the configuration object's paths pointed at it for the object's lifetime.
class ConvertTree {
public:
    ConvertTree();
    ~ConvertTree();
    ConvertTree(const ConvertTree&) = delete;
    ConvertTree& operator=(const ConvertTree&) = delete;

    const TempDir& dir() const { return m_dir; }
    std::string path(std::string_view relative) const { return (m_dir.path() / relative).string(); }
    std::filesystem::path write(std::string_view relative, std::string_view content) const {
        return m_dir.write(relative, content);
    }
    std::string read(std::string_view relative) const { return m_dir.read(relative); }
    bool exists(std::string_view relative) const;

    static std::string categoriesFile() { return "Config/kestrix.categories.xml"; }
    static std::string siteFile() { return "Config/Sites/searchconfig.xml"; }

private:
    TempDir m_dir;
};

// A file of tests/fixtures/convert/, or of another fixture or source folder.
std::string fixtureText(std::string_view relative);
std::string sourceText(std::string_view relative);

} // namespace kestrix::test
