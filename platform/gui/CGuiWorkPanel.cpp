#include "platform/gui/CGuiWorkPanel.h"

#include <algorithm>
#include <cstdlib>
#include <wx/sizer.h>

namespace kestrix::gui {

CGuiWorkPanel::CGuiWorkPanel(wxWindow* parent, wxWindowID id)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE) {
    m_column = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_column);
    SetScrollRate(0, kScrollStep);
}

void CGuiWorkPanel::AddComponent(wxWindow* component, int leftOffset) {
    m_column->Add(component, 0, wxLEFT, leftOffset);
}

void CGuiWorkPanel::InsertComponent(wxWindow* after, wxWindow* component, int leftOffset) {
    size_t index = 0;
    if (after) {
        const wxSizerItemList& items = m_column->GetChildren();
        size_t i = 0;
        for (const wxSizerItem* item : items) {
            ++i;
            if (item->GetWindow() == after) {
                index = i;
                break;
            }
        }
        if (index == 0) {
            index = items.size();
        }
    }
    m_column->Insert(index, component, 0, wxLEFT, leftOffset);
}

bool CGuiWorkPanel::RemoveComponent(wxWindow* component) {
    if (!IsComponent(component)) {
        return false;
    }
    m_column->Detach(component);
    component->Destroy();
    return true;
}

void CGuiWorkPanel::RemoveAllComponents() {
    for (wxWindow* component : GetComponents()) {
        m_column->Detach(component);
        component->Destroy();
    }
}

std::vector<wxWindow*> CGuiWorkPanel::GetComponents() const {
    std::vector<wxWindow*> components;
    for (const wxSizerItem* item : m_column->GetChildren()) {
        if (item->GetWindow()) {
            components.push_back(item->GetWindow());
        }
    }
    return components;
}

bool CGuiWorkPanel::IsComponent(const wxWindow* window) const {
    return window && m_column->GetItem(const_cast<wxWindow*>(window)) != nullptr;
}

void CGuiWorkPanel::Relayout() {
    FitInside();
    Layout();
}

void CGuiWorkPanel::ScrollByPixels(int pixels) {
    if (pixels == 0) {
        return;
    }
    const int steps = std::max(1, std::abs(pixels) / kScrollStep);
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    Scroll(x, std::max(0, y + (pixels > 0 ? steps : -steps)));
}

void CGuiWorkPanel::ScrollToTop() {
    Scroll(0, 0);
}

} // namespace kestrix::gui
