#pragma once

#include "platform/browser/WebBrowser.h"

namespace kestrix {

// The web browser control of the program's dialogs: the embedded browser
// with its context menu off and the right mouse button swallowed.
class CWebBrowser : public browser::WebBrowser {
public:
    explicit CWebBrowser(wxWindow* parent, int id = -1);
};

} // namespace kestrix
