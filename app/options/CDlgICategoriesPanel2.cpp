#include "app/options/CDlgICategoriesPanel2.h"

#include "app/dialogs/CStaticIcon.h"
#include "app/options/COptionsPanelHost.h"
#include "app/options/CWebListCtrl.h"
#include "app/options/OptionsIcons.h"
#include "interfaces/IManageJobSearchInfo.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/headerctrl.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

namespace kestrix {

CDlgICategoriesPanel2::CDlgICategoriesPanel2(wxWindow* parent, COptionsPanelHost& host)
    : CDialogPage(parent, wxID_ANY)
    , m_host(host)
    , m_list(host.GetCategoriesFile())
    , m_loadTimer(this) {
    SetBkColor(wxColour(kBackColour));
    m_icon = new CStaticIcon(this, kIdIcon);
    m_title = new wxStaticText(this, kIdTitle, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE);
    m_tip = new wxStaticText(this, kIdTip, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE);
    const auto art = [](const wxArtID& id) {
        return wxArtProvider::GetBitmap(id, wxART_BUTTON, wxSize(16, 16));
    };
    m_ascending = new wxBitmapButton(this, kIdAscending, art(wxART_GO_UP));
    m_descending = new wxBitmapButton(this, kIdDescending, art(wxART_GO_DOWN));
    m_byCategory = new wxBitmapButton(this, kIdByCategory, art(wxART_LIST_VIEW));
    m_clear =
        new wxButton(this, kIdClear, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_header = new wxHeaderCtrlSimple(this, wxID_ANY);
    m_listCtrl = new CWebListCtrl(this, kIdList, m_list);
    m_listCtrl->SetTickHandler([this](std::size_t row, bool ticked) { TickRow(row, ticked); });

    m_ascending->Bind(wxEVT_BUTTON,
                      [this](wxCommandEvent&) { Sort(CAllSitesList::SortMode::ascending); });
    m_descending->Bind(wxEVT_BUTTON,
                       [this](wxCommandEvent&) { Sort(CAllSitesList::SortMode::descending); });
    m_byCategory->Bind(wxEVT_BUTTON,
                       [this](wxCommandEvent&) { Sort(CAllSitesList::SortMode::byCategory); });
    m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
    Bind(wxEVT_TIMER, &CDlgICategoriesPanel2::OnLoadTimer, this, m_loadTimer.GetId());
    InitDialog();
    Attach();
}

CDlgICategoriesPanel2::~CDlgICategoriesPanel2() {
    Unregister();
    m_loadTimer.Stop();
}

bool CDlgICategoriesPanel2::OnInitDialog() {
    CDialogPage::OnInitDialog();
    SetItemTextFont(kIdTitle, CSelectionWarning::kAvailableSites, true);
    m_tip->SetLabelText(CSelectionWarning::kTipText);
    m_tip->Hide();
    m_icon->SetIcon(OptionsIcons::Get(OptionsIcons::kTip), true);
    m_ascending->SetToolTip("Sort Ascending");
    m_descending->SetToolTip("Sort descending");
    m_byCategory->SetToolTip("Sort by category");
    m_clear->SetLabelText("Clear");
    m_clear->SetInitialSize(); // made without a caption: sized for it now
    m_clear->SetToolTip("Clears all selected sites");
    return true;
}

void CDlgICategoriesPanel2::RecalcLayout() {
    const wxSize client = GetClientSize();
    m_icon->Move(5, 5);
    const int x0 = m_icon->GetRect().GetRight() + 1 + 5;
    const int titleHeight = m_title->GetBestSize().y;
    m_title->SetSize(x0, 5, std::max(0, client.x - 10), titleHeight);
    int y = titleHeight + 15;
    if (m_warning.IsWarning()) {
        y -= 10;
        CSelectionWarning::PlaceTip(*m_tip, CSelectionWarning::kSuggestion, x0, y,
                                    client.x - x0 - 5);
        y = m_tip->GetRect().GetBottom() + 1 + 10;
    }
    m_ascending->Move(5, y);
    m_descending->Move(m_ascending->GetSize().x + 10, y);
    m_byCategory->Move(m_descending->GetRect().GetRight() + 1 + 5, y);
    m_clear->Move(client.x - m_clear->GetSize().x - 5, y);
    y += m_clear->GetSize().y + 5;
    const int headerHeight = m_header->GetBestSize().y;
    m_header->SetSize(0, y, client.x, headerHeight);
    const int columnWidth = client.x - wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X, this) - 1;
    m_header->DeleteAllColumns();
    m_header->AppendColumn(
        wxHeaderColumnSimple(CWebListCtrl::kColumnCaption, std::max(0, columnWidth)));
    y += headerHeight;
    m_listCtrl->SetSize(0, y, client.x, std::max(0, client.y - y));
}

void CDlgICategoriesPanel2::PostCount() {
    m_countForCriteria = m_list.GetCount();
    m_host.PostSitesCount(m_list.GetCount());
}

void CDlgICategoriesPanel2::EnableList(bool enable) {
    m_listCtrl->Enable(enable);
    m_clear->Enable(enable);
    m_listCtrl->Refresh();
}

void CDlgICategoriesPanel2::TickRow(std::size_t row, bool ticked) {
    m_list.SetHighlighted(m_listCtrl->GetHighlighted());
    if (m_list.Tick(row, ticked)) {
        m_listCtrl->Refresh();
        PostCount();
    }
}

void CDlgICategoriesPanel2::Sort(CAllSitesList::SortMode mode) {
    m_list.SetHighlighted(m_listCtrl->GetHighlighted());
    if (mode == CAllSitesList::SortMode::byCategory) {
        if (m_list.GetSortMode() == mode) {
            return;
        }
        Save();
        m_list.Sort(mode);
        Load(CAllSitesList::SortMode::fileOrder);
        return;
    }
    if (!m_list.Sort(mode)) {
        return;
    }
    m_listCtrl->Reload();
    const std::vector<std::size_t> highlighted = m_listCtrl->GetHighlighted();
    if (!highlighted.empty()) {
        m_listCtrl->ScrollToRow(highlighted.front());
    }
}

void CDlgICategoriesPanel2::OnClear() {
    if (m_list.Clear()) {
        m_listCtrl->Refresh();
        PostCount();
    }
}

void CDlgICategoriesPanel2::Save() {
    std::string error;
    const CAllSitesList::SaveResult result = m_list.Save(&error);
    if (result == CAllSitesList::SaveResult::failed) {
        m_host.ReportError("The selected sites could not be saved: " + error);
    } else if (result == CAllSitesList::SaveResult::saved && m_onSaved) {
        m_onSaved();
    }
}

void CDlgICategoriesPanel2::Load(CAllSitesList::SortMode restore) {
    const std::uint32_t generation = m_list.BeginLoad();
    m_listCtrl->Reload();
    const std::string file = m_list.GetFile();
    const CUiGuard::Token token = m_guard.GetToken();
    // On the pool: only the file is read; the rows come back whole, under the load's
    // generation, so that an overtaken load is dropped.
    m_host.RunInBackground([this, token, file, generation, restore] {
        auto rows = std::make_shared<std::vector<CAllSitesList::Row>>();
        CAllSitesList::ReadRows(file, *rows);
        // `this` is used only on the UI thread, and only while the guard says it lives.
        token.Post(
            [this, rows, generation, restore] { Accept(generation, std::move(*rows), restore); });
    });
}

void CDlgICategoriesPanel2::Accept(std::uint32_t generation, std::vector<CAllSitesList::Row> rows,
                                   CAllSitesList::SortMode restore) {
    if (!m_list.Accept(generation, std::move(rows), restore)) {
        return;
    }
    m_listCtrl->Reload();
    PostCount();
}

void CDlgICategoriesPanel2::OnLoadTimer(wxTimerEvent&) {
    m_loadTimer.Stop();
    if (m_host.IsSearching()) {
        EnableList(false);
    }
    Load(m_list.GetSortMode());
}

void CDlgICategoriesPanel2::OnPageShown() {
    m_inView = true;
    m_visibleForCriteria = true;
    m_loadTimer.StartOnce(kLoadTimerMs);
}

void CDlgICategoriesPanel2::OnPageHidden() {
    m_inView = false;
    m_visibleForCriteria = false;
    m_loadTimer.Stop();
    Save();
    m_list.Drop();
    m_listCtrl->Reload();
}

void CDlgICategoriesPanel2::UpdateWarning() {
    const std::optional<int> count = m_host.GetCriteriaSitesCount();
    if (!count || !m_warning.Update(*count)) {
        return;
    }
    const bool warning = m_warning.IsWarning();
    m_icon->SetIcon(OptionsIcons::Get(warning ? OptionsIcons::kWarning : OptionsIcons::kTip),
                    false);
    m_title->SetLabelText(warning ? CSelectionWarning::kWarningTitle
                                  : CSelectionWarning::kAvailableSites);
    if (!warning) {
        m_tip->SetLabelText(CSelectionWarning::kTipText);
    }
    m_tip->Show(warning);
    wxWindowUpdateLocker lock(this);
    RecalcLayout();
}

void CDlgICategoriesPanel2::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    EnableList(false);
    Save();
}

void CDlgICategoriesPanel2::FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) {
    // Asked after the categories panel: while this tab is in view its count is the one.
    if (info && m_visibleForCriteria) {
        info->SetSitesCount(m_countForCriteria.load());
    }
}

void CDlgICategoriesPanel2::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    CallAfter([this] { EnableList(true); });
}

void CDlgICategoriesPanel2::OnConfigChanged(CKestrixDoc* /*doc*/) {
    CallAfter([this] {
        if (m_inView) {
            Load(m_list.GetSortMode());
        }
    });
}

void CDlgICategoriesPanel2::OnSelectionChanged(CKestrixDoc* /*doc*/) {
    UpdateWarning();
}

void CDlgICategoriesPanel2::OnAppClosing() {
    CKestrixEventsListener::OnAppClosing();
    if (m_inView) {
        Save();
    }
}

} // namespace kestrix
