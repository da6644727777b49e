#include "app/dialogs/StringTable.h"

#include <algorithm>
#include <iterator>

namespace kestrix {

namespace {

struct Entry {
    int id;
    const char* text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {1065, "Search timeout in minutes (10-120)"},
    {1069, "Unselect all strings from the list"},
    {1070, "Select all strings from the list"},
    {1071, "Apply changes"},
    {32775, "Start search\nStart search"},
    {32782, "Stop the search\nStop search"},
    {32792, "Type or select search criteria\nSearch criteria"},
    {32794, "Search Type\nSelect search type"},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

} // namespace

std::optional<std::string_view> FindString(int id) {
    const auto it =
        std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                         [](const Entry& entry, int wanted) { return entry.id < wanted; });
    if (it == std::end(kStrings) || it->id != id) {
        return std::nullopt;
    }
    return std::string_view(it->text);
}

} // namespace kestrix
