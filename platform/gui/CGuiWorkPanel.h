#pragma once

#include <vector>
#include <wx/scrolwin.h>

class wxBoxSizer;

namespace kestrix::gui {

// A scrolling column of components stacked top to bottom in their order, each with a
// left offset. Components are child windows of the panel; removing one destroys it.
// Many changes in a row go inside one Freeze/Thaw and end with one Relayout.
class CGuiWorkPanel : public wxScrolledWindow {
public:
    CGuiWorkPanel(wxWindow* parent, wxWindowID id);

    // Appends a component, or inserts it right after `after` (at the top for null).
    void AddComponent(wxWindow* component, int leftOffset = 0);
    void InsertComponent(wxWindow* after, wxWindow* component, int leftOffset = 0);
    // Destroys the component; false when it is none of the panel's.
    bool RemoveComponent(wxWindow* component);
    void RemoveAllComponents();
    // The components in their order.
    std::vector<wxWindow*> GetComponents() const;
    bool IsComponent(const wxWindow* window) const;

    // Lays the column out again and sets the scrolled height.
    void Relayout();
    // Scrolls by `pixels` (down when positive); at least the scroll step.
    void ScrollByPixels(int pixels);
    void ScrollToTop();

    static constexpr int kScrollStep = 4;

private:
    wxBoxSizer* m_column = nullptr;
};

} // namespace kestrix::gui
