#include "app/options/CDlgIStates.h"

#include "app/dialogs/CStaticIcon.h"
#include "app/options/CGuiPostDateRadio.h"
#include "app/options/COptionsPanelHost.h"
#include "app/options/CStatesPanel.h"
#include "app/options/OptionsIcons.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/gui/CGuiCheckBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

namespace kestrix {

CDlgIStates::CDlgIStates(wxWindow* parent, COptionsPanelHost& host)
    : CDialogPage(parent, wxID_ANY)
    , m_host(host)
    , m_selection(host.GetConfigFile())
    , m_criteria(m_selection) {
    SetBkColor(wxColour(kBackColour));
    m_header = new wxStaticText(this, kIdHeader, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_separatorTop = new wxStaticLine(this, kIdSeparatorTop);
    m_allStates = new wxCheckBox(this, kIdAllStates, "A&ll States");
    m_clear =
        new wxButton(this, kIdClear, "&Clear", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_panel = new CStatesPanel(this, [this](int id, bool checked) { OnBoxClicked(id, checked); });
    m_icon = new CStaticIcon(this, kIdIcon);
    m_summary = new wxStaticText(this, kIdSummary, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE);
    m_separatorBottom = new wxStaticLine(this, kIdSeparatorBottom);
    m_postingHeader = new wxStaticText(this, kIdPostingHeader, wxString(), wxDefaultPosition,
                                       wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_allStates->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        OnBoxClicked(kIdAllStates, event.IsChecked());
    });
    m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
    InitDialog();
    Attach();
}

CDlgIStates::~CDlgIStates() {
    Unregister();
}

bool CDlgIStates::OnInitDialog() {
    CDialogPage::OnInitDialog();
    SetItemTextFont(kIdHeader, "Geographical Selection by State(s) / Territory / Province", true);
    SetItemTextFont(kIdPostingHeader, "Selection of Posting Time", true);
    // "All States" and the radios show the dialog's colour through; a colour
    // set on a GTK box or radio would hide its mark (see gui::CGuiCheckBox).
    m_clear->SetToolTip("Clear Areas Selection");
    m_icon->SetIcon(OptionsIcons::Get(OptionsIcons::kTip), true);
    m_allStates->SetValue(true);
    UpdateSummary();
    Load();
    return true;
}

CGuiPostDateRadio* CDlgIStates::FindRadio(int id) const {
    const auto found = m_radios.find(id);
    return found == m_radios.end() ? nullptr : found->second;
}

void CDlgIStates::Load() {
    const std::string file = m_selection.GetFile();
    const CUiGuard::Token token = m_guard.GetToken();
    m_host.RunInBackground([this, token, file] {
        auto contents = std::make_shared<CStatesSelection::Contents>(CStatesSelection::Read(file));
        // `this` is used only on the UI thread, and only while the guard says it lives.
        token.Post([this, contents] { ApplyContents(std::move(*contents)); });
    });
}

void CDlgIStates::ApplyContents(CStatesSelection::Contents contents) {
    if (!m_selection.Apply(std::move(contents))) {
        return; // a file that cannot be read leaves the lists as they are
    }
    wxWindowUpdateLocker lock(this);
    SyncControls();
    UpdateSummary();
    RecalcLayout();
}

void CDlgIStates::SyncControls() {
    m_panel->Sync(m_selection);
    m_allStates->SetValue(m_selection.IsAllTicked());
    // Options are few: when the list differs they are made again, else only ticked.
    bool same = m_radios.size() == m_selection.GetOptions().size();
    for (const CStatesSelection::Option& option : m_selection.GetOptions()) {
        const CGuiPostDateRadio* radio = FindRadio(option.id);
        same = same && radio && radio->GetOptionName() == option.name &&
               radio->GetPostDateValue() == option.value;
    }
    if (!same) {
        for (auto& entry : m_radios) {
            entry.second->Destroy();
        }
        m_radios.clear();
        bool first = true;
        for (const CStatesSelection::Option& option : m_selection.GetOptions()) {
            auto* radio =
                new CGuiPostDateRadio(this, option.name, option.value, first ? wxRB_GROUP : 0);
            first = false;
            wxClientDC dc(this);
            dc.SetFont(GetFont());
            const wxSize text = dc.GetTextExtent(radio->GetLabelText());
            radio->SetSize(std::max(text.x + 18, radio->GetBestSize().x), radio->GetBestSize().y);
            if (!option.descr.empty()) {
                radio->SetToolTip(wxString::FromUTF8(option.descr));
            }
            const int id = option.id;
            radio->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnRadioClicked(id); });
            m_radios[option.id] = radio;
        }
    }
    for (const CStatesSelection::Option& option : m_selection.GetOptions()) {
        if (option.ticked) {
            FindRadio(option.id)->SetValue(true);
        }
    }
}

void CDlgIStates::UpdateSummary() {
    const bool all = m_selection.IsAllTicked();
    m_allStates->SetValue(all);
    m_clear->Show(m_selection.IsClearShown());
    m_icon->SetIcon(OptionsIcons::Get(OptionsIcons::kTip), false);
    m_icon->Show();
    m_summary->SetLabelText(wxString::FromUTF8(m_selection.GetSummary()));
    m_summary->Show();
    {
        std::lock_guard<std::mutex> lock(m_criteriaLock);
        m_criteria = m_selection;
    }
    m_host.PostStatesCount(m_selection.GetCountForStatus());
}

void CDlgIStates::OnBoxClicked(int id, bool checked) {
    if (!m_selection.Click(id, checked)) {
        return;
    }
    wxWindowUpdateLocker lock(this);
    m_panel->Sync(m_selection);
    UpdateSummary();
}

void CDlgIStates::OnRadioClicked(int id) {
    if (m_selection.ChooseOption(id)) {
        {
            std::lock_guard<std::mutex> lock(m_criteriaLock);
            m_criteria = m_selection;
        }
        m_host.ScheduleSelectionRefresh();
    }
}

void CDlgIStates::OnClear() {
    wxWindowUpdateLocker lock(this);
    m_selection.Clear();
    m_panel->Sync(m_selection);
    UpdateSummary();
}

void CDlgIStates::SaveStates() {
    std::string error;
    if (!m_selection.Save(&error)) {
        m_host.ReportError("The chosen states and posting period could not be saved: " + error);
    }
}

void CDlgIStates::RecalcLayout() {
    const wxSize client = GetClientSize();
    const int width = std::max(0, client.x - 10);
    m_header->SetSize(5, 5, width, m_header->GetBestSize().y);
    int top = m_header->GetRect().GetBottom() + 1 + 3;
    m_separatorTop->SetSize(2, top, std::max(0, client.x - 4), 2);
    top += 5;
    m_allStates->Move(2, top);
    m_clear->Move(client.x - m_clear->GetSize().x - 5, top);
    top = std::max(m_allStates->GetRect().GetBottom(), m_clear->GetRect().GetBottom()) + 1;

    int y = client.y - 20;
    for (auto it = m_radios.rbegin(); it != m_radios.rend(); ++it) {
        y -= it->second->GetSize().y;
        it->second->Move(10, y);
        y -= 2;
    }
    m_separatorBottom->SetSize(2, y - 5, std::max(0, client.x - 4), 2);
    y -= 5 + m_separatorBottom->GetSize().y;
    const int postingHeight = m_postingHeader->GetBestSize().y;
    y -= 5 + postingHeight;
    m_postingHeader->SetSize(5, y, width, postingHeight);
    y -= 5;
    y -= m_icon->GetSize().y;
    m_icon->Move(2, y);
    const int x = m_icon->GetSize().x + 7;
    m_summary->SetSize(x, y, std::max(0, client.x - x), m_summary->GetBestSize().y);
    y -= 5;
    m_panel->SetSize(0, top + 5, client.x, std::max(0, y - 5 - top));
}

void CDlgIStates::OnPageHidden() {
    SaveStates();
}

void CDlgIStates::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    Disable();
}

void CDlgIStates::FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) {
    if (!info) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_criteriaLock);
    m_criteria.FillSearchInfo(*info);
}

void CDlgIStates::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    CallAfter([this] { Enable(); });
}

void CDlgIStates::OnConfigChanged(CKestrixDoc* /*doc*/) {
    CallAfter([this] { Load(); });
}

void CDlgIStates::OnAppClosing() {
    CKestrixEventsListener::OnAppClosing();
    SaveStates();
}

} // namespace kestrix
