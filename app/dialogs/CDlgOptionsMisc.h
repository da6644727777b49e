#pragma once

#include "app/dialogs/CDialogEx.h"
#include "core/base/CKestrixEventsListener.h"
#include "platform/gui/CGuiPageHooks.h"
#include "core/config/COptionsMiscModel.h"

#include <vector>
#include <wx/timer.h>
#include <wx/weakref.h>

class wxButton;
class wxCheckBox;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

namespace kestrix {

class CConfigData;
class CPanelSearchStrings;
class CStaticIcon;
namespace gui {
class CBalloonHelp;
}

// The Miscellaneous option tab: where links open, the search time-out, whether Enter
// starts a search, and the stored search strings, of which the unchecked ones are
// removed on Apply. It mirrors a COptionsMiscModel in its controls and hands every user
// change to it; the first change enables Apply and, 250 ms later, shows a balloon
// pointing at it. The options panel that hosts it calls InitDialog() once it is made and
// OnShown() whenever it shows the tab.
//
// UI thread; its listener callbacks post their work to it (CallAfter).
class CDlgOptionsMisc final : public CDialogPage,
                              public CKestrixEventsListener,
                              public gui::CGuiPageHooks {
public:
    enum Id : int {
        kIdTimeout = 1065,
        kIdAutoStart = 1066,
        kIdDefaultBrowser = 1063,
        kIdOwnBrowser = 1064,
        kIdDeselectAll = 1069,
        kIdSelectAll = 1070,
        kIdApply = 1071,
        kIdTipIcon = 1032,
        kIdNote = 1033,
        kIdList = 9993,
    };
    static constexpr unsigned long kBackground = 0xF7F8F9; // COLORREF
    static constexpr int kTimerBalloon = 1;
    static constexpr int kBalloonDelayMs = 250;
    static constexpr int kBalloonShownMs = 5000;
    static constexpr const char* kBalloonTitle = "Apply changes";
    static constexpr const char* kBalloonText =
        "Please click Apply button to apply the changes\r\nyou have just made.";

    CDlgOptionsMisc(wxWindow* parent, CConfigData& config);
    ~CDlgOptionsMisc() override;

    // The tab was shown: the list is read again.
    void OnShown();
    void OnPageShown() override { OnShown(); }
    // Apply (also the panel's OK).
    void Apply();

    COptionsMiscModel& GetModel() { return m_model; }
    CPanelSearchStrings* GetList() const { return m_list; }
    gui::CBalloonHelp* GetBalloon() const;

    // --- Listener events ---
    void OnSearchStarting(CKestrixDoc* doc) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnSearchForChanged(CKestrixDoc* doc, const std::string& text) override;
    void OnSettingChange(CKestrixApp* app) override;

protected:
    bool OnInitDialog() override;
    void RecalcLayout() override;

private:
    void CreateControls();
    // The model's values in the controls.
    void ShowMembers();
    void DetectBrowserBoxes();
    // A change the model took: the first one enables Apply and starts the balloon timer.
    void Changed(bool enabledApply);
    void EnableSearchControls(bool enable);
    void ShowBalloon();
    void CloseBalloon();
    void OnCheck(wxCommandEvent& event);
    void OnTimeoutText(wxCommandEvent& event);

    COptionsMiscModel m_model;
    wxCheckBox* m_defaultBrowser = nullptr;
    wxCheckBox* m_ownBrowser = nullptr;
    wxTextCtrl* m_timeout = nullptr;
    wxCheckBox* m_autoStart = nullptr;
    CPanelSearchStrings* m_list = nullptr;
    wxButton* m_selectAll = nullptr;
    wxButton* m_deselectAll = nullptr;
    CStaticIcon* m_tipIcon = nullptr;
    wxStaticText* m_note = nullptr;
    wxButton* m_apply = nullptr;
    std::vector<wxStaticLine*> m_headingLines;
    wxStaticLine* m_listLine = nullptr;  // above the list
    wxStaticLine* m_applyLine = nullptr; // above Apply
    wxTimer m_balloonTimer;
    wxWeakRef<gui::CBalloonHelp> m_balloon;
    bool m_showing = false; // the tab sets its controls: no user change
};

} // namespace kestrix
