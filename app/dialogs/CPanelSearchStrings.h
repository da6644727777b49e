#pragma once

#include "core/config/CSearchStringsList.h"

#include <cstddef>
#include <optional>
#include <vector>
#include <wx/scrolwin.h>

class wxCheckBox;

namespace kestrix {

// The Miscellaneous tab's list of stored search strings: one check box per string, in
// file order, with consecutive ids from the list's own id + 1. A click on a box reaches
// the tab as wxEVT_CHECKBOX; the tab keeps the strings (CSearchStringsList) and has the
// list show them again. UI thread.
class CPanelSearchStrings : public wxScrolledWindow {
public:
    static constexpr int kLeftOffset = 14;
    static constexpr unsigned long kBackground = 0xF7F8F9; // COLORREF

    CPanelSearchStrings(wxWindow* parent, wxWindowID id);

    // The boxes afresh: one per item; the boxes there are destroyed.
    void ShowItems(const std::vector<CSearchStringsList::Item>& items);
    // The check marks of the boxes there, from the items.
    void ShowChecks(const std::vector<CSearchStringsList::Item>& items);

    std::size_t GetCount() const { return m_boxes.size(); }
    wxCheckBox* GetBox(std::size_t index) const { return m_boxes.at(index); }
    // The item a box's id stands for; none for an id that is no box of the list.
    std::optional<std::size_t> IndexOf(int id) const;

private:
    std::vector<wxCheckBox*> m_boxes;
};

} // namespace kestrix
