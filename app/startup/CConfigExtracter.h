#pragma once

#include "core/base/CKestrixEventsListener.h"
#include "core/files/CDirWalkerEvents.h"
#include "core/pool/CThreadPoolClient.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace kestrix {

// Puts the program's data on disk: the packed default configuration (Config/) and
// the packed web folder (Web/) are unpacked beside Bin/ at first start and again
// whenever the version stamp changes. An older Config/ is moved aside to Config1/, the
// defaults are unpacked, the user's settings are merged back and the user's other files
// return. Also records the install information, makes the sites folder, converts an old
// category list once and deletes the generated site file at exit.
//
// An archive is unpacked into a private folder first and put in place only once it is
// whole (and, for the configuration, merged), so an interrupted deployment never
// leaves a half-written Config/ in place of the user's. The stamp is stored only after
// a successful unpack, so a failed one is tried again at the next start.
//
// One object, made by the application at start-up; it joins the application's
// listeners when built and leaves them first thing when destroyed.
class CConfigExtracter final : public CThreadPoolClient,
                               public CKestrixEventsListener,
                               public CDirWalkerEvents {
public:
    static constexpr const char* kProgramVersion = "14.00";
    static constexpr int kBuildNumber = 506;
    static constexpr const char* kProgramName = "Kestrix";
    static constexpr const char* kProviderName = "Morvane Organization L.L.C.";
    // An old-format category list in the program's folder, converted once.
    static constexpr const char* kOldCategoryList = "categories";
    // Work item code of the deployment work item.
    static constexpr win::WPARAM kWorkDeploy = 0;

    // Writes one packed archive (a resource id of the resource library) to a file;
    // false when the resource is missing or the file cannot be written.
    using ResourceWriter = std::function<bool(unsigned int id, const std::string& path)>;

    CConfigExtracter();
    ~CConfigExtracter() override;
    CConfigExtracter(const CConfigExtracter&) = delete;
    CConfigExtracter& operator=(const CConfigExtracter&) = delete;

    // "14.00_0506": the version and the build number in four digits.
    static std::string GetStamp();

    // Unpacks the default configuration when the stored stamp differs or the
    // configuration file is missing, merging the user's settings from the old folder.
    // True only when an archive was unpacked and put in place.
    bool DeployConfigFolder();
    // True at once when the web folder was unpacked in this run; else unpacks it when
    // the stored stamp differs or the folder is missing. True only when it was unpacked.
    bool DeployWebFolder();

    // Queues the deployment work item on the application pool (UI thread).
    void OnAppStarted(CKestrixApp* app) override;
    // The deployment work item (an application-pool thread): install information, the
    // sites folder, the configuration folder, the clean-up of the old folder and the
    // conversion of an old category list, between the document's categories-updating
    // and categories-updated events.
    void Execute(win::WPARAM code, win::LPARAM data) override;

    // Returns the old folder's files that the new folder lacks and deletes the rest,
    // then the old folder itself once it is empty.
    void CleanUpOldFolder();
    // Section "InstallInfo" of the profile.
    static void WriteInstallInfo();
    // Converts the old category list into the categories file and deletes the list;
    // a list whose conversion failed is kept. True when a list was converted.
    bool ConvertOldCategoryList();
    // The folder the old configuration moves to: Config1/ beside Config/, the same
    // case as the configuration folder.
    static std::string GetOldFolder();

    // The walk of the clean-up (the thread that cleans up).
    void OnDirectory(CDirWalker* walker, const std::string& fullPath, const std::string& name,
                     bool& recurse) override;
    void OnFile(CDirWalker* walker, const std::string& fullPath, const std::string& name) override;

    // Test seams: where the archives come from, and the pauses after moving the old
    // folder aside and before cleaning it up (1000 and 500 ms).
    void SetResourceWriter(ResourceWriter writer) { m_writeResource = std::move(writer); }
    void SetPauses(std::chrono::milliseconds afterMove, std::chrono::milliseconds beforeCleanUp);

private:
    // Unpacks archive `id` in a private folder under the root, lets `prepare` finish
    // its top folder `member` ("Config/", "Web/"), then puts it in place at `target`. False, with
    // nothing put in place, when any step fails.
    bool Unpack(unsigned int id, const char* member, const std::string& target,
                const std::function<void(const std::string& staged)>& prepare);

    // The dialog deploys on the UI thread, the work item and the document on pool
    // threads: one deployment or clean-up at a time.
    std::recursive_mutex m_deployLock;
    std::atomic<bool> m_webFolderDeployed{false};
    ResourceWriter m_writeResource;
    std::chrono::milliseconds m_pauseAfterMove{1000};
    std::chrono::milliseconds m_pauseBeforeCleanUp{500};
    // The folders of the clean-up in progress.
    std::string m_cleanOld;
    std::string m_cleanNew;
};

} // namespace kestrix
