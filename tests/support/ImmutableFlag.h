#pragma once

#include <filesystem>

namespace kestrix::test {

// Sets or clears the file system's immutable flag of a file or folder (only a privileged
// user may); false when it could not.
bool SetImmutableFlag(const std::filesystem::path& path, bool on);

} // namespace kestrix::test
