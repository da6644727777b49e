#include "app/dialogs/CWebBrowser.h"

#include <wx/window.h>

namespace kestrix {

CWebBrowser::CWebBrowser(wxWindow* parent, int id)
    : browser::WebBrowser(parent, id) {
    EnableContextMenu(false);
    // Not skipped: the page never sees the right button.
    GetWindow()->Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
    GetWindow()->Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});
}

} // namespace kestrix
