#pragma once

#include "core/files/CDirWalkerEvents.h"

#include <string>

namespace kestrix {

// Finds the first file of a name (case ignored) in a folder tree, in walk order.
class CFileFinder : public CDirWalkerEvents {
public:
    CFileFinder() = default;
    ~CFileFinder() override = default;

    // Answers the length of the path found, handed out in `path`; 0 (and empty
    // `path`) when the folder or name is empty or no such file exists.
    int Find(const std::string& folder, const std::string& fileName, std::string& path);

    void OnFile(CDirWalker* source, const std::string& fullPath, const std::string& name) override;

private:
    std::string m_sought;
    std::string m_found;
};

} // namespace kestrix
