#pragma once

#include "app/dialogs/CDialogEx.h"
#include "app/options/CUiGuard.h"
#include "core/base/CKestrixEventsListener.h"
#include "core/config/CStatesSelection.h"
#include "platform/gui/CGuiPageHooks.h"

#include <map>
#include <mutex>
#include <optional>

class wxButton;
class wxCheckBox;
class wxStaticLine;
class wxStaticText;

namespace kestrix {

class CGuiPostDateRadio;
class COptionsPanelHost;
class CStatesPanel;
class CStaticIcon;

// The "  States  " tab: "All States", a box per state, a summary line, Clear, and the
// posting-period options. Both lists are read from the configuration file on the pool
// when the tab is made and whenever the configuration changes; the ticks are written back
// when the tab is hidden and when the program closes, and go into the criteria of every
// search.
class CDlgIStates final : public CDialogPage,
                          public gui::CGuiPageHooks,
                          public CKestrixEventsListener {
public:
    static constexpr int kIdHeader = 1002;
    static constexpr int kIdSeparatorTop = 1003;
    static constexpr int kIdSeparatorBottom = 1005;
    static constexpr int kIdAllStates = CStatesSelection::kAllStatesId;
    static constexpr int kIdClear = 1008;
    static constexpr int kIdIcon = 1017;
    static constexpr int kIdSummary = 1009;
    static constexpr int kIdPostingHeader = 1004;
    static constexpr unsigned long kBackColour = 0xF9F7F8;

    CDlgIStates(wxWindow* parent, COptionsPanelHost& host);
    ~CDlgIStates() override;

    const CStatesSelection& GetSelection() const { return m_selection; }
    CStatesPanel* GetPanel() const { return m_panel; }
    wxCheckBox* GetAllStatesBox() const { return m_allStates; }
    // The radio of an option id, or null.
    CGuiPostDateRadio* FindRadio(int id) const;

    // Reads both lists on the pool; they come back to ApplyContents.
    void Load();
    // A box (3000 for "All States") was clicked and left `checked`.
    void OnBoxClicked(int id, bool checked);
    void OnRadioClicked(int id);
    void OnClear();
    // Writes the ticks; a failure is told to the user.
    void SaveStates();

    void OnPageShown() override {}
    void OnPageHidden() override;

    void OnSearchStarting(CKestrixDoc* doc) override;
    void FillSearchInfo(CKestrixDoc* doc, IManageJobSearchInfo* info) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnConfigChanged(CKestrixDoc* doc) override;
    void OnAppClosing() override;

protected:
    bool OnInitDialog() override;
    void RecalcLayout() override;

private:
    void ApplyContents(CStatesSelection::Contents contents);
    void SyncControls();
    void UpdateSummary();

    COptionsPanelHost& m_host;
    CStatesSelection m_selection;
    CUiGuard m_guard;

    // What the criteria get, kept apart for FillSearchInfo on whichever thread asks.
    std::mutex m_criteriaLock;
    CStatesSelection m_criteria;

    wxStaticText* m_header = nullptr;
    wxStaticLine* m_separatorTop = nullptr;
    wxStaticLine* m_separatorBottom = nullptr;
    wxCheckBox* m_allStates = nullptr;
    wxButton* m_clear = nullptr;
    CStatesPanel* m_panel = nullptr;
    CStaticIcon* m_icon = nullptr;
    wxStaticText* m_summary = nullptr;
    wxStaticText* m_postingHeader = nullptr;
    std::map<int, CGuiPostDateRadio*> m_radios; // by option id, in id order
};

} // namespace kestrix
