#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrix {

// The stored search strings as the Miscellaneous tab lists them: one check box per
// entry of the configuration's history with a value, in file order, the last maxCount
// checked. Unchecking a box and applying removes that string from the file.
//
// A text joins the list unless a box holds it in any ASCII letter case, as the history
// keeps one spelling of each string.
class CSearchStringsList {
public:
    struct Item {
        std::string text;
        bool checked = false;
    };

    explicit CSearchStringsList(std::string configFile);

    // Rebuilds the boxes from the file; a file that cannot be read leaves none.
    void Reload();
    bool IsLoaded() const { return m_loaded; }
    const std::vector<Item>& GetItems() const { return m_items; }

    // A text taken into the search box's history: a checked box is added unless one holds
    // the text already. Loads the list first when it never was. True when added.
    bool AddText(const std::string& text);
    // True when the box changed.
    bool SetCheck(std::size_t index, bool checked);
    // Select All (true) and Deselect All (false): true when any box changed.
    bool SetAllChecks(bool checked);
    // Removes from the file the first entry holding the text of each unchecked box, saves
    // when anything was removed, then reloads. False, with the reason, when the file
    // could not be changed.
    bool ApplyRemoval(std::string* error = nullptr);

private:
    std::string m_configFile;
    std::vector<Item> m_items;
    bool m_loaded = false;
};

} // namespace kestrix
