#include "platform/gui/CGuiTabPowerPoint.h"

namespace kestrix::gui {

CGuiTabPowerPoint::CGuiTabPowerPoint(wxWindow* parent, wxWindowID id)
    : wxNotebook(parent, id, wxDefaultPosition, wxDefaultSize, wxNB_TOP | wxNB_NOPAGETHEME) {
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CGuiTabPowerPoint::OnPageChanged, this);
}

void CGuiTabPowerPoint::AddTab(wxWindow* page, const wxString& caption) {
    // Adding the first page selects it; that is the tab window's own doing, told below.
    const bool first = GetPageCount() == 0;
    AddPage(page, caption, false);
    if (first) {
        MoveTo(0);
    }
}

bool CGuiTabPowerPoint::SelectTab(int index) {
    if (index < 0 || static_cast<size_t>(index) >= GetPageCount()) {
        return false;
    }
    // ChangeSelection sends no event, so the hooks are called here, once.
    ChangeSelection(static_cast<size_t>(index));
    MoveTo(index);
    return true;
}

wxWindow* CGuiTabPowerPoint::GetCurrentPage() const {
    return m_current >= 0 && static_cast<size_t>(m_current) < GetPageCount()
               ? GetPage(static_cast<size_t>(m_current))
               : nullptr;
}

void CGuiTabPowerPoint::SetTabColours(unsigned long inactive, unsigned long active) {
    m_inactiveColour = inactive;
    m_activeColour = active;
}

void CGuiTabPowerPoint::OnPageShown() {
    if (m_inView) {
        return;
    }
    m_inView = true;
    CGuiPageHooks::Notify(GetCurrentPage(), true);
}

void CGuiTabPowerPoint::OnPageHidden() {
    if (!m_inView) {
        return;
    }
    m_inView = false;
    CGuiPageHooks::Notify(GetCurrentPage(), false);
}

void CGuiTabPowerPoint::OnPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    if (event.GetEventObject() != this || IsBeingDeleted()) {
        return; // a notebook inside a page, or pages going with the window
    }
    MoveTo(event.GetSelection());
}

void CGuiTabPowerPoint::MoveTo(int index) {
    if (index == m_current) {
        return;
    }
    wxWindow* old = GetCurrentPage();
    m_current = index;
    if (m_inView) {
        CGuiPageHooks::Notify(old, false);
        CGuiPageHooks::Notify(GetCurrentPage(), true);
    }
}

} // namespace kestrix::gui
