#pragma once

#include "app/CMaintenanceCenterEvents.h"
#include "core/base/CNotifier.h"
#include "core/http/CUrlReaderStreamEvents.h"
#include "core/pool/CThreadPoolClient.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <functional>
#include <string>

namespace kestrix {

class IThreadPool;

// The maintenance object: the connection check and the new-version check against the
// update server, and the system check of the start-up. Each runs as a work item on the
// application pool and reports through CMaintenanceCenterEvents on that pool thread.
//
// The update server is a deployment setting: the profile's "UpdateServer" (section
// "Config") when set, else the address the program was built with. Without one there
// is nothing to check against: the connection and version checks are not queued.
//
// The system check makes sure that what the program cannot run without works here: an
// XML document can be made, parsed, searched and transformed. Nothing can be installed
// from here, so a failed check ends with OnUpdateStepDone (keep running false).
class CMaintenanceCenter final : public CThreadPoolClient,
                                 public CNotifier<CMaintenanceCenterEvents>,
                                 public CUrlReaderStreamEvents {
public:
    static constexpr win::WPARAM kJobConnectionCheck = 0;
    static constexpr win::WPARAM kJobVersionCheck = 1;
    static constexpr win::WPARAM kJobSystemUpdate = 2;
    // Paths on the update server: the version file (its text is the newest version
    // number) and the page of a newer version.
    static constexpr const char* kVersionFilePath = "/kestrix/Upgrades/tdummy.txt";
    static constexpr const char* kUpgradesPath = "/kestrix/Upgrades/";
    static constexpr const char* kLocalVersion = "14.00";

    using SystemCheck = std::function<bool()>;

    // The update server as configured (GetConfiguredUpdateServer).
    CMaintenanceCenter();
    // The given update server; empty: none. `pool` (not owned): where the jobs are
    // queued; null: the application pool.
    explicit CMaintenanceCenter(std::string updateServer, IThreadPool* pool = nullptr);
    ~CMaintenanceCenter() override;
    CMaintenanceCenter(const CMaintenanceCenter&) = delete;
    CMaintenanceCenter& operator=(const CMaintenanceCenter&) = delete;

    // The profile's "UpdateServer", else the build's setting; empty when neither is set.
    static std::string GetConfiguredUpdateServer();

    bool HasUpdateServer() const { return !m_server.empty(); }
    const std::string& GetUpdateServer() const { return m_server; }
    // The server's address joined with a path; empty without a server.
    std::string GetServerUrl(const char* path) const;

    // Each queues its job and returns at once; false when nothing was queued (no update
    // server for the first two, or the pool refused).
    bool QueueConnectionCheck();
    bool QueueVersionCheck();
    bool QueueSystemUpdate();

    // Stores the code as the job code and runs the job (a pool thread).
    void Execute(win::WPARAM code, win::LPARAM data) override;

    // The jobs, on the calling thread.
    void CheckConnection();
    void CheckVersion();
    void UpdateSystem();

    // Whether the last version check found a newer version. Any thread.
    bool IsNewerVersion() const { return m_newer.load(); }

    // Read progress of the job's read, as a percent of its length (the reading thread).
    void OnReadProgress(CUrlReaderStream* reader, long bytesRead, long length) override;

    // The default system check.
    static bool CheckXmlSystem();
    // Test seam: the system check of job 2.
    void SetSystemCheck(SystemCheck check) { m_systemCheck = std::move(check); }

private:
    bool Queue(win::WPARAM code);

    std::string m_server;
    IThreadPool* m_pool = nullptr;
    SystemCheck m_systemCheck;
    std::atomic<bool> m_newer{false};
    std::atomic<int> m_jobCode{-1};
};

} // namespace kestrix
