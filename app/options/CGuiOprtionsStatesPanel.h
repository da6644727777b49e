#pragma once

#include "app/options/COptionsPages.h"
#include "core/base/CKestrixEventsListener.h"
#include "platform/gui/CGuiOfficeBar.h"

#include <vector>

namespace kestrix {

class CDlgICategoriesPanel;
class CDlgICategoriesPanel2;
class CDlgIStates;
class COptionsPanelHost;
namespace gui {
class CGuiTabPowerPoint;
}

// The options work panel docked at the right of the main window: a title, back and
// next buttons, and its pages: "Categories" (the "  Categories  " and "  All Sites  "
// tabs), "Search Options" (the "  States  " and "  Miscellaneous  " tabs), "Plug-Ins",
// then a page per plug-in the frame adds.
class CGuiOprtionsStatesPanel final : public gui::CGuiOfficeBar, public CKestrixEventsListener {
public:
    static constexpr int kId = 107;
    static constexpr int kIdTabsCategories = 13108;
    static constexpr int kIdTabsSearchOptions = 13107;
    static constexpr unsigned long kTabsCategoriesActive = 0xF7F8F9;
    static constexpr unsigned long kTabsSearchOptionsActive = 0xF9F7F8;
    static constexpr unsigned long kTabsInactive = 0xFFFFFF;

    static constexpr const char* kPageCategories = "Categories";
    static constexpr const char* kPageSearchOptions = "Search Options";
    static constexpr const char* kPagePlugIns = "Plug-Ins";
    static constexpr const char* kTabCategories = "  Categories  ";
    static constexpr const char* kTabAllSites = "  All Sites  ";
    static constexpr const char* kTabStates = "  States  ";
    static constexpr const char* kTabMiscellaneous = "  Miscellaneous  ";

    CGuiOprtionsStatesPanel(wxWindow* parent, COptionsPanelHost& host);
    ~CGuiOprtionsStatesPanel() override;

    // Appends a page (a child of GetPageParent); -1 when there is no window.
    int AddPage(const std::string& title, wxWindow* window);
    bool SelectPage(int index);
    void PreviousPage();
    void NextPage();
    void ShowCategoriesPage();
    void ShowMiscellaneousTab();
    bool IsValidPage(int index) const { return m_pages.IsValidPage(index); }
    int GetCurrentPage() const { return m_pages.GetCurrent(); }

    CDlgICategoriesPanel* GetCategoriesPanel() const { return m_categories; }
    CDlgICategoriesPanel2* GetAllSitesPanel() const { return m_allSites; }
    CDlgIStates* GetStatesPanel() const { return m_states; }
    gui::CGuiTabPowerPoint* GetCategoriesTabs() const { return m_tabsCategories; }
    gui::CGuiTabPowerPoint* GetSearchOptionsTabs() const { return m_tabsSearchOptions; }

    void OnSearchStarting(CKestrixDoc* doc) override;
    void OnSearchDone(CKestrixDoc* doc) override;

protected:
    void OnBack() override { PreviousPage(); }
    void OnNext() override { NextPage(); }

private:
    void CreatePages();
    void ShowState();

    COptionsPanelHost& m_host;
    COptionsPages m_pages;
    std::vector<wxWindow*> m_windows; // by page index
    gui::CGuiTabPowerPoint* m_tabsCategories = nullptr;
    gui::CGuiTabPowerPoint* m_tabsSearchOptions = nullptr;
    CDlgICategoriesPanel* m_categories = nullptr;
    CDlgICategoriesPanel2* m_allSites = nullptr;
    CDlgIStates* m_states = nullptr;
};

} // namespace kestrix
