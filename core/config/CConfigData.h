#pragma once

#include "core/base/CNotifier.h"
#include "core/base/CNotifierEventsBase.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrix {

// The program's single configuration object: where the program and its files lie,
// which Windows family the program behaves as, the settings kept in the profile, and
// the system's default browser. Reached through GetConfigData.
class CConfigData {
public:
    class CBrowserInfo;

    // Listeners of the browser setting.
    class CBrowserInfoEvents : public CNotifierEventsBase {
    public:
        // Runs on the thread that changed the setting (the UI thread).
        virtual void OnBrowserSettingChanged(CBrowserInfo* /*info*/, bool /*useDefaultBrowser*/) {}
    };

    // The profile settings as cached: 0 and -1 mean "not read yet". Pool threads read
    // them while the UI thread writes, hence atomics.
    class CSettings {
    public:
        std::atomic<int> searchTimeout{0};    // minutes
        std::atomic<int> searchAutoStart{-1}; // 0 or 1
    };

    // Default-browser detection and the user's browser choice. Its listener list is
    // enabled from construction.
    class CBrowserInfo : public CNotifier<CBrowserInfoEvents> {
    public:
        // Runs a program with an argument vector and hands back its standard output;
        // false when it could not run or failed.
        using CommandRunner =
            std::function<bool(const std::vector<std::string>& argv, std::string& output)>;
        // The text of the desktop file with the given id, or none.
        using DesktopFileReader = std::function<std::optional<std::string>(const std::string& id)>;

        CBrowserInfo();
        virtual ~CBrowserInfo() = default;
        CBrowserInfo(const CBrowserInfo&) = delete;
        CBrowserInfo& operator=(const CBrowserInfo&) = delete;

        // True when links are to open in the system's default browser: the stored
        // "useDefaultBrowser" (read once, default 0) is 0.
        bool UseDefaultBrowser();
        // Stores the opposite of the argument as "useDefaultBrowser" (always written);
        // when the setting changed, tells every listener.
        void SetUseDefaultBrowser(bool useDefaultBrowser);

        // Whether the default browser is the program's own; never the case here, so
        // always false. The detection runs once until ResetDetection.
        bool DetectDefaultBrowser();
        // Forgets the detection; the next question detects again.
        void ResetDetection();
        // The default browser's program as its desktop entry names it, and its full
        // path; both empty when no browser was found.
        std::string GetBrowserCommand();
        std::string GetBrowserLongPath();

        // Test seams: how the desktop environment is asked and desktop files are read.
        void SetCommandRunner(CommandRunner runner);
        void SetDesktopFileReader(DesktopFileReader reader);
        // Forgets the cached "useDefaultBrowser"; the next use reads the profile.
        void ForgetSetting();

    private:
        void DetectLocked();
        int StoredValue();

        std::mutex m_mutex; // guards the detection and its seams
        bool m_detected = false;
        bool m_isOwnBrowser = false;
        std::string m_browserCommand;
        std::string m_browserLongPath;
        CommandRunner m_runner;
        DesktopFileReader m_reader;
        // Apart from the detection, so that a slow detection holds up no reader.
        std::mutex m_settingMutex;
        int m_useDefaultBrowser = -1; // the stored value; -1 until read
    };

    CConfigData();
    virtual ~CConfigData() = default;
    CConfigData(const CConfigData&) = delete;
    CConfigData& operator=(const CConfigData&) = delete;

    // Where the paths come from: the running program (/proc/self/exe) unless a path was
    // given here. Giving one derives the paths again at once; the program does so, if at
    // all, during start-up before other threads run, tests whenever they like.
    void SetProgramPath(const std::string& programPath);

    // The paths, derived at the first question. Folders end in '/', except the program
    // folder. Case is kept as the file system has it.
    const std::string& GetProgramPath();
    const std::string& GetProgramFolder();
    const std::string& GetRootFolder();
    const std::string& GetConfigFolder();
    const std::string& GetConfigFile();
    const std::string& GetCategoriesFile();
    const std::string& GetSiteFolder();
    const std::string& GetSiteFileName();
    const std::string& GetSiteFile();
    const std::string& GetWebFolder();

    // The Windows family the program behaves as: NT, unless a test selects 9x.
    bool IsNT() const { return m_isNT.load(std::memory_order_relaxed); }
    void SetNT(bool isNT) { m_isNT.store(isNT, std::memory_order_relaxed); }

    // The search time-out in force, in minutes: the stored "searchTimeout" (default 60),
    // or 60 when the stored value lies outside 10 to 120.
    int GetSearchTimeout();
    // Takes only 10 to 120 (cached and stored); answers the value in force.
    int SetSearchTimeout(int minutes);
    // Whether Enter in the search box starts the search ("searchAutoStart", default 0).
    bool GetSearchAutoStart();
    // Stored only when it differs from the value in force.
    void SetSearchAutoStart(bool autoStart);
    // Forgets the cached settings; the next use reads the profile again.
    void ForgetSettings();

    CSettings& GetSettings() { return m_settings; }
    CBrowserInfo& GetBrowserInfo() { return m_browserInfo; }

    // Folder names appended to the root and file names in the configuration folder.
    static constexpr const char* kConfigFolderName = "Config/";
    static constexpr const char* kSiteFolderName = "Sites/";
    static constexpr const char* kWebFolderName = "Web/";
    static constexpr const char* kConfigFileName = "kestrix.config.xml";
    static constexpr const char* kCategoriesFileName = "kestrix.categories.xml";
    static constexpr const char* kSiteFileName = "searchconfig.xml";

private:
    void EnsurePaths();
    void DerivePaths(std::string programPath);

    std::mutex m_pathsMutex;
    std::atomic<bool> m_pathsReady{false};
    std::string m_givenProgramPath;
    std::string m_programFolder;
    std::string m_rootFolder;
    std::string m_programPath;
    std::string m_configFolder;
    std::string m_configFile;
    std::string m_siteFolder;
    std::string m_siteFileName;
    std::string m_siteFile;
    std::string m_categoriesFile;
    std::atomic<bool> m_isNT{true};
    std::string m_webFolder;
    CSettings m_settings;
    CBrowserInfo m_browserInfo;
};

// The process's one configuration object; its paths are derived on the first call.
CConfigData& GetConfigData();

} // namespace kestrix
