#pragma once

#include "core/base/CNotifierEventsBase.h"

#include <string>

namespace kestrix {

class CKestrixView;

// Events of the results view's browser, fired on the UI thread; the view is
// the first argument.
class CKestrixViewEvents : public CNotifierEventsBase {
public:
    // `postData` holds the form body's bytes; a listener may set `cancel`.
    virtual void OnBeforeNavigate(CKestrixView* /*view*/, const std::string& /*url*/,
                                  const std::string& /*targetFrame*/,
                                  const std::string& /*postData*/, const std::string& /*headers*/,
                                  bool& /*cancel*/) {}
    virtual void OnNavigateComplete(CKestrixView* /*view*/, const std::string& /*url*/) {}
    virtual void OnNavigateStopped(CKestrixView* /*view*/, const std::string& /*url*/) {}
    virtual void OnNewWindow(CKestrixView* /*view*/, bool& /*cancel*/,
                             bool& /*useDefaultBrowser*/) {}
};

} // namespace kestrix
