#pragma once

#include "app/dialogs/CDialogEx.h"
#include "app/options/CSelectionWarning.h"
#include "core/base/CKestrixEventsListener.h"
#include "platform/gui/CGuiPageHooks.h"

class wxButton;
class wxStaticText;

namespace kestrix {

class COptionsPanelHost;
class CPanelCategories;
class CStaticIcon;

// The "  Categories  " tab: a tip line that turns into a warning above 250 selected
// sites, a Clear button, and the categories panel below them. Showing the tab rebuilds
// the panel from the categories file; hiding it writes the open category's ticks.
class CDlgICategoriesPanel final : public CDialogPage,
                                   public gui::CGuiPageHooks,
                                   public CKestrixEventsListener {
public:
    static constexpr int kIdIcon = 1025;
    static constexpr int kIdTitle = 1060;
    static constexpr int kIdTip = 1010;
    static constexpr int kIdClear = 1055;
    static constexpr unsigned long kBackColour = 0xF7F8F9;

    CDlgICategoriesPanel(wxWindow* parent, COptionsPanelHost& host);
    ~CDlgICategoriesPanel() override;

    CPanelCategories* GetPanel() const { return m_panel; }
    bool IsWarning() const { return m_warning.IsWarning(); }
    // Clear: every selection of the categories file cleared, the panel read again.
    void OnClear();
    // The warning follows the count of criteria filled by every listener.
    void UpdateWarning();

    void OnPageShown() override;
    void OnPageHidden() override;

    void OnSearchStarting(CKestrixDoc* doc) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnSelectionChanged(CKestrixDoc* doc) override;

protected:
    bool OnInitDialog() override;
    void RecalcLayout() override;

private:
    COptionsPanelHost& m_host;
    CSelectionWarning m_warning;
    std::string m_tipText;
    CStaticIcon* m_icon = nullptr;
    wxStaticText* m_title = nullptr;
    wxStaticText* m_tip = nullptr;
    wxButton* m_clear = nullptr;
    CPanelCategories* m_panel = nullptr;
};

} // namespace kestrix
