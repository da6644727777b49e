#pragma once

#include <string>
#include <vector>

namespace kestrix {

// Which page of the options panel is shown and whether its back and next buttons
// are enabled. Pages are numbered in the order they are added: 0 "Categories", 1 "Search
// Options", 2 "Plug-Ins", then one per plug-in. While a search runs, next stops at the
// "Plug-Ins" page.
class COptionsPages {
public:
    // Appends a page; -1 when it has no window.
    int AddPage(std::string title, bool hasWindow);
    // The "Plug-Ins" page's index, once the pages are built.
    void SetPlugInsPage(unsigned index) { m_plugInsPage = index; }

    // Shows page `n`: false (nothing changes) for an index out of range, or a page ahead
    // while next is disabled; true, with nothing changed, for the current page.
    bool Select(int n);
    bool Previous() { return Select(m_current - 1); }
    bool Next() { return Select(m_current + 1); }

    // A search starts: next stops at "Plug-Ins", and a plug-in's page gives way to page
    // 0. A search is done: next goes to the last page.
    void OnSearchStarting();
    void OnSearchDone();

    int GetCurrent() const { return m_current; }
    int GetCount() const { return static_cast<int>(m_titles.size()); }
    const std::string& GetTitle(int index) const { return m_titles.at(static_cast<size_t>(index)); }
    bool IsValidPage(int index) const { return index >= 0 && index < GetCount(); }
    bool IsBackEnabled() const { return m_back; }
    bool IsNextEnabled() const { return m_next; }
    bool IsSearching() const { return m_searching; }

private:
    void UpdateNext();

    std::vector<std::string> m_titles;
    int m_current = -1;
    unsigned m_plugInsPage = 0;
    bool m_back = false;
    bool m_next = true;
    bool m_searching = false;
};

} // namespace kestrix
