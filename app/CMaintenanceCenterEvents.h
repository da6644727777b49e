#pragma once

#include "core/base/CNotifierEventsBase.h"

namespace kestrix {

class CMaintenanceCenter;

// Events of the maintenance object (connection and version checks, system
// update), fired on the application-pool thread that runs the job. The first
// two carry no source.
class CMaintenanceCenterEvents : public CNotifierEventsBase {
public:
    virtual void OnConnectionChecked(bool /*connected*/) {}
    virtual void OnVersionChecked(bool /*newer*/, float /*localVersion*/, float /*remoteVersion*/) {
    }
    virtual void OnSystemUpdateBegin(CMaintenanceCenter* /*center*/) {}
    virtual void OnProgress(CMaintenanceCenter* /*center*/, int /*percent*/) {}
    virtual void OnSystemUpdating(CMaintenanceCenter* /*center*/) {}
    // `keepRunning` false: the system restarts and the program must end.
    virtual void OnUpdateStepDone(CMaintenanceCenter* /*center*/, bool /*keepRunning*/) {}
    virtual void OnSystemUpdateDone(CMaintenanceCenter* /*center*/) {}
};

} // namespace kestrix
