#include "core/config/CSafeXmlFile.h"

#include "core/xml/CXmlTools.h"
#include "platform/fs/FileLock.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace kestrix {

// One file's lock: the mutex among this process's threads, and while the outermost
// holder has it, the lock among processes. `depth` and `between` belong to the thread
// holding the mutex.
struct CSafeXmlFile::Lock::Entry {
    std::string key;
    std::recursive_mutex mutex;
    int depth = 0;
    std::optional<fs::FileLock> between;
};

namespace {

// Entries are made on first use and kept, so a reference to one stays valid.
CSafeXmlFile::Lock::Entry& EntryFor(const std::string& path) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<CSafeXmlFile::Lock::Entry>> table;
    const std::string key = CSafeXmlFile::LockKey(path);
    std::lock_guard<std::mutex> lock(tableMutex);
    std::unique_ptr<CSafeXmlFile::Lock::Entry>& entry = table[key];
    if (!entry) {
        entry = std::make_unique<CSafeXmlFile::Lock::Entry>();
        entry->key = key;
    }
    return *entry;
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

} // namespace

std::string CSafeXmlFile::LockKey(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        resolved = std::filesystem::absolute(path, error).lexically_normal();
        if (error) {
            return std::filesystem::path(path).lexically_normal().string();
        }
    }
    return resolved.string();
}

CSafeXmlFile::Lock::Lock(const std::string& path)
    : m_entry(EntryFor(path)) {
    m_entry.mutex.lock();
    if (m_entry.depth++ == 0) {
        m_entry.between.emplace(m_entry.key);
    }
}

CSafeXmlFile::Lock::~Lock() {
    if (--m_entry.depth == 0) {
        m_entry.between.reset();
    }
    m_entry.mutex.unlock();
}

bool CSafeXmlFile::Update(const std::string& path, const Change& change, std::string* error) {
    Lock lock(path);
    xml::XmlDocument document;
    if (!CXmlTools().LoadDocument(path, document) || !document.loaded() || !document.root()) {
        SetError(error, path + ": the file could not be loaded; it is left as it is");
        return false;
    }
    if (!change) {
        return false;
    }
    // A change that throws leaves the file unsaved; the lock goes with the stack.
    if (!change(document)) {
        return false;
    }
    return Save(document, path, error);
}

CSafeXmlFile::Outcome CSafeXmlFile::UpdateIfChanged(const std::string& path, const Change& change,
                                                    std::string* error) {
    bool changed = false;
    std::string reason;
    const bool saved = Update(
        path,
        [&](xml::XmlDocument& document) {
            changed = change && change(document);
            return changed;
        },
        &reason);
    if (saved) {
        return Outcome::saved;
    }
    if (!changed && reason.empty()) {
        return Outcome::unchanged;
    }
    SetError(error, reason);
    return Outcome::failed;
}

bool CSafeXmlFile::Save(const xml::XmlDocument& document, const std::string& path,
                        std::string* error) {
    if (document.loadFailed()) {
        SetError(error, path + ": a document that failed to load is not saved");
        return false;
    }
    // Written to the resolved path, so that a link to the file stays a link and every
    // spelling of the path keeps naming the one file the lock guards.
    Lock lock(path);
    return document.save(LockKey(path), error);
}

} // namespace kestrix
