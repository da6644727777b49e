#pragma once

#include <string>
#include <string_view>

namespace kestrix::fs {

// A path below a folder: `folder`, exactly one '/', then `name`, whether or not the
// folder ends in '/' (the configuration's folders do) or the name starts with one.
// Every path made of a folder and a name is built here, so that two spellings of one
// folder never give two spellings of one file. An empty folder gives the name alone.
std::string JoinPath(std::string_view folder, std::string_view name);

} // namespace kestrix::fs
