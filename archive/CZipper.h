#pragma once

#include "archive/KestrixuiApi.h"

#include <cstdint>
#include <memory>

namespace kestrix {

// The counters of a CZipper since its last OpenZip.
struct KESTRIXUI_API Z_FileInfo {
    std::int32_t filesAdded;   // entries opened in the archive
    std::int32_t foldersAdded; // folders walked by AddFolderToZip
    std::int32_t bytesAdded;   // source bytes read into entries
};

// The writer handle's cleanup; the handle is minizip's, kept out of this header.
struct KESTRIXUI_API ZipFileDeleter {
    void operator()(void* file) const noexcept;
};
using ZipFilePtr = std::unique_ptr<void, ZipFileDeleter>;

// Creates a zip archive from single files and whole folder trees. Every entry
// is deflated with DOS date and time 0 and named with '\' separators. Every
// operation answers bool and never throws.
class KESTRIXUI_API CZipper {
public:
    CZipper(const char* zip = nullptr, const char* root = nullptr, bool append = false);
    virtual ~CZipper();
    CZipper(const CZipper&) = delete;
    CZipper& operator=(const CZipper&) = delete;

    bool OpenZip(const char* zip, const char* root = nullptr, bool append = false);
    bool CloseZip();

    bool AddFileToZip(const char* path, bool flatten = false);
    bool AddFileToZip(const char* path, const char* folderInArchive);
    bool AddFolderToZip(const char* folder, bool flatten = false);

    static bool ZipFile(const char* path);
    static bool ZipFolder(const char* folder, bool flatten = false);

    void GetFileInfo(Z_FileInfo& info);

private:
    bool AddEntry(const char* source, const char* entryName);

    ZipFilePtr m_zipFile;
    char m_szRootFolder[MAX_PATH + 1];
    Z_FileInfo m_info;
};

} // namespace kestrix
