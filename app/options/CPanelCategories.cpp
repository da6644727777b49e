#include "app/options/CPanelCategories.h"

#include "app/options/CCheckBoxCatSelState.h"
#include "app/options/COptionsPanelHost.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/gui/CGuiImageLinkButton.h"

#include <wx/artprov.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace kestrix {

namespace {

constexpr const char* kLabel = "Categories";

wxBitmap Art(const wxArtID& id) {
    return wxArtProvider::GetBitmap(id, wxART_MENU, wxSize(16, 16));
}

struct LinkLook {
    const char* text;
    const char* tip;
    bool strong;
};

LinkLook LookOf(CCategoriesSelection::LinkKind kind) {
    switch (kind) {
    case CCategoriesSelection::LinkKind::edit:
        return {"Edit Category ...", "Edit the name of category", false};
    case CCategoriesSelection::LinkKind::selectAll:
        return {"Select All", "Select all sites from category", true};
    case CCategoriesSelection::LinkKind::deselectAll:
        return {"Deselect All", "Clears selected state of all sites from category", false};
    case CCategoriesSelection::LinkKind::removeCategory:
        return {"Remove Category", "Remove category from list", true};
    }
    return {"", "", false};
}

} // namespace

CPanelCategories::CPanelCategories(wxWindow* parent, COptionsPanelHost& host,
                                   unsigned long backColour)
    : gui::CGuiWorkPanel(parent, kId)
    , m_host(host)
    , m_backColour(backColour)
    , m_selection(host.GetCategoriesFile())
    , m_collapsed(Art(wxART_GO_FORWARD))
    , m_expanded(Art(wxART_GO_DOWN))
    , m_edit(Art(wxART_EDIT))
    , m_selectAll(Art(wxART_TICK_MARK))
    , m_deselectAll(Art(wxART_CROSS_MARK))
    , m_remove(Art(wxART_DELETE)) {
    SetBackgroundColour(wxColour(backColour));
    Attach();
}

CPanelCategories::~CPanelCategories() {
    Unregister();
}

wxWindow* CPanelCategories::FindControl(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CPanelCategories::AddRow(wxWindow* after, wxWindow* window, int id, int offset) {
    InsertComponent(after, window, offset);
    m_controls[id] = window;
}

void CPanelCategories::PostCount() {
    m_countForCriteria = m_selection.GetCount();
    m_host.PostSitesCount(m_selection.GetCount());
}

void CPanelCategories::Report(CCategoriesSelection::SaveResult result, const std::string& error) {
    if (result == CCategoriesSelection::SaveResult::failed) {
        m_host.ReportError("The selected sites could not be saved: " + error);
    }
}

void CPanelCategories::DropAll() {
    RemoveAllComponents();
    m_controls.clear();
}

void CPanelCategories::Rebuild() {
    wxBusyCursor wait;
    Freeze();
    DropAll();
    auto* label = new wxStaticText(this, wxID_ANY, wxString());
    label->SetLabelText(kLabel);
    label->SetBackgroundColour(wxColour(m_backColour));
    AddRow(nullptr, label, CCategoriesSelection::kLabelId, 0);
    wxWindow* last = label;
    m_selection.Rebuild();
    const wxFont bold = GetFont().Bold();
    for (const CCategoriesSelection::Category& category : m_selection.GetCategories()) {
        auto* caption = new gui::CGuiImageLinkButton(
            this, wxID_ANY, wxString::FromUTF8(category.name), m_collapsed);
        caption->SetFont(bold);
        caption->SetUnderlined(false);
        caption->SetToolTip(wxString::FromUTF8(category.ToolTip()));
        caption->SetMinSize(wxSize(-1, kCaptionHeight));
        const int id = category.id;
        caption->Bind(wxEVT_BUTTON,
                      [this, id](wxCommandEvent&) { CallAfter([this, id] { OnClick(id); }); });
        AddRow(last, caption, id, 0);
        last = caption;
        PaintCaption(id);
    }
    PostCount();
    Relayout();
    Thaw();
}

void CPanelCategories::PaintCaption(int id) {
    const CCategoriesSelection::Category* category = m_selection.FindCategory(id);
    auto* caption = dynamic_cast<gui::CGuiImageLinkButton*>(FindControl(id));
    if (!category || !caption) {
        return;
    }
    caption->SetTextColor(category->selected ? CCategoriesSelection::kColourSelected
                                             : CCategoriesSelection::kColourNormal);
    caption->SetImage(m_selection.GetExpandedId() == id ? m_expanded : m_collapsed);
}

void CPanelCategories::ExpandCategory(int id) {
    wxBusyCursor wait;
    const bool isSearching = m_host.IsSearching();
    wxWindow* caption = FindControl(id);
    if (!caption || !m_selection.FindCategory(id)) {
        return;
    }
    if (m_selection.GetExpandedId() != 0 && m_selection.GetExpandedId() != id) {
        CollapseCategory(m_selection.GetExpandedId());
    }
    Freeze();
    std::string error;
    m_selection.Expand(id, &error);
    const CCategoriesSelection::Category* category = m_selection.FindCategory(id);
    wxWindow* last = caption;
    for (const CCategoriesSelection::Link& link : m_selection.GetLinks()) {
        const LinkLook look = LookOf(link.kind);
        wxBitmap image = link.kind == CCategoriesSelection::LinkKind::edit          ? m_edit
                         : link.kind == CCategoriesSelection::LinkKind::selectAll   ? m_selectAll
                         : link.kind == CCategoriesSelection::LinkKind::deselectAll ? m_deselectAll
                                                                                    : m_remove;
        auto* row = new gui::CGuiImageLinkButton(this, wxID_ANY, look.text, image);
        row->SetToolTip(look.tip);
        if (look.strong) {
            row->SetTextColor(CCategoriesSelection::kColourStrongLink);
        }
        row->Enable(!isSearching);
        const int linkId = link.id;
        row->Bind(wxEVT_BUTTON, [this, linkId](wxCommandEvent&) {
            CallAfter([this, linkId] { OnClick(linkId); });
        });
        AddRow(last, row, link.id, kLinkOffset);
        last = row;
    }
    const std::uint32_t generation = m_selection.GetGeneration();
    for (const CCategoriesSelection::SiteBox& site : m_selection.GetBoxes()) {
        auto* box = new CCheckBoxCatSelState(this, category->name, site.custom, site.name);
        box->SetFont(GetParent()->GetFont());
        box->SetBackColour(m_backColour);
        box->SetToolTip(wxString::FromUTF8(site.ToolTip()));
        box->SetState(site.state);
        box->Enable(!isSearching);
        const int boxId = site.id;
        // The state goes with the event: a quick tick and untick count as they happened.
        box->Bind(wxEVT_CHECKBOX, [this, generation, boxId](wxCommandEvent& event) {
            if (m_selection.OnBoxClicked(generation, boxId, event.IsChecked())) {
                PostCount();
            }
        });
        AddRow(last, box, site.id, kBoxOffset);
        last = box;
    }
    PaintCaption(id);
    Relayout();
    const int top = caption->GetPosition().y;
    const int height = GetClientSize().y;
    if (top >= height - kBottomZone && top < height) {
        ScrollByPixels(kExpandScroll);
    }
    Thaw();
    if (!error.empty()) {
        m_host.ReportError("The selected sites could not be saved: " + error);
    }
}

void CPanelCategories::RemoveRows() {
    for (auto it = m_controls.begin(); it != m_controls.end();) {
        const int id = it->first;
        if (id != CCategoriesSelection::kLabelId && !m_selection.FindCategory(id)) {
            RemoveComponent(it->second);
            it = m_controls.erase(it);
        } else {
            ++it;
        }
    }
}

void CPanelCategories::CollapseCategory(int id) {
    if (id == 0 || id != m_selection.GetExpandedId()) {
        return;
    }
    wxBusyCursor wait;
    Freeze();
    const int boxes = static_cast<int>(m_selection.GetBoxes().size());
    std::string error;
    const CCategoriesSelection::SaveResult result = m_selection.Collapse(id, &error);
    RemoveRows();
    if (GetClientSize().y < 20 * boxes) {
        ScrollToTop();
    }
    PaintCaption(id);
    Relayout();
    Thaw();
    Report(result, error);
}

void CPanelCategories::UpdateFromConfig(bool show) {
    m_inView = show;
    if (!show) {
        CollapseCategory(m_selection.GetExpandedId());
        return;
    }
    if (m_host.IsAppStarted()) {
        RebuildAndExpand();
    }
}

void CPanelCategories::RebuildAndExpand() {
    wxBusyCursor wait;
    Rebuild();
    // Only a panel in view opens a category: hiding it closes every one.
    if (const int remembered = m_selection.GetRememberedId(); remembered != 0 && m_inView) {
        ExpandCategory(remembered);
    }
    if (m_host.IsSearching()) {
        EnableRows(false);
    }
}

void CPanelCategories::SetExpandedSites(int id, bool state) {
    if (!m_selection.SetExpandedSites(id, state)) {
        return;
    }
    for (const CCategoriesSelection::SiteBox& site : m_selection.GetBoxes()) {
        if (auto* box = dynamic_cast<CCheckBoxCatSelState*>(FindControl(site.id))) {
            box->SetState(site.state);
        }
    }
    PaintCaption(id);
    PostCount();
}

void CPanelCategories::RefreshCount() {
    if (m_selection.Recount()) {
        PostCount();
    }
}

void CPanelCategories::OnClick(int id) {
    const CCategoriesSelection::Click click = m_selection.ClassifyClick(id);
    switch (click.kind) {
    case CCategoriesSelection::ClickKind::caption: {
        const int expanded = m_selection.GetExpandedId();
        if (expanded != 0) {
            CollapseCategory(expanded);
        }
        if (expanded == click.categoryId) {
            m_selection.ForgetRemembered();
        } else {
            ExpandCategory(click.categoryId);
        }
        break;
    }
    case CCategoriesSelection::ClickKind::deselectAll:
        SetExpandedSites(click.categoryId, false);
        break;
    case CCategoriesSelection::ClickKind::selectAll:
        SetExpandedSites(click.categoryId, true);
        break;
    case CCategoriesSelection::ClickKind::edit:
    case CCategoriesSelection::ClickKind::removeCategory:
        // Editing and removing categories are the panel's commands, made with them.
    case CCategoriesSelection::ClickKind::none:
        break;
    }
}

int CPanelCategories::FindControlIdByText(const std::string& text) const {
    return m_selection.FindCategoryByCaption(text);
}

void CPanelCategories::EnableRows(bool enable) {
    for (const auto& [id, window] : m_controls) {
        if (id >= CCategoriesSelection::kFirstCategoryId * CCategoriesSelection::kEditFactor) {
            window->Enable(enable);
        }
    }
}

void CPanelCategories::EnableAll() {
    for (const auto& entry : m_controls) {
        entry.second->Enable(true);
    }
}

// --- Events ---

void CPanelCategories::OnAppStarted(CKestrixApp* app) {
    CKestrixEventsListener::OnAppStarted(app);
    CallAfter([this] { RebuildAndExpand(); });
}

void CPanelCategories::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    // Written now: the search reads the file once it has started.
    std::string error;
    Report(m_selection.SaveExpanded(&error), error);
    CallAfter([this] { EnableRows(false); });
}

void CPanelCategories::FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) {
    if (info) {
        info->SetSitesCount(m_countForCriteria.load());
    }
}

void CPanelCategories::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    CallAfter([this] { EnableAll(); });
}

void CPanelCategories::OnCategoriesUpdating(CKestrixDoc* /*doc*/) {
    CallAfter([this] { EnableRows(false); });
}

void CPanelCategories::OnCategoriesUpdated(CKestrixDoc* /*doc*/, bool changed) {
    if (changed) {
        CallAfter([this] { RebuildAndExpand(); });
    }
}

void CPanelCategories::OnConfigChanged(CKestrixDoc* /*doc*/) {
    CallAfter([this] { RebuildAndExpand(); });
}

void CPanelCategories::OnNewSearch(CKestrixDoc* /*doc*/) {
    // The new search clears the files; what the boxes hold is dropped unwritten.
    m_selection.Discard();
    Freeze();
    DropAll();
    Thaw();
}

void CPanelCategories::OnShowCategory(CKestrixApp* /*app*/, const std::string& category) {
    if (const int expanded = m_selection.GetExpandedId()) {
        CallAfter([this, expanded] { OnClick(expanded); });
    }
    if (const int id = FindControlIdByText(category)) {
        CallAfter([this, id] { OnClick(id); });
    }
}

void CPanelCategories::OnAppClosing() {
    CKestrixEventsListener::OnAppClosing();
    CollapseCategory(m_selection.GetExpandedId());
}

} // namespace kestrix
