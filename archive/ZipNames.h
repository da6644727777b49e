#pragma once

#include <string>
#include <string_view>

// Name rules shared by the reader and the writer (private to Kestrixui).
namespace kestrix::zipnames {

inline constexpr char kEntrySeparator = '\\';

// Every '/' turned into '\' (the stored form of an entry name).
std::string ToEntrySeparators(std::string_view name);
// Every '\' turned into '/' (the on-disk form).
std::string ToDiskSeparators(std::string_view name);

// The part after the last '\' or '/'.
std::string_view BareName(std::string_view name);

// An entry name that stays inside the folder it is extracted into: not empty,
// no leading separator, no colon (a drive), no ".." component.
bool IsSafeEntryName(std::string_view name);

} // namespace kestrix::zipnames
