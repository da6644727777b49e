#pragma once

#include "app/dialogs/CDialogEx.h"
#include "app/options/CSelectionWarning.h"
#include "app/options/CUiGuard.h"
#include "core/base/CKestrixEventsListener.h"
#include "core/config/CAllSitesList.h"
#include "platform/gui/CGuiPageHooks.h"

#include <atomic>
#include <functional>
#include <wx/timer.h>

class wxBitmapButton;
class wxButton;
class wxHeaderCtrlSimple;
class wxStaticText;

namespace kestrix {

class COptionsPanelHost;
class CStaticIcon;
class CWebListCtrl;

// The "  All Sites  " tab: every site of the categories file in one list under a bold
// header per category, three sort orders, Clear, and a count of its own. Each show loads
// the rows afresh on the application pool; each hide writes the ticks the user changed
// and drops the rows.
class CDlgICategoriesPanel2 final : public CDialogPage,
                                    public gui::CGuiPageHooks,
                                    public CKestrixEventsListener {
public:
    static constexpr int kIdIcon = 1025;
    static constexpr int kIdTitle = 1026;
    static constexpr int kIdTip = 1010;
    static constexpr int kIdAscending = 1052;
    static constexpr int kIdDescending = 1053;
    static constexpr int kIdByCategory = 1054;
    static constexpr int kIdClear = 1055;
    static constexpr int kIdList = 1049;
    static constexpr int kLoadTimerMs = 10;
    static constexpr unsigned long kBackColour = 0xF7F8F9;

    CDlgICategoriesPanel2(wxWindow* parent, COptionsPanelHost& host);
    ~CDlgICategoriesPanel2() override;

    const CAllSitesList& GetList() const { return m_list; }
    CWebListCtrl* GetListCtrl() const { return m_listCtrl; }
    bool IsInView() const { return m_inView; }
    bool IsWarning() const { return m_warning.IsWarning(); }

    // A row's box asks for `ticked` (a click or the space bar).
    void TickRow(std::size_t row, bool ticked);
    void Sort(CAllSitesList::SortMode mode);
    void OnClear();
    // Writes the changed ticks; a failure is told to the user. After a write `onSaved`
    // runs, so that the Categories tab's count follows the file.
    void Save();
    void SetOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }
    // Drops the rows and loads them again on the pool, in `restore` order.
    void Load(CAllSitesList::SortMode restore);
    void UpdateWarning();

    void OnPageShown() override;
    void OnPageHidden() override;

    void OnSearchStarting(CKestrixDoc* doc) override;
    void FillSearchInfo(CKestrixDoc* doc, IManageJobSearchInfo* info) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnConfigChanged(CKestrixDoc* doc) override;
    void OnSelectionChanged(CKestrixDoc* doc) override;
    void OnAppClosing() override;

protected:
    bool OnInitDialog() override;
    void RecalcLayout() override;

private:
    void OnLoadTimer(wxTimerEvent& event);
    void Accept(std::uint32_t generation, std::vector<CAllSitesList::Row> rows,
                CAllSitesList::SortMode restore);
    void PostCount();
    void EnableList(bool enable);

    COptionsPanelHost& m_host;
    CAllSitesList m_list;
    CSelectionWarning m_warning;
    CUiGuard m_guard;
    std::function<void()> m_onSaved;
    wxTimer m_loadTimer;
    bool m_inView = false;
    std::atomic<bool> m_visibleForCriteria{false};
    std::atomic<int> m_countForCriteria{0};

    CStaticIcon* m_icon = nullptr;
    wxStaticText* m_title = nullptr;
    wxStaticText* m_tip = nullptr;
    wxBitmapButton* m_ascending = nullptr;
    wxBitmapButton* m_descending = nullptr;
    wxBitmapButton* m_byCategory = nullptr;
    wxButton* m_clear = nullptr;
    wxHeaderCtrlSimple* m_header = nullptr;
    CWebListCtrl* m_listCtrl = nullptr;
};

} // namespace kestrix
