#pragma once

#include "core/search/ISiteDatabaseSource.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace kestrix {

class CSiteDocument;

namespace xml {
class XmlDocument;
}

// The site database of the process: its text, read from the source at most once per
// run and kept when it is small enough, and the database parsed once and shared
// read-only by every request. Thread-safe.
//
// The shared document must only be read: walk it, never select from it with XPath
// (its XPath context is one per document) and never change it. A run that changes a
// definition in memory works on a copy.
class CSiteDatabase {
public:
    // Texts longer than this are not kept: such a database is loaded through a
    // temporary file.
    static constexpr std::size_t kLargestCachedText = 512000;
    // Temporary files are named with this prefix in the system's temporary folder.
    static constexpr const char* kTempFilePrefix = "kxtd";

    static CSiteDatabase& Get();

    CSiteDatabase();
    CSiteDatabase(const CSiteDatabase&) = delete;
    CSiteDatabase& operator=(const CSiteDatabase&) = delete;

    // Replaces the source (null: the resource library) and forgets the cached text and
    // the shared document. Tests and benchmarks feed their own database this way.
    void SetSource(std::shared_ptr<ISiteDatabaseSource> source);

    // Fills `document` with the site database: from the cached text when there is one,
    // else through a temporary file unique to this load. True when it loaded.
    bool Load(xml::XmlDocument& document);

    // The database parsed once and shared read-only; null when it could not be loaded
    // (that answer, too, holds until SetSource).
    std::shared_ptr<const CSiteDocument> GetShared();

    // Whether the text is held in memory (filled at the first load).
    bool IsTextCached();

private:
    bool LoadFromTempFile(ISiteDatabaseSource& source, xml::XmlDocument& document);
    std::shared_ptr<ISiteDatabaseSource> Source();

    std::mutex m_sourceLock;
    std::shared_ptr<ISiteDatabaseSource> m_source;

    // The text cache, filled at most once under its own lock.
    std::mutex m_cacheLock;
    bool m_cacheFilled = false;
    bool m_textKept = false;
    std::string m_text;

    std::mutex m_sharedLock;
    bool m_sharedTried = false;
    std::shared_ptr<const CSiteDocument> m_shared;
};

// Fills `document` with the site database of the process (CSiteDatabase::Load).
bool LoadSiteDatabase(xml::XmlDocument& document);

} // namespace kestrix
