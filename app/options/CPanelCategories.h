#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/config/CCategoriesSelection.h"
#include "platform/gui/CGuiWorkPanel.h"

#include <atomic>
#include <map>
#include <string>
#include <wx/bitmap.h>

namespace kestrix {

class CCheckBoxCatSelState;
class COptionsPanelHost;
namespace gui {
class CGuiImageLinkButton;
}

// The scrolling list of the Categories tab: every category of the categories file as a
// bold caption; one category at a time expanded into its action links and a box per
// site. It keeps the selected-sites count, tells it to the main window and the criteria,
// and writes the ticks back when the category is collapsed, the tab is hidden, a search
// starts and the application closes.
//
// The windows mirror the selection (CCategoriesSelection); they are made with ids of
// wx's own and mapped to the selection's numbers. Clicks that rebuild rows run after the
// click's event, never inside it. UI thread; events from other threads are posted to it.
class CPanelCategories final : public gui::CGuiWorkPanel, public CKestrixEventsListener {
public:
    static constexpr int kId = 9992;
    static constexpr int kCaptionHeight = 16;
    static constexpr int kLinkOffset = 20;
    static constexpr int kBoxOffset = 25;
    // Expanding a caption within this many pixels of the bottom scrolls down this much.
    static constexpr int kBottomZone = 60;
    static constexpr int kExpandScroll = 80;

    CPanelCategories(wxWindow* parent, COptionsPanelHost& host, unsigned long backColour);
    ~CPanelCategories() override;

    void Rebuild();
    void ExpandCategory(int id);
    void CollapseCategory(int id);
    // The tab is shown (rebuild and expand the remembered category, once the program
    // has started) or hidden (collapse, writing the ticks).
    void UpdateFromConfig(bool show);
    void SetExpandedSites(int id, bool state);
    // Another tab wrote the file: the count follows it (while no category is open).
    void RefreshCount();
    // A click on the control with the selection's number `id`, as the user makes it.
    void OnClick(int id);
    // The category whose caption reads exactly `text`; 0 when none.
    int FindControlIdByText(const std::string& text) const;

    const CCategoriesSelection& GetSelection() const { return m_selection; }
    // The window of a selection number, or null.
    wxWindow* FindControl(int id) const;

    // --- Events ---
    void OnAppStarted(CKestrixApp* app) override;
    void OnSearchStarting(CKestrixDoc* doc) override;
    void FillSearchInfo(CKestrixDoc* doc, IManageJobSearchInfo* info) override;
    void OnSearchDone(CKestrixDoc* doc) override;
    void OnCategoriesUpdating(CKestrixDoc* doc) override;
    void OnCategoriesUpdated(CKestrixDoc* doc, bool changed) override;
    void OnConfigChanged(CKestrixDoc* doc) override;
    void OnNewSearch(CKestrixDoc* doc) override;
    void OnShowCategory(CKestrixApp* app, const std::string& category) override;
    void OnAppClosing() override;

private:
    void RebuildAndExpand();
    void AddRow(wxWindow* after, wxWindow* window, int id, int offset);
    void RemoveRows();
    void DropAll();
    void PostCount();
    void Report(CCategoriesSelection::SaveResult result, const std::string& error);
    void PaintCaption(int id);
    // Enables or disables the boxes and the action links; captions stay enabled.
    void EnableRows(bool enable);
    void EnableAll();

    COptionsPanelHost& m_host;
    unsigned long m_backColour;
    CCategoriesSelection m_selection;
    std::map<int, wxWindow*> m_controls; // selection number -> window
    std::atomic<int> m_countForCriteria{0};
    bool m_inView = false;
    wxBitmap m_collapsed;
    wxBitmap m_expanded;
    wxBitmap m_edit;
    wxBitmap m_selectAll;
    wxBitmap m_deselectAll;
    wxBitmap m_remove;
};

} // namespace kestrix
