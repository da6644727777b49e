#pragma once

#include <optional>
#include <string_view>

namespace kestrix {

// The program's string table: texts numbered like the controls and commands
// they belong to (a control's tool tip is the entry with its id; a command's
// is "status text\ntip").
std::optional<std::string_view> FindString(int id);

} // namespace kestrix
