#pragma once

#include <vector>
#include <wx/panel.h>

class wxBitmapButton;
class wxStaticText;

namespace kestrix::gui {

// A bar with a title, a back and a next button over a stack of pages of which one is
// shown. The bar only shows what it is told; which page follows which is its owner's
// business (OnBack and OnNext). A page that leaves or comes into view is told through its
// hooks (CGuiPageHooks).
class CGuiOfficeBar : public wxPanel {
public:
    CGuiOfficeBar(wxWindow* parent, wxWindowID id);

    // Where the pages are made: their parent window.
    wxWindow* GetPageParent() const { return m_pages; }
    // Shows `page` (a child of GetPageParent) and hides every other one; null hides all.
    void ShowPageWindow(wxWindow* page);
    wxWindow* GetShownPage() const { return m_shown; }

    void SetTitle(const wxString& title);
    wxString GetTitle() const;
    void EnableBack(bool enable);
    void EnableNext(bool enable);
    bool IsBackEnabled() const;
    bool IsNextEnabled() const;

protected:
    // The back and next buttons were pressed.
    virtual void OnBack() {}
    virtual void OnNext() {}

private:
    wxStaticText* m_title = nullptr;
    wxBitmapButton* m_back = nullptr;
    wxBitmapButton* m_next = nullptr;
    wxPanel* m_pages = nullptr;
    wxWindow* m_shown = nullptr;
};

} // namespace kestrix::gui
