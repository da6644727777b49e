#pragma once

#include "core/base/CKestrixAppEvents.h"
#include "core/base/CKestrixEventsListener.h"
#include "core/base/CNotifier.h"
#include "core/base/TAttachedListener.h"
#include "core/document/CKestrixDoc.h"
#include "core/document/CKestrixDocHost.h"
#include "platform/win/MessageQueue.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrix::test {

// Answers the document's dialogs and records what it shows.
class CommandsHost : public CKestrixDocHost {
public:
    bool AskFileName(const FileDialog& dialog, std::string& path) override;
    void ShowDocumentError(const std::string& text) override;
    void SetStatusIcon(const std::string& tip, int icon) override;
    void AddToRecentFileList(const std::string& path) override;
    bool DeployWebFolder() override { return unpack; }
    bool IsResultsIdle() override { return resultsIdle.load(); }
    IThreadPool* GetApplicationPool() override { return pool; }

    std::vector<std::string> Errors() const;
    std::vector<std::string> Recent() const;

    // The path the next file dialog answers with; empty: the user cancels.
    std::string answer;
    bool unpack = false;
    IThreadPool* pool = nullptr; // none: work items are not run
    std::atomic<bool> resultsIdle{true};
    std::vector<FileDialog> dialogs;
    std::vector<std::string> icons; // "tip|icon"

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_recent;
};

// Records the document events of the file commands, in order, and fills criteria.
class CommandsListener : public CKestrixEventsListener {
public:
    void OnNewSearch(CKestrixDoc* doc) override;
    void OnConfigChanged(CKestrixDoc* doc) override;
    void OnHomePageReady(CKestrixDoc* doc, const std::string& path) override;
    void OnSearchStarting(CKestrixDoc* doc) override;
    void FillSearchInfo(CKestrixDoc* doc, IManageJobSearchInfo* info) override;

    std::vector<std::string> Events() const;

    // Hands the criteria instead of the defaults when set.
    std::function<void(IManageJobSearchInfo*)> fill;
    std::string keyword = "nurse";

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
};

// A program tree in a temporary folder (Bin, Config with both files, the shipped web
// folder), the configuration object pointed at it, the test thread as the UI thread and
// a document on a CommandsHost. The document's home page counts as built.
class DocCommandsFixture {
public:
    DocCommandsFixture();
    ~DocCommandsFixture();

    std::string ConfigFile() const;
    std::string CategoriesFile() const;
    // Every file under the root, relative to it, sorted.
    std::vector<std::string> Files() const;

    TempDir root;
    ScopedConfigHome configHome;
    win::MessageQueue queue;
    CommandsHost host;
    CNotifier<CKestrixAppEvents> appListeners;
    std::unique_ptr<CKestrixDoc> doc;
    std::unique_ptr<TAttachedListener<CommandsListener>> listener;
};

// A folder no file can be made in, for the object's lifetime: through its permissions,
// or for a privileged user through the immutable flag. active() is false when neither
// worked.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool active() const { return m_locked || m_immutable; }

private:
    std::filesystem::path m_folder;
    bool m_locked = false;
    bool m_immutable = false;
};

// The shipped configuration with a few selections changed, and a categories file of two
// categories.
extern const char* const kTestConfig;
extern const char* const kTestCategories;

} // namespace kestrix::test
