#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/document/CToolBarSearchForModel.h"

#include <string>
#include <wx/toolbar.h>

class wxChoice;
class wxComboBox;
class wxStaticText;

namespace kestrix {

class CKestrixDoc;
class IThreadPool;

// The search tool bar: "Search for:", the search-string box with its history, the
// search-type box, Go and Stop. It mirrors a CToolBarSearchForModel in its boxes, hands
// the string and the type to every search, starts one on Enter when automatic start is
// set, and keeps its boxes disabled while a search runs; Go and Stop follow the
// document's command states. The frame places it.
//
// UI thread. Its listener callbacks post their work to it (CallAfter), so callbacks from
// other threads touch no control, and work still queued when the bar goes is dropped with
// its pending events.
class CToolBarSearchFor final : public wxToolBar, public CKestrixEventsListener {
public:
    static constexpr int kIdLabel = 1056;
    static constexpr int kIdSearchFor = 32792;
    static constexpr int kIdSearchType = 32794;
    static constexpr int kIdGo = 32775;
    static constexpr int kIdStop = 32782;
    static constexpr int kSearchForWidth = 250;
    static constexpr int kSearchTypeWidth = 80;

    // `configFile` holds the history; `pool` (not owned) takes the saves of starting
    // searches, null: the application pool. Joins the listeners at once.
    CToolBarSearchFor(wxWindow* parent, CKestrixDoc& doc, std::string configFile,
                      IThreadPool* pool = nullptr);
    ~CToolBarSearchFor() override;

    // Both boxes afresh from the configuration file.
    void Reload();

    wxComboBox* GetSearchForBox() const { return m_searchFor; }
    wxChoice* GetSearchTypeBox() const { return m_searchType; }
    CToolBarSearchForModel& GetModel() { return m_model; }

    // --- Listener events ---
    void OnAppStarted(CKestrixApp* app) override;
    // Writes the whole history (UI thread).
    void OnAppClosing() override;
    void OnSearchStarting(CKestrixDoc* doc) override;
    // The string and type for the criteria (UI thread).
    void FillSearchInfo(CKestrixDoc* doc, IManageJobSearchInfo* info) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnConfigChanged(CKestrixDoc* doc) override;

private:
    void BuildControls();
    void StartingSearch();
    void EnableBoxes(bool enable);
    void OnText(wxCommandEvent& event);
    void OnPick(wxCommandEvent& event);
    void OnTypePick(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnTool(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);

    CKestrixDoc& m_doc;
    CToolBarSearchForModel m_model;
    wxStaticText* m_label = nullptr;
    wxComboBox* m_searchFor = nullptr;
    wxChoice* m_searchType = nullptr;
    bool m_filling = false; // the bar sets its boxes: no user change
};

} // namespace kestrix
