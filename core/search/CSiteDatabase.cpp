#include "core/search/CSiteDatabase.h"

#include "core/search/CResourceSiteDatabaseSource.h"
#include "core/site/CSiteDocument.h"
#include "platform/xml/XmlDocument.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

} // namespace

CSiteDatabase& CSiteDatabase::Get() {
    // Never destroyed: search threads left running at exit may still ask for it.
    static CSiteDatabase* database = new CSiteDatabase;
    return *database;
}

CSiteDatabase::CSiteDatabase()
    : m_source(std::make_shared<CResourceSiteDatabaseSource>()) {}

void CSiteDatabase::SetSource(std::shared_ptr<ISiteDatabaseSource> source) {
    if (!source) {
        source = std::make_shared<CResourceSiteDatabaseSource>();
    }
    {
        std::lock_guard<std::mutex> lk(m_sourceLock);
        m_source = std::move(source);
    }
    {
        std::lock_guard<std::mutex> lk(m_cacheLock);
        m_cacheFilled = false;
        m_textKept = false;
        m_text.clear();
    }
    std::shared_ptr<const CSiteDocument> old;
    {
        std::lock_guard<std::mutex> lk(m_sharedLock);
        m_sharedTried = false;
        old = std::move(m_shared);
    }
}

std::shared_ptr<ISiteDatabaseSource> CSiteDatabase::Source() {
    std::lock_guard<std::mutex> lk(m_sourceLock);
    return m_source;
}

bool CSiteDatabase::IsTextCached() {
    std::lock_guard<std::mutex> lk(m_cacheLock);
    return m_textKept;
}

bool CSiteDatabase::Load(xml::XmlDocument& document) {
    const std::shared_ptr<ISiteDatabaseSource> source = Source();
    {
        std::lock_guard<std::mutex> lk(m_cacheLock);
        if (!m_cacheFilled) {
            m_cacheFilled = true;
            std::string text;
            if (source->ReadText(text) && !text.empty() && text.size() <= kLargestCachedText) {
                m_text = std::move(text);
                m_textKept = true;
            }
        }
        // The parser copies what it needs; the text stays for the next load.
        if (m_textKept && document.loadText(m_text)) {
            return true;
        }
    }
    return LoadFromTempFile(*source, document);
}

bool CSiteDatabase::LoadFromTempFile(ISiteDatabaseSource& source, xml::XmlDocument& document) {
    std::string pattern = TempFolder() + kTempFilePrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes a new file of a name no other load holds, so loads at the same time
    // never share one and nobody can plant a link there first.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    const std::string path(name.data());
    bool loaded = false;
    {
        std::lock_guard<std::mutex> lk(m_cacheLock);
        loaded = source.WriteToFile(path);
    }
    loaded = loaded && document.loadFile(path);
    ::unlink(path.c_str());
    return loaded;
}

std::shared_ptr<const CSiteDocument> CSiteDatabase::GetShared() {
    std::lock_guard<std::mutex> lk(m_sharedLock);
    if (!m_sharedTried) {
        m_sharedTried = true;
        xml::XmlDocument document;
        if (Load(document)) {
            m_shared = std::make_shared<const CSiteDocument>(document);
        }
    }
    return m_shared;
}

bool LoadSiteDatabase(xml::XmlDocument& document) {
    return CSiteDatabase::Get().Load(document);
}

} // namespace kestrix
