#include "app/options/CDlgICategoriesPanel.h"

#include "app/dialogs/CStaticIcon.h"
#include "app/options/COptionsPanelHost.h"
#include "app/options/CPanelCategories.h"
#include "app/options/OptionsIcons.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

namespace kestrix {

CDlgICategoriesPanel::CDlgICategoriesPanel(wxWindow* parent, COptionsPanelHost& host)
    : CDialogPage(parent, wxID_ANY)
    , m_host(host) {
    SetBkColor(wxColour(kBackColour));
    m_icon = new CStaticIcon(this, kIdIcon);
    m_title = new wxStaticText(this, kIdTitle, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE);
    m_tip = new wxStaticText(this, kIdTip, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE);
    m_clear =
        new wxButton(this, kIdClear, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_panel = new CPanelCategories(this, host, kBackColour);
    m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
    InitDialog();
    Attach();
}

CDlgICategoriesPanel::~CDlgICategoriesPanel() {
    Unregister();
}

bool CDlgICategoriesPanel::OnInitDialog() {
    CDialogPage::OnInitDialog();
    SetItemTextFont(kIdTitle, CSelectionWarning::kTipTitle, true);
    m_tipText = CSelectionWarning::kTipText;
    m_icon->SetIcon(OptionsIcons::Get(OptionsIcons::kTip), true);
    m_clear->SetLabelText("Clear");
    m_clear->SetInitialSize(); // made without a caption: sized for it now
    m_clear->SetToolTip("Clear all selected sites");
    return true;
}

void CDlgICategoriesPanel::RecalcLayout() {
    const wxSize client = GetClientSize();
    m_icon->Move(2, 5);
    const int x0 = m_icon->GetRect().GetRight() + 1 + 5;
    const wxSize clear = m_clear->GetSize();
    m_clear->Move(client.x - clear.x, 1);
    m_title->SetSize(x0, 5, std::max(0, m_clear->GetPosition().x - x0), m_title->GetBestSize().y);
    const int y1 = m_title->GetRect().GetBottom() + 1;
    // GTK's button is taller than the title line: beside it the tip wraps short of it.
    const bool besideClear = y1 <= m_clear->GetRect().GetBottom();
    const int width = (besideClear ? m_clear->GetPosition().x : client.x) - x0 - 5;
    CSelectionWarning::PlaceTip(*m_tip, wxString::FromUTF8(m_tipText), x0, y1, width);
    const int y2 = m_tip->GetRect().GetBottom() + 1 + 2;
    m_panel->SetSize(0, y2, client.x, std::max(0, client.y - y2));
}

void CDlgICategoriesPanel::OnClear() {
    wxBusyCursor wait;
    std::string error;
    if (!m_host.ClearSelection(&error)) {
        m_host.ReportError("The selection could not be cleared: " + error);
    }
    m_panel->UpdateFromConfig(true);
}

void CDlgICategoriesPanel::UpdateWarning() {
    const std::optional<int> count = m_host.GetCriteriaSitesCount();
    if (!count || !m_warning.Update(*count)) {
        return;
    }
    const bool warning = m_warning.IsWarning();
    m_icon->SetIcon(OptionsIcons::Get(warning ? OptionsIcons::kWarning : OptionsIcons::kTip),
                    false);
    m_tipText = warning ? CSelectionWarning::kSuggestion : CSelectionWarning::kTipText;
    m_title->SetLabelText(warning ? CSelectionWarning::kWarningTitle
                                  : CSelectionWarning::kTipTitle);
    wxWindowUpdateLocker lock(this);
    RecalcLayout();
}

void CDlgICategoriesPanel::OnPageShown() {
    m_panel->UpdateFromConfig(true);
}

void CDlgICategoriesPanel::OnPageHidden() {
    m_panel->UpdateFromConfig(false);
}

void CDlgICategoriesPanel::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    m_clear->Disable();
}

void CDlgICategoriesPanel::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    CallAfter([this] { m_clear->Enable(); });
}

void CDlgICategoriesPanel::OnSelectionChanged(CKestrixDoc* /*doc*/) {
    UpdateWarning();
}

} // namespace kestrix
