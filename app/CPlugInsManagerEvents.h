#pragma once

#include "core/base/CNotifierEventsBase.h"

namespace kestrix {

class CPlugIn;
class CPlugInsManager;

// Events of the plug-in manager, fired on the UI thread; the manager is the
// first argument.
class CPlugInsManagerEvents : public CNotifierEventsBase {
public:
    virtual void OnPlugInAdded(CPlugInsManager* /*manager*/, CPlugIn* /*plugIn*/) {}
};

} // namespace kestrix
