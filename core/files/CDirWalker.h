#pragma once

#include "core/base/CNotifier.h"
#include "core/files/CDirWalkerEvents.h"

#include <string>

namespace kestrix {

// Walks a folder tree depth first and tells its listeners of every sub-folder
// and of every file that matches the mask (see MatchesFileMask). Entries come in
// order of their names, case ignored. Symbolic links below the folder are never
// followed: a link is reported as a file. A walker belongs to the thread that made it.
class CDirWalker : public CNotifier<CDirWalkerEvents> {
public:
    CDirWalker() = default;
    virtual ~CDirWalker() = default;
    CDirWalker(const CDirWalker&) = delete;
    CDirWalker& operator=(const CDirWalker&) = delete;

    void Walk(const std::string& folder, const std::string& mask);

    // A listener sets the flag to end the walk at every depth.
    void SetStop(bool stop = true) { m_stop = stop; }
    bool IsStopped() const { return m_stop; }

private:
    void WalkFolder(int folderFd, const std::string& prefix, const std::string& mask);
    void FireDirectory(const std::string& path, const std::string& name, bool& recurse);
    void FireFile(const std::string& path, const std::string& name);

    bool m_stop = false;
};

} // namespace kestrix
