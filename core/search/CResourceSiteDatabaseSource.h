#pragma once

#include "core/search/ISiteDatabaseSource.h"

namespace kestrix {

// The site database as the resource library carries it (resource 162 of type 23).
class CResourceSiteDatabaseSource : public ISiteDatabaseSource {
public:
    bool ReadText(std::string& text) override;
    bool WriteToFile(const std::string& path) override;
};

} // namespace kestrix
