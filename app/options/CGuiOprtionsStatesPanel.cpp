#include "app/options/CGuiOprtionsStatesPanel.h"

#include "app/options/CDlgICategoriesPanel.h"
#include "app/options/CDlgICategoriesPanel2.h"
#include "app/options/CDlgIStates.h"
#include "app/options/COptionsPanelHost.h"
#include "app/options/CPanelCategories.h"
#include "platform/gui/CGuiTabPowerPoint.h"

namespace kestrix {

namespace {

// A page another part of the program did not give: an empty one in its place.
wxWindow* OrEmpty(wxWindow* page, wxWindow* parent) {
    return page ? page : new wxPanel(parent, wxID_ANY);
}

} // namespace

CGuiOprtionsStatesPanel::CGuiOprtionsStatesPanel(wxWindow* parent, COptionsPanelHost& host)
    : gui::CGuiOfficeBar(parent, kId)
    , m_host(host) {
    CreatePages();
    Attach();
}

CGuiOprtionsStatesPanel::~CGuiOprtionsStatesPanel() {
    Unregister();
}

void CGuiOprtionsStatesPanel::CreatePages() {
    EnableBack(false);
    EnableNext(true);
    wxWindow* stack = GetPageParent();

    m_tabsCategories = new gui::CGuiTabPowerPoint(stack, kIdTabsCategories);
    m_tabsCategories->SetTabColours(kTabsInactive, kTabsCategoriesActive);
    m_categories = new CDlgICategoriesPanel(m_tabsCategories, m_host);
    m_allSites = new CDlgICategoriesPanel2(m_tabsCategories, m_host);
    // The criteria take the Categories tab's count while All Sites is out of view.
    m_allSites->SetOnSaved([this] { m_categories->GetPanel()->RefreshCount(); });
    AddPage(kPageCategories, m_tabsCategories);
    m_tabsCategories->AddTab(m_categories, kTabCategories);
    m_tabsCategories->AddTab(m_allSites, kTabAllSites);

    m_tabsSearchOptions = new gui::CGuiTabPowerPoint(stack, kIdTabsSearchOptions);
    m_tabsSearchOptions->SetTabColours(kTabsInactive, kTabsSearchOptionsActive);
    m_states = new CDlgIStates(m_tabsSearchOptions, m_host);
    m_tabsSearchOptions->AddTab(m_states, kTabStates);
    m_tabsSearchOptions->AddTab(
        OrEmpty(m_host.CreateMiscellaneousPage(m_tabsSearchOptions), m_tabsSearchOptions),
        kTabMiscellaneous);
    AddPage(kPageSearchOptions, m_tabsSearchOptions);

    const int plugIns = AddPage(kPagePlugIns, OrEmpty(m_host.CreatePlugInsPage(stack), stack));
    m_pages.SetPlugInsPage(static_cast<unsigned>(plugIns));
    SelectPage(0);
}

int CGuiOprtionsStatesPanel::AddPage(const std::string& title, wxWindow* window) {
    const int index = m_pages.AddPage(title, window != nullptr);
    if (index < 0) {
        return -1;
    }
    if (window->GetParent() != GetPageParent()) {
        window->Reparent(GetPageParent());
    }
    if (window != GetShownPage()) {
        window->Hide();
    }
    m_windows.push_back(window);
    return index;
}

bool CGuiOprtionsStatesPanel::SelectPage(int index) {
    const int before = m_pages.GetCurrent();
    if (!m_pages.Select(index)) {
        return false;
    }
    if (m_pages.GetCurrent() != before) {
        ShowPageWindow(m_windows[static_cast<size_t>(index)]);
    }
    ShowState();
    return true;
}

void CGuiOprtionsStatesPanel::ShowState() {
    if (m_pages.IsValidPage(m_pages.GetCurrent())) {
        SetTitle(wxString::FromUTF8(m_pages.GetTitle(m_pages.GetCurrent())));
    }
    EnableBack(m_pages.IsBackEnabled());
    EnableNext(m_pages.IsNextEnabled());
}

void CGuiOprtionsStatesPanel::PreviousPage() {
    SelectPage(m_pages.GetCurrent() - 1);
}

void CGuiOprtionsStatesPanel::NextPage() {
    SelectPage(m_pages.GetCurrent() + 1);
}

void CGuiOprtionsStatesPanel::ShowCategoriesPage() {
    SelectPage(0);
    m_tabsCategories->SelectTab(0);
}

void CGuiOprtionsStatesPanel::ShowMiscellaneousTab() {
    SelectPage(1);
    m_tabsSearchOptions->SelectTab(1);
}

void CGuiOprtionsStatesPanel::OnSearchStarting(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchStarting(doc);
    const int before = m_pages.GetCurrent();
    m_pages.OnSearchStarting();
    if (m_pages.GetCurrent() != before) {
        ShowPageWindow(m_windows[static_cast<size_t>(m_pages.GetCurrent())]);
    }
    ShowState();
}

void CGuiOprtionsStatesPanel::OnSearchDone(CKestrixDoc* doc) {
    CKestrixEventsListener::OnSearchDone(doc);
    CallAfter([this] {
        m_pages.OnSearchDone();
        ShowState();
    });
}

} // namespace kestrix
