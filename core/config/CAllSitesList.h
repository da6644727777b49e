#pragma once

#include "core/config/CSafeXmlFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix {

// What the All Sites tab lists, apart from its windows: a bold header row per category
// that has sites and a row with a box per site shown, in file order or sorted by name,
// the tab's own count of ticked rows, and the writing of the user's ticks back into the
// categories file.
//
// Rows are read on a pool thread (ReadRows) and handed to the list in one piece with the
// generation the load was started under (Accept); a load overtaken by a hide or another
// load is dropped, so a quick hide and show never lists the rows twice. UI thread apart
// from ReadRows.
class CAllSitesList {
public:
    enum class Kind { site = 1, header = 2 };
    enum class SortMode { fileOrder = 0, ascending = 1, descending = 2, byCategory = 3 };
    using SaveResult = CSafeXmlFile::Outcome;

    struct Row {
        Kind kind = Kind::site;
        // The header's category name, or the site's name in lower case (the sort key).
        std::string text;
        // The category the row lies under, and the site's name as the file has it.
        std::string category;
        std::string name;
        bool ticked = false;
        bool loadedTick = false; // as the file had it when the row was read or saved
        bool highlighted = false;
    };

    explicit CAllSitesList(std::string categoriesFile);

    const std::string& GetFile() const { return m_file; }

    // Every category with `site` children gives its header row, then a row per site not
    // excluded, in file order. A file that cannot be read gives no rows (false). Any
    // thread: reads the file only.
    static bool ReadRows(const std::string& categoriesFile, std::vector<Row>& rows,
                         std::string* error = nullptr);

    // Drops every row and starts a load: the rows of this load are accepted under the
    // generation answered.
    std::uint32_t BeginLoad();
    // Takes the rows of a load unless a newer load or a hide overtook it; the sort mode
    // becomes file order, then `restore` (ascending or descending) is applied. The count
    // becomes the number of ticked rows. False for a stale load.
    bool Accept(std::uint32_t generation, std::vector<Row> rows, SortMode restore);
    // Drops every row (the tab is hidden); a load still running is stale.
    void Drop();

    const std::vector<Row>& GetRows() const { return m_rows; }
    std::uint32_t GetGeneration() const { return m_generation; }
    int GetCount() const { return m_count; }
    SortMode GetSortMode() const { return m_sortMode; }

    // The highlighted rows, as the list shows them.
    void SetHighlighted(const std::vector<std::size_t>& rows);
    // A site row's box now shows `ticked`. With two or more rows highlighted, every
    // highlighted site row takes the same state. The count moves by the number of rows
    // changed. False when nothing changed.
    bool Tick(std::size_t row, bool ticked);
    // Unticks every site row; nothing is written until the next save.
    bool Clear();
    // Ascending or descending: drops the header rows and sorts by the lower-cased name.
    // By category: the caller saves and loads again in file order. False when the mode
    // already is the one asked for.
    bool Sort(SortMode mode);

    // Writes the ticks the user changed into the file as it is now, each site found by
    // its category's name and its own (the file is read afresh, so what others changed
    // meanwhile stays). Nothing is written when no tick changed.
    SaveResult Save(std::string* error = nullptr);

private:
    void Recount();

    std::string m_file;
    std::vector<Row> m_rows;
    std::uint32_t m_generation = 0;
    int m_count = 0;
    SortMode m_sortMode = SortMode::fileOrder;
};

} // namespace kestrix
