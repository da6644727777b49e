#include "core/config/CSafeXmlFile.h"

#include "core/xml/CXmlTools.h"

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

namespace kestrix {

namespace {

// Locks are made on first use and kept, so a reference to one stays valid.
std::recursive_mutex& MutexFor(const std::string& path) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<std::recursive_mutex>> table;
    const std::string key = CSafeXmlFile::LockKey(path);
    std::lock_guard<std::mutex> lock(tableMutex);
    std::unique_ptr<std::recursive_mutex>& entry = table[key];
    if (!entry) {
        entry = std::make_unique<std::recursive_mutex>();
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
    : m_mutex(MutexFor(path)) {
    m_mutex.lock();
}

CSafeXmlFile::Lock::~Lock() {
    m_mutex.unlock();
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
