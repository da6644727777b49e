#pragma once

#include "core/base/CNotifierEventsBase.h"
#include "platform/win/WinTypes.h"

#include <string>

namespace kestrix {

class CDlgIContentsBase;

// Events of a wizard page, fired on the UI thread; the page is the first
// argument.
class CDlgIContentsEvents : public CNotifierEventsBase {
public:
    virtual void OnPageBusy(CDlgIContentsBase* /*page*/) {}
    virtual void OnPageReady(CDlgIContentsBase* /*page*/, bool /*canGoOn*/) {}
    virtual void OnPageCommitting(CDlgIContentsBase* /*page*/) {}
    virtual void OnPageDone(CDlgIContentsBase* /*page*/, win::WPARAM /*code*/) {}
    // A text and an icon resource id for the wizard's step list; an empty
    // text asks for the step's own text.
    virtual void OnStepText(CDlgIContentsBase* /*page*/, const std::string& /*text*/,
                            win::UINT /*iconId*/) {}
};

} // namespace kestrix
