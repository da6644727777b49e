#include "app/options/CStatesPanel.h"

#include "platform/gui/CGuiCheckBox.h"

#include <set>
#include <utility>

namespace kestrix {

CStatesPanel::CStatesPanel(wxWindow* parent, ClickHandler onClick)
    : gui::CGuiWorkPanel(parent, kId)
    , m_onClick(std::move(onClick)) {
    SetBackgroundColour(wxColour(kBackColour));
}

gui::CGuiCheckBox* CStatesPanel::FindBox(int id) const {
    const auto found = m_boxes.find(id);
    return found == m_boxes.end() ? nullptr : found->second;
}

void CStatesPanel::Sync(const CStatesSelection& selection) {
    Freeze();
    std::set<int> ids;
    for (const CStatesSelection::State& state : selection.GetStates()) {
        ids.insert(state.id);
    }
    for (auto it = m_boxes.begin(); it != m_boxes.end();) {
        if (ids.count(it->first) == 0) {
            RemoveComponent(it->second);
            it = m_boxes.erase(it);
        } else {
            ++it;
        }
    }
    wxWindow* last = nullptr;
    for (const CStatesSelection::State& state : selection.GetStates()) {
        gui::CGuiCheckBox* box = FindBox(state.id);
        const wxString name = wxString::FromUTF8(state.name);
        if (!box) {
            box = new gui::CGuiCheckBox(this, wxID_ANY, name);
            box->SetFont(GetParent()->GetFont());
            box->SetBackColour(kBackColour);
            const int id = state.id;
            box->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent& event) {
                if (m_onClick) {
                    m_onClick(id, event.IsChecked());
                }
            });
            InsertComponent(last, box, kLeftOffset);
            m_boxes[state.id] = box;
        } else if (box->GetLabelText() != name) {
            box->SetLabelText(name);
        }
        if (!state.descr.empty()) {
            box->SetToolTip(wxString::FromUTF8(state.descr));
        }
        if (box->GetValue() != state.ticked) {
            box->SetValue(state.ticked);
        }
        last = box;
    }
    Relayout();
    Thaw();
}

} // namespace kestrix
