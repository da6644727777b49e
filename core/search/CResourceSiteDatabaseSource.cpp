#include "core/search/CResourceSiteDatabaseSource.h"

#include "core/resource/ResourceReaders.h"

namespace kestrix {

bool CResourceSiteDatabaseSource::ReadText(std::string& text) {
    return LoadResourceText(kResourceSiteDatabase, text, kResourceTypeHtml);
}

bool CResourceSiteDatabaseSource::WriteToFile(const std::string& path) {
    return ExtractResourceToFile(kResourceSiteDatabase, path, kResourceTypeHtml);
}

} // namespace kestrix
