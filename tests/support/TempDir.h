#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrix::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. Tests build their trees (a chosen root with
// Bin/, Config/, Web/ ...) inside it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes `content` to `relative` (folders made as needed) and answers the full path.
    std::filesystem::path write(std::string_view relative, std::string_view content) const;
    // The whole content of `relative`, or empty text when it cannot be read.
    std::string read(std::string_view relative) const;
    std::filesystem::path mkdir(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

// Points XDG_CONFIG_HOME at a folder for the object's lifetime, so the
// registry store and other per-user files of a test stay inside it.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::filesystem::path& folder);
    ~ScopedConfigHome();
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace kestrix::test
