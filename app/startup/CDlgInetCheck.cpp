#include "app/startup/CDlgInetCheck.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kestrix {

namespace {

// The messages' line breaks are written "\r\n"; a label breaks at "\n".
wxString LabelText(const std::string& text) {
    wxString label = wxString::FromUTF8(text);
    label.Replace("\r\n", "\n");
    return label;
}

} // namespace

CDlgInetCheck::CDlgInetCheck(wxWindow* parent, CMaintenanceCenter& center,
                             CConfigExtracter* deployment)
    : wxDialog(parent, kIdDialog, wxString::FromUTF8(kCaption), wxDefaultPosition, wxDefaultSize,
               wxCAPTION) {
    SetBackgroundColour(wxColour(kBackground));
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_status = new wxStaticText(this, kIdStatus, wxString(), wxDefaultPosition, wxSize(320, -1),
                                wxST_NO_AUTORESIZE);
    m_status->SetFont(m_status->GetFont().Bold());
    m_progress = new wxGauge(this, kIdProgress, 100, wxDefaultPosition, wxSize(320, -1));
    m_close = new wxButton(this, kIdClose, "&Close");
    m_close->SetToolTip("Close");
    m_close->Hide();
    column->Add(m_status, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    column->Add(m_progress, 0, wxEXPAND | wxALL, 12);
    column->Add(m_close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(column);
    CentreOnScreen();

    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(false); });
    // The flow's tasks come from pool threads; wx's queue is safe for that, and the
    // flow skips its tasks once it is gone.
    m_flow =
        std::make_unique<CInetCheckFlow>(center, deployment, *this, [](std::function<void()> task) {
            if (wxTheApp != nullptr) {
                wxTheApp->CallAfter(std::move(task));
            }
        });
}

CDlgInetCheck::~CDlgInetCheck() {
    m_flow.reset();
}

int CDlgInetCheck::ShowModal() {
    if (!m_flow) {
        return wxID_CANCEL; // the checks ran once already
    }
    m_flow->Start();
    const int result = wxDialog::ShowModal();
    // Done with the maintenance object: the window may outlive it from here on.
    m_flow.reset();
    return result;
}

void CDlgInetCheck::SetCaption(const std::string& caption) {
    SetTitle(wxString::FromUTF8(caption));
}

void CDlgInetCheck::SetStatus(const std::string& status) {
    m_status->SetLabelText(LabelText(status));
}

void CDlgInetCheck::SetProgress(int percent) {
    m_progress->SetValue(std::clamp(percent, 0, 100));
}

void CDlgInetCheck::ShowError(const std::string& text) {
    const wxSize size = m_status->GetSize();
    m_progress->Hide();
    m_status->SetMinSize(wxSize(size.GetWidth(), size.GetHeight() * 3));
    m_status->SetLabelText(LabelText(text));
    m_close->Show();
    GetSizer()->SetSizeHints(this);
    Layout();
}

void CDlgInetCheck::EndDialog(bool ok) {
    if (IsModal()) {
        EndModal(ok ? wxID_OK : wxID_CANCEL);
    }
}

} // namespace kestrix
