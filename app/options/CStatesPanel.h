#pragma once

#include "core/config/CStatesSelection.h"
#include "platform/gui/CGuiWorkPanel.h"

#include <functional>
#include <map>

namespace kestrix {

namespace gui {
class CGuiCheckBox;
}

// The scrolling column of state boxes of the States tab, one per state the selection
// holds, white, captioned with the state's name as it stands. A click tells the owner
// which state and the state the box was left in.
class CStatesPanel : public gui::CGuiWorkPanel {
public:
    static constexpr int kId = 104;
    static constexpr int kLeftOffset = 4;
    static constexpr unsigned long kBackColour = 0xFFFFFF;

    using ClickHandler = std::function<void(int id, bool checked)>;

    CStatesPanel(wxWindow* parent, ClickHandler onClick);

    // Makes the boxes match the selection: new states get a box, states gone lose theirs,
    // the others take the name and tick they have now.
    void Sync(const CStatesSelection& selection);
    gui::CGuiCheckBox* FindBox(int id) const;

private:
    ClickHandler m_onClick;
    std::map<int, gui::CGuiCheckBox*> m_boxes;
};

} // namespace kestrix
