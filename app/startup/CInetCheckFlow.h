#pragma once

#include "app/CMaintenanceCenterEvents.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kestrix {

class CConfigExtracter;
class CMaintenanceCenter;
class IInetCheckView;

// What the start-up check dialog does, apart from its window: the connection check
// (skipped without an update server), the deployment of the packed folders, the system
// check, and the dialog's end. The maintenance object's events arrive on pool threads;
// everything that touches the window or deploys is handed to the UI thread through the
// dispatcher, and is skipped once the flow is gone.
class CInetCheckFlow final : public CMaintenanceCenterEvents {
public:
    // Runs a task on the UI thread after the current message (the program posts it to
    // its main loop; tests run it inline or queue it).
    using Dispatcher = std::function<void(std::function<void()> task)>;

    static constexpr const char* kCaptionConfiguring = "Configuring the system";
    static constexpr const char* kCaptionSystemUpdate = "System Update";
    static constexpr const char* kStatusConnecting = "Connecting ...";
    static constexpr const char* kStatusConnected = "Internet Connection Verified";
    static constexpr const char* kStatusPreparing = "Preparing environment ...";
    static constexpr const char* kStatusChecking = "Checking the system compatibility";
    static constexpr const char* kStatusUpdating = "Updating the system ...";
    static constexpr const char* kStatusVerified = "System Verified Successfully";
    static constexpr const char* kErrorNoConnection =
        "You must have an active Internet connection\r\nfor this program to operate!";
    static constexpr const char* kErrorSystem =
        "The XML and XSLT libraries do not work on this computer.\r\n"
        "The program cannot run without them.";

    // Joins the maintenance object's listeners; `deployment` may be null (nothing to
    // deploy). None of the three is owned; all outlive the flow.
    CInetCheckFlow(CMaintenanceCenter& center, CConfigExtracter* deployment, IInetCheckView& view,
                   Dispatcher dispatch);
    ~CInetCheckFlow() override;
    CInetCheckFlow(const CInetCheckFlow&) = delete;
    CInetCheckFlow& operator=(const CInetCheckFlow&) = delete;

    // The dialog's initialisation (UI thread): progress at 50, then the connection check,
    // or straight on to configuring the system without an update server.
    void Start();
    // Deployment, then the system check (UI thread).
    void ConfigureSystem();

    // The maintenance object's events (a pool thread).
    void OnConnectionChecked(bool connected) override;
    void OnProgress(CMaintenanceCenter* center, int percent) override;
    void OnSystemUpdating(CMaintenanceCenter* center) override;
    void OnUpdateStepDone(CMaintenanceCenter* center, bool keepRunning) override;
    void OnSystemUpdateDone(CMaintenanceCenter* center) override;

    // Test seam: the pauses (500 ms) that let the user read a status.
    void SetPause(std::chrono::milliseconds pause) { m_pause = pause; }

private:
    // Runs `task` on the UI thread unless the flow is gone by then.
    void OnUiThread(std::function<void()> task);
    void Pause() const;

    CMaintenanceCenter& m_center;
    CConfigExtracter* m_deployment;
    IInetCheckView& m_view;
    Dispatcher m_dispatch;
    std::chrono::milliseconds m_pause{500};
    // Set once the dialog has been told to end without OK; a later OK does not count.
    std::atomic<bool> m_failed{false};
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrix
