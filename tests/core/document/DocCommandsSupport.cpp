#include "tests/core/document/DocCommandsSupport.h"

#include "core/base/CKestrixHub.h"
#include "core/config/CConfigData.h"
#include "interfaces/IManageJobSearchInfo.h"
#include "platform/win/registry/RegistryStore.h"
#include "tests/support/ImmutableFlag.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {

namespace fs = std::filesystem;

const char* const kTestConfig =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<config><versionInfo name="Kestrix" version="14.00"/>)"
    R"(<postingDates><option name="All" value="0" selected="1"/>)"
    R"(<option name="Last Day" value="1" selected="0"/>)"
    R"(<option name="Last 7 Days" value="2" selected="0"/></postingDates>)"
    R"(<searchType><option name="And" value="0" selected="0"/>)"
    R"(<option name="Or" value="1" selected="1"/></searchType>)"
    R"(<states><state name="All States" abbrev="ALL" selected="0" group="1"/>)"
    R"(<state name="Alabama" abbrev="AL" selected="1"/>)"
    R"(<state name="Alaska" abbrev="AK" selected="0"/>)"
    R"(<state name="Arizona" abbrev="AZ" selected="0"/></states>)"
    R"(<searchStrings maxCount="11"><searchString value="welder" selected="1"/>)"
    R"(<searchString value="nurse" selected="0"/></searchStrings></config>)";

const char* const kTestCategories =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<config><categories>)"
    R"(<category name="Jobs" id="jobs">)"
    R"(<site name="Alpha" url="alpha" file="" selected="0"/>)"
    R"(<site name="O'Brien &quot;Jobs&quot;" url="obrien" file="" selected="0"/>)"
    R"(<site name="Gamma" url="gamma" file="" selected="1"/></category>)"
    R"(<category name="More Jobs" id="more jobs">)"
    R"(<site name="Alpha" url="alpha" file="" selected="1"/></category>)"
    R"(</categories></config>)";

bool CommandsHost::AskFileName(const FileDialog& dialog, std::string& path) {
    dialogs.push_back(dialog);
    if (answer.empty()) {
        return false;
    }
    path = answer;
    return true;
}

void CommandsHost::ShowDocumentError(const std::string& text) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_errors.push_back(text);
}

void CommandsHost::SetStatusIcon(const std::string& tip, int icon) {
    icons.push_back(tip + "|" + std::to_string(icon));
}

std::vector<std::string> CommandsHost::Errors() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_errors;
}

void CommandsHost::AddToRecentFileList(const std::string& path) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_recent.push_back(path);
}

std::vector<std::string> CommandsHost::Recent() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_recent;
}

void CommandsListener::OnNewSearch(CKestrixDoc* /*doc*/) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_events.push_back("new search");
}

void CommandsListener::OnConfigChanged(CKestrixDoc* /*doc*/) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_events.push_back("config changed");
}

void CommandsListener::OnHomePageReady(CKestrixDoc* /*doc*/, const std::string& path) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_events.push_back("home page " + path);
}

void CommandsListener::OnSearchStarting(CKestrixDoc* /*doc*/) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_events.push_back("search starting");
}

void CommandsListener::FillSearchInfo(CKestrixDoc* /*doc*/, IManageJobSearchInfo* info) {
    if (fill) {
        fill(info);
        return;
    }
    info->SetKeyword(keyword.c_str());
    info->SetStates("All States");
    info->SetSitesCount(1);
}

std::vector<std::string> CommandsListener::Events() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_events;
}

DocCommandsFixture::DocCommandsFixture()
    : configHome(root.path() / "home") {
    ReloadRegistryStore();
    GetConfigData().SetProgramPath((root.path() / "Bin" / "kestrix").string());
    GetConfigData().ForgetSettings();
    root.mkdir("Bin");
    root.mkdir("Config/Sites");
    root.write("Config/kestrix.config.xml", kTestConfig);
    root.write("Config/kestrix.categories.xml", kTestCategories);
    fs::copy(fs::path(KESTRIX_SOURCE_DIR) / "resources/web", root.path() / "Web",
             fs::copy_options::recursive);
    CKestrixHub::Get().InstallApplication(nullptr, &appListeners);
    CKestrixHub::Get().FireAppStarted();
    doc = std::make_unique<CKestrixDoc>(&host);
    doc->SetHomePageBuilt(true);
    listener = std::make_unique<TAttachedListener<CommandsListener>>();
}

DocCommandsFixture::~DocCommandsFixture() {
    listener.reset();
    doc->OnCloseDocument();
    doc.reset();
    CKestrixHub::Get().RemoveApplication();
    GetConfigData().ForgetSettings();
    ReloadRegistryStore();
}

std::string DocCommandsFixture::ConfigFile() const {
    return (root.path() / "Config/kestrix.config.xml").string();
}

std::string DocCommandsFixture::CategoriesFile() const {
    return (root.path() / "Config/kestrix.categories.xml").string();
}

std::vector<std::string> DocCommandsFixture::Files() const {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.path())) {
        if (!entry.is_directory()) {
            files.push_back(fs::relative(entry.path(), root.path()).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

ReadOnlyFolder::ReadOnlyFolder(fs::path folder)
    : m_folder(std::move(folder)) {
    ::chmod(m_folder.c_str(), 0555);
    if (::access(m_folder.c_str(), W_OK) != 0) {
        m_locked = true;
        return;
    }
    ::chmod(m_folder.c_str(), 0755);
    m_immutable = SetImmutableFlag(m_folder, true);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (m_immutable) {
        SetImmutableFlag(m_folder, false);
    }
    ::chmod(m_folder.c_str(), 0755);
}

} // namespace kestrix::test
