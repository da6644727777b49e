#include "platform/gui/CGuiOfficeBar.h"

#include "platform/gui/CGuiPageHooks.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kestrix::gui {

namespace {

// The pages fill the stack one at a time.
void FitPages(wxWindow* stack) {
    const wxSize size = stack->GetClientSize();
    for (wxWindow* child : stack->GetChildren()) {
        child->SetSize(0, 0, size.x, size.y);
    }
}

} // namespace

CGuiOfficeBar::CGuiOfficeBar(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id) {
    m_back = new wxBitmapButton(this, wxID_BACKWARD,
                                wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_BUTTON));
    m_next = new wxBitmapButton(this, wxID_FORWARD,
                                wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_BUTTON));
    m_title = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_title->SetFont(m_title->GetFont().Bold());
    m_pages = new wxPanel(this, wxID_ANY);
    m_pages->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitPages(m_pages);
    });

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(m_back, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    header->Add(m_title, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    header->Add(m_next, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(header, 0, wxEXPAND);
    sizer->Add(m_pages, 1, wxEXPAND);
    SetSizer(sizer);

    m_back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBack(); });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
}

void CGuiOfficeBar::ShowPageWindow(wxWindow* page) {
    if (page == m_shown) {
        return;
    }
    wxWindow* old = m_shown;
    m_shown = page;
    for (wxWindow* child : m_pages->GetChildren()) {
        if (child != page) {
            child->Hide(); // pages added since are out of view too
        }
    }
    if (old) {
        CGuiPageHooks::Notify(old, false);
    }
    if (page) {
        FitPages(m_pages);
        page->Show();
        CGuiPageHooks::Notify(page, true);
    }
}

void CGuiOfficeBar::SetTitle(const wxString& title) {
    m_title->SetLabelText(title);
}

wxString CGuiOfficeBar::GetTitle() const {
    return m_title->GetLabelText();
}

void CGuiOfficeBar::EnableBack(bool enable) {
    m_back->Enable(enable);
}

void CGuiOfficeBar::EnableNext(bool enable) {
    m_next->Enable(enable);
}

bool CGuiOfficeBar::IsBackEnabled() const {
    return m_back->IsEnabled();
}

bool CGuiOfficeBar::IsNextEnabled() const {
    return m_next->IsEnabled();
}

} // namespace kestrix::gui
