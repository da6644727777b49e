#pragma once

#include "core/config/CSafeXmlFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrix {

// What the categories panel shows and keeps, apart from its windows: every category of
// the categories file as a caption, one category expanded at a time with its action
// links and one box per shown site, the selected-sites count, and the writing of the
// boxes' ticks back into the file.
//
// Ids are the panel's own numbers: the i-th category has 1000 + i, its links 10, 20, 30
// and 40 times that, its k-th box 100 times that plus k. They name rows of the model,
// never windows.
//
// Every list the model hands out is rebuilt by Rebuild, Expand and Collapse, which also
// advance the generation: an event that still carries an older generation is stale and
// ignored. UI thread.
class CCategoriesSelection {
public:
    static constexpr int kLabelId = 999;
    static constexpr int kFirstCategoryId = 1000;
    static constexpr int kEditFactor = 10;
    static constexpr int kDeselectAllFactor = 20;
    static constexpr int kSelectAllFactor = 30;
    static constexpr int kRemoveFactor = 40;
    static constexpr int kSiteFactor = 100;

    // Caption colours (COLORREF): a category with a selected site, and any other.
    static constexpr unsigned long kColourSelected = 0x0000F0;
    static constexpr unsigned long kColourNormal = 0x202020;
    // Text colour of "Select All" and "Remove Category".
    static constexpr unsigned long kColourStrongLink = 0x800000;

    struct Category {
        int id = 0;
        std::string name;
        std::string descr;
        int custom = 0;
        bool selected = false; // drawn in kColourSelected
        // The caption's tool tip: descr, or the name when there is none.
        const std::string& ToolTip() const { return descr.empty() ? name : descr; }
    };

    enum class LinkKind { edit, selectAll, deselectAll, removeCategory };
    struct Link {
        int id = 0;
        LinkKind kind = LinkKind::edit;
    };

    struct SiteBox {
        int id = 0;
        std::string name;
        std::string descr;
        int custom = 0;
        bool savedState = false; // as last read from or written to the file
        bool state = false;      // as the box shows it
        const std::string& ToolTip() const { return descr.empty() ? name : descr; }
    };

    // How a write of the file went.
    using SaveResult = CSafeXmlFile::Outcome;

    // What a click on a control of the panel means; tested in this order, the first
    // match wins.
    enum class ClickKind { none, caption, edit, deselectAll, selectAll, removeCategory };
    struct Click {
        ClickKind kind = ClickKind::none;
        int categoryId = 0;
    };

    explicit CCategoriesSelection(std::string categoriesFile);

    const std::string& GetFile() const { return m_file; }

    // Reads every category of the file as a collapsed caption and recounts the
    // selection; the expanded boxes are dropped unsaved. The remembered expanded
    // category stays. False (and an empty list) when the file cannot be read.
    bool Rebuild(std::string* error = nullptr);
    // Counts the selected sites of the file again, for a file another writer changed
    // while no category is expanded; false (count kept) when one is, or the file cannot
    // be read.
    bool Recount(std::string* error = nullptr);
    // Drops every caption and box without saving (a new search).
    void Discard();

    const std::vector<Category>& GetCategories() const { return m_categories; }
    const Category* FindCategory(int id) const;
    // One past the last category id.
    int GetEndId() const { return m_endId; }
    int GetCount() const { return m_count; }
    std::uint32_t GetGeneration() const { return m_generation; }

    // The category whose boxes exist (0: none), and the one to expand again when the
    // panel is shown (0: none).
    int GetExpandedId() const { return m_expandedId; }
    int GetRememberedId() const { return m_rememberedId; }
    void ForgetRemembered() { m_rememberedId = 0; }

    // Makes the links and boxes of category `id` from the file: "Edit Category ...";
    // "Select All" and "Deselect All" when it has sites, "Remove Category" when not; a
    // box per site not excluded, ticked as the file says. Another expanded category is
    // collapsed first. False when `id` is no caption.
    bool Expand(int id, std::string* error = nullptr);
    // Writes the expanded boxes into the file (one load, one save; nothing when no box
    // changed) and drops them and the links. The caption is marked selected when a box
    // was ticked. The remembered id stays. Unchanged when `id` is not expanded.
    SaveResult Collapse(int id, std::string* error = nullptr);
    // Writes the expanded boxes into the file; the boxes stay (a search starts).
    SaveResult SaveExpanded(std::string* error = nullptr);

    const std::vector<Link>& GetLinks() const { return m_links; }
    const std::vector<SiteBox>& GetBoxes() const { return m_boxes; }
    const SiteBox* FindBox(int id) const;

    // A box was clicked and shows `checked` now, as the click left it. The count moves
    // by one when the box's state changed. False for a stale generation, an unknown box,
    // or no change.
    bool OnBoxClicked(std::uint32_t generation, int boxId, bool checked);
    // Sets every box of the expanded category `id` to `state` (written on the next
    // save); the count follows. False when `id` is not expanded.
    bool SetExpandedSites(int id, bool state);
    // Sets `selected` of every site of the collapsed category `id` in the file,
    // excluded ones too; the count follows. Answers whether the file changed.
    SaveResult SetCategoryState(int id, bool state, std::string* error = nullptr);

    // The category whose caption reads exactly `text`; 0 when none.
    int FindCategoryByCaption(const std::string& text) const;
    Click ClassifyClick(int id) const;

private:
    SaveResult WriteBoxes(std::string* error);
    Category* FindCategoryMutable(int id);

    std::string m_file;
    std::vector<Category> m_categories;
    int m_endId = kFirstCategoryId;
    int m_count = 0;
    std::uint32_t m_generation = 0;
    int m_expandedId = 0;
    int m_rememberedId = 0;
    std::vector<Link> m_links;
    std::vector<SiteBox> m_boxes;
};

} // namespace kestrix
