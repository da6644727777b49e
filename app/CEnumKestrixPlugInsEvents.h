#pragma once

#include "core/base/CNotifierEventsBase.h"
#include "platform/com/Guid.h"

namespace kestrix {

class CEnumKestrixPlugIns;

// Events of the plug-in key's enumerator, fired on the enumerating thread;
// the enumerator is the first argument.
class CEnumKestrixPlugInsEvents : public CNotifierEventsBase {
public:
    virtual void OnPlugInFound(CEnumKestrixPlugIns* /*enumerator*/, REFCLSID /*clsid*/) {}
};

} // namespace kestrix
