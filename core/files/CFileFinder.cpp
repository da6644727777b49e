#include "core/files/CFileFinder.h"

#include "core/files/CDirWalker.h"
#include "core/files/FileMask.h"

namespace kestrix {

int CFileFinder::Find(const std::string& folder, const std::string& fileName, std::string& path) {
    path.clear();
    m_found.clear();
    if (folder.empty() || fileName.empty()) {
        return 0;
    }
    m_sought = fileName;
    CDirWalker walker;
    walker.Register(this);
    walker.Walk(folder, fileName);
    walker.Unregister(this);
    path = m_found;
    return static_cast<int>(path.size());
}

void CFileFinder::OnFile(CDirWalker* source, const std::string& fullPath, const std::string& name) {
    if (m_found.empty() && SameFileName(name, m_sought)) {
        m_found = fullPath;
        source->SetStop(true);
    }
}

} // namespace kestrix
