#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// Converts a category list of the older plain-text format into categories of the
// categories file and brings the site files along. The list holds sections: a line
// "Category:" followed directly by the category's name, then one site name per line up
// to the next such line. Made on the stack by the deployment; keeps nothing between
// calls.
class CCatConvertor {
public:
    // One section of the old list.
    struct _tagOldCategory {
        std::string name;
        std::vector<std::string> sites;

        bool operator==(const _tagOldCategory&) const = default;
    };

    CCatConvertor() = default;
    virtual ~CCatConvertor() = default;

    // Converts every section of the list at `listPath` into the categories file. False
    // when the list cannot be read or the categories file could not be updated for
    // some section (missing, damaged, or not writable), so the caller keeps the list.
    bool Convert(const std::string& listPath);

    // The sections of a list's text, in file order. Lines end with CR-LF or LF; empty
    // lines are skipped; a section without a name is dropped with its sites. Text that
    // is not UTF-8 is read as Windows-1252.
    static std::vector<_tagOldCategory> ParseList(std::string_view text);
};

} // namespace kestrix
