#include "app/dialogs/CPanelSearchStrings.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>

namespace kestrix {

CPanelSearchStrings::CPanelSearchStrings(wxWindow* parent, wxWindowID id)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxBORDER_THEME | wxTAB_TRAVERSAL) {
    SetBackgroundColour(wxColour(kBackground));
    SetScrollRate(0, 10);
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

void CPanelSearchStrings::ShowItems(const std::vector<CSearchStringsList::Item>& items) {
    Freeze();
    for (wxCheckBox* box : m_boxes) {
        box->Destroy();
    }
    m_boxes.clear();
    GetSizer()->Clear();
    int id = GetId() + 1;
    for (const CSearchStringsList::Item& item : items) {
        auto* box = new wxCheckBox(this, id++, wxEmptyString);
        box->SetLabelText(wxString::FromUTF8(item.text)); // "&" is a character
        box->SetValue(item.checked);
        GetSizer()->AddSpacer(2);
        GetSizer()->Add(box, wxSizerFlags().Border(wxLEFT, kLeftOffset));
        m_boxes.push_back(box);
    }
    FitInside();
    Layout();
    Thaw();
}

void CPanelSearchStrings::ShowChecks(const std::vector<CSearchStringsList::Item>& items) {
    if (items.size() != m_boxes.size()) {
        ShowItems(items);
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (m_boxes[i]->GetValue() != items[i].checked) {
            m_boxes[i]->SetValue(items[i].checked);
        }
    }
}

std::optional<std::size_t> CPanelSearchStrings::IndexOf(int id) const {
    const int index = id - (GetId() + 1);
    if (index < 0 || static_cast<std::size_t>(index) >= m_boxes.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

} // namespace kestrix
