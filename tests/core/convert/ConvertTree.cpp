/*
 * Creates the folders of a test installation, points the shared configuration object at them, and
 * reads sample files from the source tree. The program path is shared state, so with two trees
 * alive the one built last wins, and destroying either resets the path for both.
 */
#include "tests/core/convert/ConvertTree.h"

#include "core/config/CConfigData.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kestrix::test {

ConvertTree::ConvertTree() {
    m_dir.mkdir("Bin");
    m_dir.mkdir("Config/Sites");
    m_dir.mkdir("Web/templates");
    m_dir.mkdir("Web/results");
    GetConfigData().SetProgramPath((m_dir.path() / "Bin" / "kestrix").string());
}

ConvertTree::~ConvertTree() {
    // No later test may write into a removed tree by accident.
    GetConfigData().SetProgramPath("/nonexistent/Bin/kestrix");
}

bool ConvertTree::exists(std::string_view relative) const {
    // Does not follow links, so a dangling link still exists; an error gives false instead of an
    // exception.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(m_dir.path() / relative, error));
}

std::string sourceText(std::string_view relative) {
    const std::filesystem::path full = std::filesystem::path(KESTRIX_SOURCE_DIR) / relative;
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + full.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixtureText(std::string_view relative) {
    return sourceText("tests/fixtures/convert/" + std::string(relative));
}

} // namespace kestrix::test
