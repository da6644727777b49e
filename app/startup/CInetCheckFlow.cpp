#include "app/startup/CInetCheckFlow.h"

#include "app/startup/CConfigExtracter.h"
#include "app/startup/CMaintenanceCenter.h"
#include "app/startup/IInetCheckView.h"
#include "core/base/CException.h"

#include <thread>
#include <utility>

namespace kestrix {

CInetCheckFlow::CInetCheckFlow(CMaintenanceCenter& center, CConfigExtracter* deployment,
                               IInetCheckView& view, Dispatcher dispatch)
    : m_center(center)
    , m_deployment(deployment)
    , m_view(view)
    , m_dispatch(std::move(dispatch)) {
    m_center.Register(this);
}

CInetCheckFlow::~CInetCheckFlow() {
    // Waits until no pool thread is inside this listener.
    m_center.Unregister(this);
}

void CInetCheckFlow::OnUiThread(std::function<void()> task) {
    std::weak_ptr<int> alive = m_alive;
    m_dispatch([alive = std::move(alive), task = std::move(task)] {
        if (!alive.expired()) {
            task();
        }
    });
}

void CInetCheckFlow::Pause() const {
    std::this_thread::sleep_for(m_pause);
}

void CInetCheckFlow::Start() {
    m_view.SetProgress(50);
    if (m_center.HasUpdateServer()) {
        m_view.SetStatus(kStatusConnecting);
        if (m_center.QueueConnectionCheck()) {
            return;
        }
        // No pool to run the check on: as without a connection.
        m_failed = true;
        m_view.ShowError(kErrorNoConnection);
        return;
    }
    // Nothing to connect to: on with the system.
    OnUiThread([this] { ConfigureSystem(); });
}

void CInetCheckFlow::ConfigureSystem() {
    m_view.SetCaption(kCaptionConfiguring);
    m_view.SetStatus(kStatusPreparing);
    if (m_deployment != nullptr) {
        try {
            m_deployment->DeployConfigFolder();
            m_deployment->DeployWebFolder();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
            // Dropped: the system check still runs.
        }
    }
    m_view.SetProgress(0);
    m_view.SetCaption(kCaptionSystemUpdate);
    m_view.SetStatus(kStatusChecking);
    if (!m_center.QueueSystemUpdate()) {
        m_failed = true;
        m_view.ShowError(kErrorSystem);
    }
}

void CInetCheckFlow::OnConnectionChecked(bool connected) {
    OnUiThread([this] { m_view.SetProgress(100); });
    if (!connected) {
        m_failed = true;
        Pause();
        OnUiThread([this] { m_view.ShowError(kErrorNoConnection); });
        return;
    }
    OnUiThread([this] { m_view.SetStatus(kStatusConnected); });
    Pause();
    OnUiThread([this] { ConfigureSystem(); });
}

void CInetCheckFlow::OnProgress(CMaintenanceCenter* /*center*/, int percent) {
    OnUiThread([this, percent] { m_view.SetProgress(percent); });
}

void CInetCheckFlow::OnSystemUpdating(CMaintenanceCenter* /*center*/) {
    OnUiThread([this] { m_view.SetStatus(kStatusUpdating); });
}

void CInetCheckFlow::OnUpdateStepDone(CMaintenanceCenter* /*center*/, bool keepRunning) {
    if (keepRunning) {
        return;
    }
    // The program cannot go on; the user reads why and closes the dialog.
    m_failed = true;
    OnUiThread([this] { m_view.ShowError(kErrorSystem); });
}

void CInetCheckFlow::OnSystemUpdateDone(CMaintenanceCenter* /*center*/) {
    if (m_failed.load()) {
        return;
    }
    OnUiThread([this] {
        m_view.SetProgress(100);
        m_view.SetStatus(kStatusVerified);
    });
    Pause();
    OnUiThread([this] { m_view.EndDialog(true); });
}

} // namespace kestrix
