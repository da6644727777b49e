#pragma once

#include "platform/com/ComTypes.h"

#include <string>

namespace kestrix {

struct tagFileInfo {
    std::string pathFound; // full path
    std::string fileName;
    std::string extension; // after the name's last dot; the whole name when it has none
    bool exists = false;
    bool isFolder = false;
    DWORD length = 0; // bytes; files past 4 GiB read as 0xFFFFFFFF
};

// Facts about one file or folder. The path is taken literally: "*" and "?" are
// characters of a name, not patterns. A symbolic link gives the facts of what
// it points to; a dangling one does not exist.
class CFileInfo {
public:
    explicit CFileInfo(const std::string& path);
    virtual ~CFileInfo() = default;

    void SetPath(const std::string& path);
    bool Exists() const { return m_info.exists; }
    const tagFileInfo& GetInfo() const { return m_info; }
    const std::string& GetPath() const { return m_path; }

private:
    void ReadFacts();

    tagFileInfo m_info;
    std::string m_path;
};

} // namespace kestrix
