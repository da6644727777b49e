#include "app/startup/CConfigExtracter.h"

#include "app/startup/CSettingsMerger.h"
#include "archive/CUnzipper.h"
#include "archive/KestrixuiResources.h"
#include "core/base/CException.h"
#include "core/base/CKestrixHub.h"
#include "core/config/CConfigData.h"
#include "core/config/CConfigFile.h"
#include "core/config/CProfile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/config/ProfileValues.h"
#include "core/convert/CCatConvertor.h"
#include "core/document/CKestrixDoc.h"
#include "core/files/CDirWalker.h"
#include "core/pool/CThreadPoolRequest.h"
#include "core/resource/ResourceReaders.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

namespace fs = std::filesystem;

std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

bool StampStored(const char* entry) {
    const std::string stored =
        CProfile::GetProfileString(profile::kSectionConfig, entry, std::string());
    return text::EqualsNoCase(stored, CConfigExtracter::GetStamp());
}

void StoreStamp(const char* entry) {
    CProfile::WriteProfileString(profile::kSectionConfig, entry, CConfigExtracter::GetStamp());
}

// A private folder under the root for one unpack; removed with what is left in it.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& root) {
        std::string pattern = root + ".kx-deploy-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~StagingFolder() {
        if (!m_path.empty()) {
            std::error_code ignored;
            fs::remove_all(m_path, ignored);
        }
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Moves an unpacked folder to `target`: whole when nothing is there, else file by file
// over what is there, keeping the target's other files.
bool PutInPlace(const fs::path& staged, const std::string& target) {
    const fs::path destination = WithoutSlash(target);
    std::error_code error;
    if (!PathExists(destination.string())) {
        fs::rename(staged, destination, error);
        return !error;
    }
    if (!IsFolder(destination.string())) {
        return false;
    }
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(staged, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error) {
        return false;
    }
    bool placed = true;
    for (const fs::path& entry : entries) {
        const fs::path to = destination / entry.lexically_relative(staged);
        if (fs::is_directory(fs::symlink_status(entry, error))) {
            if (!IsFolder(to.string()) && !fs::create_directory(to, error)) {
                placed = false;
            }
        } else if (std::rename(entry.c_str(), to.c_str()) != 0) {
            placed = false;
        }
    }
    return placed;
}

bool WriteVersionInfo(const std::string& configFile) {
    return CSafeXmlFile::Update(configFile, [](xml::XmlDocument& document) {
        const xml::XmlNode root = document.root();
        if (!root) {
            return false;
        }
        xml::XmlNode info;
        for (xml::XmlNode child = root.firstChild(); child; child = child.nextSibling()) {
            if (child.isElement() && child.name() == CConfigFile::kVersionInfo) {
                info = child;
                break;
            }
        }
        if (!info) {
            info = root.appendElement(CConfigFile::kVersionInfo);
        }
        return info.setAttribute(CConfigFormat::kName, CConfigExtracter::kProgramName) &&
               info.setAttribute(CConfigFile::kVersion, CConfigExtracter::kProgramVersion);
    });
}

void NotifyDocument(const std::function<void(CKestrixDoc&)>& tell) {
    if (CKestrixDoc* doc = CKestrixHub::Get().GetDocument()) {
        tell(*doc);
    }
}

} // namespace

CConfigExtracter::CConfigExtracter()
    : m_writeResource([](unsigned int id, const std::string& path) {
        return ExtractResourceToFile(id, path, kResourceTypeHtml);
    }) {
    Attach();
}

CConfigExtracter::~CConfigExtracter() {
    Unregister();
    Revoke();
    ::unlink(GetConfigData().GetSiteFile().c_str());
}

std::string CConfigExtracter::GetStamp() {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%s_%04d", kProgramVersion, kBuildNumber);
    return stamp;
}

std::string CConfigExtracter::GetOldFolder() {
    return WithoutSlash(GetConfigData().GetConfigFolder()) + "1/";
}

void CConfigExtracter::SetPauses(std::chrono::milliseconds afterMove,
                                 std::chrono::milliseconds beforeCleanUp) {
    m_pauseAfterMove = afterMove;
    m_pauseBeforeCleanUp = beforeCleanUp;
}

bool CConfigExtracter::Unpack(unsigned int id, const char* member, const std::string& target,
                              const std::function<void(const std::string& staged)>& prepare) {
    const StagingFolder staging(GetConfigData().GetRootFolder());
    if (staging.Path().empty()) {
        return false;
    }
    const std::string zip = staging.Path() + "/archive.zip";
    const std::string unpacked = staging.Path() + "/unpacked";
    if (!m_writeResource || !m_writeResource(id, zip)) {
        return false;
    }
    bool extracted = false;
    {
        CUnzipper unzipper;
        extracted = unzipper.OpenZip(zip.c_str()) && unzipper.UnzipTo(unpacked.c_str());
        unzipper.CloseZip();
    }
    ::unlink(zip.c_str());
    // The archive's top folder is named as the folder it becomes below the root.
    const std::string staged = unpacked + "/" + WithoutSlash(member);
    if (!extracted || !IsFolder(staged)) {
        return false;
    }
    if (prepare) {
        prepare(staged);
    }
    return PutInPlace(staged, target);
}

bool CConfigExtracter::DeployConfigFolder() {
    const std::lock_guard<std::recursive_mutex> lock(m_deployLock);
    CConfigData& config = GetConfigData();
    const std::string configFolder = config.GetConfigFolder();
    const std::string configFile = config.GetConfigFile();
    const std::string oldFolder = GetOldFolder();
    const bool hasConfigFile = IsRegularFile(configFile);
    try {
        if (StampStored(profile::kConfigFolderDeployed) && hasConfigFile) {
            return false;
        }
        // Where the user's settings come from: the folder just moved aside; the
        // configuration folder itself when it could not be moved (the defaults then go
        // over it file by file); or the old folder of a deployment that was interrupted
        // before its new folder was in place.
        std::string oldSettings;
        bool moved = false;
        if (hasConfigFile) {
            CleanUpOldFolder();
            std::error_code error;
            fs::rename(WithoutSlash(configFolder), WithoutSlash(oldFolder), error);
            moved = !error;
            oldSettings = moved ? oldFolder : configFolder;
            if (moved) {
                std::this_thread::sleep_for(m_pauseAfterMove);
            }
        } else if (IsRegularFile(oldFolder + CConfigData::kConfigFileName) ||
                   IsRegularFile(oldFolder + CConfigData::kCategoriesFileName)) {
            oldSettings = oldFolder;
        }

        const bool unpacked = Unpack(
            kResourceDefaultConfig, CConfigData::kConfigFolderName, configFolder,
            [&](const std::string& staged) {
                const std::string fresh = staged + "/";
                if (!oldSettings.empty()) {
                    CSettingsMerger::MergeCategories(oldSettings + CConfigData::kCategoriesFileName,
                                                     fresh + CConfigData::kCategoriesFileName);
                    CSettingsMerger::MergeConfiguration(oldSettings + CConfigData::kConfigFileName,
                                                        fresh + CConfigData::kConfigFileName);
                }
                WriteVersionInfo(fresh + CConfigData::kConfigFileName);
            });
        if (!unpacked) {
            if (moved && !PathExists(WithoutSlash(configFolder))) {
                // Nothing new came: the old folder goes back as it was.
                std::error_code error;
                fs::rename(WithoutSlash(oldFolder), WithoutSlash(configFolder), error);
            }
            return false;
        }
        StoreStamp(profile::kConfigFolderDeployed);
        if (oldSettings == oldFolder) {
            std::this_thread::sleep_for(m_pauseBeforeCleanUp);
            CleanUpOldFolder();
        }
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // Dropped: deployment is retried at the next start, as no stamp was stored.
    }
    return false;
}

bool CConfigExtracter::DeployWebFolder() {
    const std::lock_guard<std::recursive_mutex> lock(m_deployLock);
    if (m_webFolderDeployed.load()) {
        return true;
    }
    try {
        const std::string webFolder = GetConfigData().GetWebFolder();
        if (StampStored(profile::kWebFolderDeployed) && IsFolder(WithoutSlash(webFolder))) {
            return false;
        }
        if (!Unpack(kResourceWebFolder, CConfigData::kWebFolderName, webFolder, nullptr)) {
            return false;
        }
        StoreStamp(profile::kWebFolderDeployed);
        m_webFolderDeployed = true;
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // Dropped, as above.
    }
    return false;
}

void CConfigExtracter::OnAppStarted(CKestrixApp* app) {
    CKestrixEventsListener::OnAppStarted(app);
    new CThreadPoolRequest(this, kWorkDeploy, 0);
}

void CConfigExtracter::Execute(win::WPARAM code, win::LPARAM /*data*/) {
    if (code != kWorkDeploy) {
        return;
    }
    bool changed = false;
    bool converted = false;
    try {
        WriteInstallInfo();
        std::error_code error;
        fs::create_directories(WithoutSlash(GetConfigData().GetSiteFolder()), error);
        changed = DeployConfigFolder();
        CleanUpOldFolder();
        NotifyDocument([](CKestrixDoc& doc) { doc.NotifyCategoriesUpdating(); });
        converted = ConvertOldCategoryList();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        // Dropped: the document is still told that the categories are done.
    }
    NotifyDocument([&](CKestrixDoc& doc) { doc.NotifyCategoriesUpdated(changed || converted); });
}

void CConfigExtracter::WriteInstallInfo() {
    CConfigData& config = GetConfigData();
    const char* section = profile::kSectionInstallInfo;
    CProfile::WriteProfileString(section, profile::kInstallPath, config.GetRootFolder());
    // The path keeps its case: on this system case tells files apart.
    CProfile::WriteProfileString(section, profile::kStartupPathName, config.GetProgramPath());
    CProfile::WriteProfileString(section, profile::kKestrixName, kProgramName);
    CProfile::WriteProfileString(section, profile::kKestrixVersion, kProgramVersion);
    CProfile::WriteProfileString(section, profile::kProviderName, kProviderName);
}

bool CConfigExtracter::ConvertOldCategoryList() {
    const std::string list = GetConfigData().GetProgramFolder() + "/" + kOldCategoryList;
    if (!IsRegularFile(list)) {
        return false;
    }
    CCatConvertor convertor;
    if (!convertor.Convert(list)) {
        return false; // kept, so that nothing of it is lost and the next start tries again
    }
    ::unlink(list.c_str());
    return true;
}

void CConfigExtracter::CleanUpOldFolder() {
    const std::lock_guard<std::recursive_mutex> lock(m_deployLock);
    const std::string oldFolder = GetOldFolder();
    if (!IsFolder(WithoutSlash(oldFolder))) {
        return;
    }
    m_cleanOld = oldFolder;
    m_cleanNew = GetConfigData().GetConfigFolder();
    CDirWalker walker;
    walker.Register(this);
    walker.Walk(oldFolder, "*");
    walker.Unregister(this);

    // What is left are folders emptied by the walk: deepest first.
    std::vector<std::string> folders;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(oldFolder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) {
            folders.push_back(it->path().string());
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
        ::rmdir(folder.c_str());
    }
    ::rmdir(WithoutSlash(oldFolder).c_str());
}

void CConfigExtracter::OnDirectory(CDirWalker* /*walker*/, const std::string& fullPath,
                                   const std::string& /*name*/, bool& /*recurse*/) {
    ::rmdir(fullPath.c_str()); // goes only when empty; the walk goes on into it otherwise
}

void CConfigExtracter::OnFile(CDirWalker* /*walker*/, const std::string& fullPath,
                              const std::string& /*name*/) {
    if (fullPath.compare(0, m_cleanOld.size(), m_cleanOld) != 0) {
        return;
    }
    const std::string counterpart = m_cleanNew + fullPath.substr(m_cleanOld.size());
    if (!PathExists(counterpart)) {
        std::error_code error;
        fs::create_directories(fs::path(counterpart).parent_path(), error);
        std::rename(fullPath.c_str(), counterpart.c_str());
    } else {
        ::unlink(fullPath.c_str());
    }
    ::rmdir(fs::path(fullPath).parent_path().c_str());
}

} // namespace kestrix
