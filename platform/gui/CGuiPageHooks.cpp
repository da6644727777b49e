#include "platform/gui/CGuiPageHooks.h"

#include <wx/window.h>

namespace kestrix::gui {

void CGuiPageHooks::Notify(wxWindow* page, bool shown) {
    if (auto* hooks = dynamic_cast<CGuiPageHooks*>(page)) {
        if (shown) {
            hooks->OnPageShown();
        } else {
            hooks->OnPageHidden();
        }
    }
}

} // namespace kestrix::gui
