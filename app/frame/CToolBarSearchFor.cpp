#include "app/frame/CToolBarSearchFor.h"

#include "app/dialogs/StringTable.h"
#include "core/document/CKestrixDoc.h"

#include <algorithm>
#include <utility>
#include <wx/artprov.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

namespace kestrix {

namespace {

// A command's string-table entry is "status text\ntip".
struct CommandTexts {
    wxString status;
    wxString tip;
};

CommandTexts TextsOf(int id) {
    const std::string_view entry = FindString(id).value_or(std::string_view());
    const std::size_t cut = entry.find('\n');
    if (cut == std::string_view::npos) {
        return {wxString::FromUTF8(entry.data(), entry.size()), {}};
    }
    return {wxString::FromUTF8(entry.data(), cut),
            wxString::FromUTF8(entry.data() + cut + 1, entry.size() - cut - 1)};
}

wxBitmap ToolImage(const wxArtID& art) {
    return wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16));
}

} // namespace

CToolBarSearchFor::CToolBarSearchFor(wxWindow* parent, CKestrixDoc& doc, std::string configFile,
                                     IThreadPool* pool)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_HORZ_LAYOUT | wxTB_NODIVIDER)
    , m_doc(doc)
    , m_model(std::move(configFile), pool) {
    SetToolBitmapSize(wxSize(16, 15));
    BuildControls();
    m_searchFor->Bind(wxEVT_TEXT, &CToolBarSearchFor::OnText, this);
    m_searchFor->Bind(wxEVT_COMBOBOX, &CToolBarSearchFor::OnPick, this);
    m_searchFor->Bind(wxEVT_TEXT_ENTER, &CToolBarSearchFor::OnEnter, this);
    m_searchType->Bind(wxEVT_CHOICE, &CToolBarSearchFor::OnTypePick, this);
    Bind(wxEVT_TOOL, &CToolBarSearchFor::OnTool, this, kIdGo);
    Bind(wxEVT_TOOL, &CToolBarSearchFor::OnTool, this, kIdStop);
    Bind(wxEVT_UPDATE_UI, &CToolBarSearchFor::OnUpdateTool, this, kIdGo);
    Bind(wxEVT_UPDATE_UI, &CToolBarSearchFor::OnUpdateTool, this, kIdStop);
    Attach();
}

CToolBarSearchFor::~CToolBarSearchFor() {
    // First: no event reaches a bar that is going.
    Unregister();
}

void CToolBarSearchFor::BuildControls() {
    // The boxes' numbers lie above wx's window ids: they name the boxes' texts only.
    m_label = new wxStaticText(this, kIdLabel, "Search for:");
    AddControl(m_label);
    m_searchFor =
        new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                       wxSize(kSearchForWidth, -1), 0, nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_searchFor->SetToolTip(TextsOf(kIdSearchFor).tip);
    AddControl(m_searchFor);
    AddSeparator();
    // GTK's drop-down arrow takes more room than the width was meant for.
    const int typeWidth = std::max(kSearchTypeWidth, GetTextExtent("using And").x + 48);
    m_searchType = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(typeWidth, -1));
    m_searchType->SetToolTip(TextsOf(kIdSearchType).tip);
    AddControl(m_searchType);
    const CommandTexts go = TextsOf(kIdGo);
    AddTool(kIdGo, "Go  ", ToolImage(wxART_GO_FORWARD), go.tip);
    SetToolLongHelp(kIdGo, go.status);
    const CommandTexts stop = TextsOf(kIdStop);
    AddTool(kIdStop, "Stop  ", ToolImage(wxART_CROSS_MARK), stop.tip);
    SetToolLongHelp(kIdStop, stop.status);
    Realize();
}

void CToolBarSearchFor::Reload() {
    m_model.Reload();
    const CSearchHistory& history = m_model.GetHistory();
    m_filling = true;
    m_searchFor->Clear();
    for (const std::string& text : history.GetStrings()) {
        m_searchFor->Append(wxString::FromUTF8(text));
    }
    if (history.GetSelectedString() >= 0) {
        m_searchFor->SetSelection(history.GetSelectedString());
    }
    m_searchFor->ChangeValue(wxString::FromUTF8(history.GetText()));
    m_searchType->Clear();
    for (const std::string& type : history.GetTypes()) {
        m_searchType->Append(wxString::FromUTF8(type));
    }
    m_searchType->SetSelection(history.GetSelectedType());
    m_filling = false;
}

void CToolBarSearchFor::EnableBoxes(bool enable) {
    // The label stays as it is.
    m_searchFor->Enable(enable);
    m_searchType->Enable(enable);
}

void CToolBarSearchFor::StartingSearch() {
    CSearchHistory& history = m_model.GetHistory();
    if (m_model.OnSearchStarting()) {
        m_filling = true;
        m_searchFor->Append(wxString::FromUTF8(history.GetText()));
        m_searchFor->SetSelection(history.GetSelectedString());
        m_filling = false;
    }
    EnableBoxes(false);
    if (!history.GetText().empty()) {
        // The Miscellaneous tab lists what the history takes.
        m_doc.NotifySearchForChanged(history.GetText());
    }
}

// --- Controls ---

void CToolBarSearchFor::OnText(wxCommandEvent& event) {
    if (m_filling) {
        return;
    }
    m_model.GetHistory().SetText(event.GetString().utf8_string());
    m_doc.ScheduleSelectionRefresh();
}

void CToolBarSearchFor::OnPick(wxCommandEvent& event) {
    if (m_filling) {
        return;
    }
    m_model.GetHistory().SelectString(event.GetSelection());
    m_doc.ScheduleSelectionRefresh();
}

void CToolBarSearchFor::OnTypePick(wxCommandEvent& event) {
    if (!m_filling) {
        m_model.GetHistory().SelectType(event.GetSelection());
    }
}

void CToolBarSearchFor::OnEnter(wxCommandEvent& /*event*/) {
    m_model.OnEnter(m_doc);
}

void CToolBarSearchFor::OnTool(wxCommandEvent& event) {
    m_doc.OnCommand(static_cast<win::UINT>(event.GetId()));
}

void CToolBarSearchFor::OnUpdateTool(wxUpdateUIEvent& event) {
    event.Enable(m_doc.IsCommandEnabled(static_cast<win::UINT>(event.GetId())));
}

// --- Listener events ---

void CToolBarSearchFor::OnAppStarted(CKestrixApp* app) {
    CKestrixEventsListener::OnAppStarted(app);
    CallAfter([this] { Reload(); });
}

void CToolBarSearchFor::OnAppClosing() {
    CKestrixEventsListener::OnAppClosing();
    m_model.OnAppClosing();
}

void CToolBarSearchFor::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    CallAfter([this] { StartingSearch(); });
}

void CToolBarSearchFor::FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) {
    m_model.FillSearchInfo(info);
}

void CToolBarSearchFor::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    CallAfter([this] { EnableBoxes(true); });
}

void CToolBarSearchFor::OnConfigChanged(CKestrixDoc* /*doc*/) {
    CallAfter([this] { Reload(); });
}

} // namespace kestrix
