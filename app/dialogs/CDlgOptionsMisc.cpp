#include "app/dialogs/CDlgOptionsMisc.h"

#include "app/dialogs/CPanelSearchStrings.h"
#include "app/dialogs/CStaticIcon.h"
#include "core/base/CKestrixHub.h"
#include "core/document/CKestrixDoc.h"
#include "platform/gui/CBalloonHelp.h"

#include <algorithm>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

namespace kestrix {

namespace {

constexpr int kGap = 5;

} // namespace

CDlgOptionsMisc::CDlgOptionsMisc(wxWindow* parent, CConfigData& config)
    : CDialogPage(parent, wxID_ANY)
    , m_model(config)
    , m_balloonTimer(this, kTimerBalloon) {
    SetBkColor(wxColour(kBackground));
    CreateControls();
    Bind(wxEVT_CHECKBOX, &CDlgOptionsMisc::OnCheck, this);
    Bind(wxEVT_TEXT, &CDlgOptionsMisc::OnTimeoutText, this, kIdTimeout);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Changed(m_model.SetAllStrings(true)); },
        kIdSelectAll);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Changed(m_model.SetAllStrings(false)); },
        kIdDeselectAll);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, kIdApply);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { ShowBalloon(); }, kTimerBalloon);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) {
            OnShown();
        }
    });
    Attach();
}

CDlgOptionsMisc::~CDlgOptionsMisc() {
    // First: no event reaches a tab that is going.
    Unregister();
    m_balloonTimer.Stop();
    CloseBalloon();
}

void CDlgOptionsMisc::CreateControls() {
    const auto at = [this](int x, int y) {
        return ConvertDialogToPixels(wxPoint(x, y));
    };
    const auto size = [this](int w, int h) {
        return ConvertDialogToPixels(wxSize(w, h));
    };
    const auto heading = [&](const char* text, int y) {
        auto* label = new wxStaticText(this, wxID_ANY, text, at(1, y), size(131, 8));
        label->SetFont(label->GetFont().Bold());
        return label;
    };
    const auto line = [&](int y) {
        m_headingLines.push_back(
            new wxStaticLine(this, wxID_ANY, at(1, y), wxSize(size(131, 1).x, 1)));
        return m_headingLines.back();
    };

    heading("Open search results options", 7);
    line(16);
    m_defaultBrowser = new wxCheckBox(this, kIdDefaultBrowser, "Always use &default browser",
                                      at(7, 22), size(125, 10), wxCHK_2STATE);
    m_ownBrowser = new wxCheckBox(this, kIdOwnBrowser, "Always use the program's &own browser",
                                  at(7, 32), size(140, 10), wxCHK_2STATE);
    heading("Timeouts", 50);
    line(59);
    new wxStaticText(this, wxID_ANY, "Search timeouts after:", at(7, 68), size(73, 8));
    // Digits only; the range is the model's to check, so 150 is refused, not clamped.
    m_timeout = new wxTextCtrl(this, kIdTimeout, wxEmptyString, at(81, 65), size(21, 12), 0,
                               wxTextValidator(wxFILTER_DIGITS));
    m_timeout->SetMaxLength(4);
    new wxStaticText(this, wxID_ANY, "min", at(105, 68), size(12, 8));
    new wxStaticText(this, wxID_ANY, "(10-120)", at(77, 78), size(29, 8));
    heading("Search string box", 91);
    line(100);
    m_autoStart =
        new wxCheckBox(this, kIdAutoStart, "Start search after Enter ", at(7, 107), size(125, 10));
    heading("Stored Search Strings", 123);
    m_listLine = line(132);
    m_list = new CPanelSearchStrings(this, kIdList);
    m_selectAll = new wxButton(this, kIdSelectAll, "&Select All");
    m_deselectAll = new wxButton(this, kIdDeselectAll, "D&eselect All");
    m_tipIcon = new CStaticIcon(this, kIdTipIcon);
    m_tipIcon->SetIcon(wxArtProvider::GetIcon(wxART_INFORMATION, wxART_MESSAGE_BOX,
                                              wxSize(CStaticIcon::kFitSize, CStaticIcon::kFitSize)),
                       true);
    m_note = new wxStaticText(
        this, kIdNote, "Unselected items will be removed from the list after you click Apply.",
        wxPoint(CStaticIcon::kFitSize + kGap, 0));
    m_applyLine = new wxStaticLine(this, wxID_ANY);
    m_apply = new wxButton(this, kIdApply, "A&pply");
    m_apply->Disable();
}

bool CDlgOptionsMisc::OnInitDialog() {
    CDialogPage::OnInitDialog();
    DetectBrowserBoxes();
    ShowMembers();
    return true;
}

void CDlgOptionsMisc::OnShown() {
    const wxBusyCursor wait; // the list reads the configuration file
    m_model.GetStrings().Reload();
    m_list->ShowItems(m_model.GetStrings().GetItems());
}

void CDlgOptionsMisc::ShowMembers() {
    m_showing = true;
    m_defaultBrowser->SetValue(m_model.GetUseDefaultBrowser());
    m_ownBrowser->SetValue(!m_model.GetUseDefaultBrowser());
    m_autoStart->SetValue(m_model.GetAutoStart());
    m_timeout->ChangeValue(wxString::FromUTF8(m_model.GetTimeoutText()));
    m_apply->Enable(m_model.IsApplyEnabled());
    m_list->ShowChecks(m_model.GetStrings().GetItems());
    m_showing = false;
}

void CDlgOptionsMisc::DetectBrowserBoxes() {
    const COptionsMiscModel::BrowserBoxes boxes = m_model.DetectBrowserBoxes();
    m_defaultBrowser->Enable(boxes.defaultEnabled);
    m_ownBrowser->Show(boxes.ownShown);
}

void CDlgOptionsMisc::Changed(bool enabledApply) {
    ShowMembers();
    if (enabledApply) {
        m_balloonTimer.StartOnce(kBalloonDelayMs);
    }
}

void CDlgOptionsMisc::OnCheck(wxCommandEvent& event) {
    if (m_showing) {
        return;
    }
    const bool checked = event.IsChecked();
    switch (event.GetId()) {
    case kIdDefaultBrowser:
        Changed(m_model.ClickDefaultBrowser(checked));
        return;
    case kIdOwnBrowser:
        Changed(m_model.ClickOwnBrowser(checked));
        return;
    case kIdAutoStart:
        Changed(m_model.ClickAutoStart(checked));
        return;
    default:
        if (const std::optional<std::size_t> index = m_list->IndexOf(event.GetId())) {
            Changed(m_model.CheckString(*index, checked));
        }
        return;
    }
}

void CDlgOptionsMisc::OnTimeoutText(wxCommandEvent& event) {
    if (m_showing) {
        return;
    }
    if (m_model.EditTimeout(event.GetString().utf8_string())) {
        m_apply->Enable();
        m_balloonTimer.StartOnce(kBalloonDelayMs);
    }
}

void CDlgOptionsMisc::Apply() {
    m_balloonTimer.Stop();
    CloseBalloon();
    const wxBusyCursor wait;
    // Strings that could not be removed come back in the list, read from the file again.
    m_model.Apply();
    if (CKestrixDoc* doc = CKestrixHub::Get().GetDocument()) {
        doc->NotifyConfigChanged(); // the tool bar and the other panels reload
    }
    m_list->ShowItems(m_model.GetStrings().GetItems());
    ShowMembers();
}

// --- Balloon ---

gui::CBalloonHelp* CDlgOptionsMisc::GetBalloon() const {
    return m_balloon.get();
}

void CDlgOptionsMisc::ShowBalloon() {
    CloseBalloon();
    if (!m_apply->IsShownOnScreen()) {
        return;
    }
    gui::CBalloonHelp::Options options;
    options.title = kBalloonTitle;
    options.text = kBalloonText;
    options.icon = wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX, wxSize(16, 16));
    options.timeoutMs = kBalloonShownMs;
    options.closeOnKey = true;
    const wxRect button = m_apply->GetScreenRect();
    const wxPoint anchor(button.x + button.width / 2,
                         button.y + button.height / 2 - button.height / 3);
    m_balloon = gui::CBalloonHelp::Launch(this, options, anchor);
}

void CDlgOptionsMisc::CloseBalloon() {
    if (m_balloon) {
        m_balloon->Close();
    }
    m_balloon = nullptr;
}

// --- Search and setting events ---

void CDlgOptionsMisc::EnableSearchControls(bool enable) {
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_timeout, m_selectAll, m_deselectAll,
                                                              m_list, m_autoStart}) {
        control->Enable(enable);
    }
}

void CDlgOptionsMisc::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    CallAfter([this] { EnableSearchControls(false); });
}

void CDlgOptionsMisc::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    CallAfter([this] { EnableSearchControls(true); });
}

void CDlgOptionsMisc::OnSearchForChanged(CKestrixDoc* /*doc*/, const std::string& text) {
    CallAfter([this, text] {
        if (m_model.GetStrings().AddText(text)) {
            m_list->ShowItems(m_model.GetStrings().GetItems());
        }
    });
}

void CDlgOptionsMisc::OnSettingChange(CKestrixApp* /*app*/) {
    CallAfter([this] { DetectBrowserBoxes(); });
}

// --- Layout ---

void CDlgOptionsMisc::RecalcLayout() {
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) {
        return;
    }
    const wxSize apply = m_apply->GetBestSize();
    m_apply->SetSize(client.x - kGap - apply.x, client.y - kGap - apply.y, apply.x, apply.y);
    const int applyLineTop = m_apply->GetPosition().y - kGap - 1;
    m_applyLine->SetSize(0, applyLineTop, client.x, 1);

    // The note takes as many lines as its text needs at its width.
    const int noteLeft = m_note->GetPosition().x;
    const int noteWidth = std::max(1, client.x - kGap - noteLeft);
    wxClientDC dc(this);
    dc.SetFont(m_note->GetFont());
    const wxSize text = dc.GetTextExtent(m_note->GetLabel());
    const int lines = text.x / noteWidth + 1;
    const int noteHeight = lines * text.y;
    const int noteTop = applyLineTop - 10 - noteHeight;
    m_note->SetSize(noteLeft, noteTop, noteWidth, noteHeight);
    m_note->Wrap(noteWidth);
    m_tipIcon->Move(0, noteTop + 2);

    const wxSize deselect = m_deselectAll->GetBestSize();
    const int buttonTop = noteTop - kGap - deselect.y;
    m_deselectAll->SetSize(client.x - kGap - deselect.x, buttonTop, deselect.x, deselect.y);
    const wxSize select = m_selectAll->GetBestSize();
    m_selectAll->SetSize(m_deselectAll->GetPosition().x - kGap - select.x, buttonTop, select.x,
                         select.y);

    for (wxStaticLine* line : m_headingLines) {
        const wxPoint position = line->GetPosition();
        line->SetSize(position.x, position.y, std::max(1, client.x - kGap - position.x), 1);
    }
    const int listTop = m_listLine->GetPosition().y + 1 + kGap;
    m_list->SetSize(kGap, listTop, client.x - 2 * kGap, std::max(0, buttonTop - kGap - listTop));
}

} // namespace kestrix
