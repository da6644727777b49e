#pragma once

#include "archive/KestrixuiApi.h"

#include <cstdint>
#include <memory>

namespace kestrix {

// One archive entry as CUnzipper::GetFileInfo delivers it.
struct KESTRIXUI_API UZ_FileInfo {
    char name[MAX_PATH + 1];         // stored name, cut to MAX_PATH characters, '/' turned into '\'
    char comment[256];               // entry comment, cut to 255 characters
    std::uint32_t version;           // version made by
    std::uint32_t versionNeeded;     // version needed to extract
    std::uint32_t flags;             // general purpose bit flags
    std::uint32_t compressionMethod; // 0 stored, 8 deflate
    std::uint32_t dosDate;           // DOS date (high 16 bits) and time (low 16 bits)
    std::uint32_t crc;               // CRC-32 of the uncompressed data
    std::uint32_t compressedSize;    // size in the archive
    std::uint32_t uncompressedSize;  // size when extracted
    std::uint32_t internalAttributes; // internal file attributes
    std::uint32_t externalAttributes; // external file attributes
    bool folder;                      // the converted name ends with '\'
};

// The reader handle's cleanup; the handle is minizip's, kept out of this header.
struct KESTRIXUI_API UnzFileDeleter {
    void operator()(void* file) const noexcept;
};
using UnzFilePtr = std::unique_ptr<void, UnzFileDeleter>;

// Opens a zip archive, walks its entries and extracts them into a folder tree.
// Every operation answers bool (or a count) and never throws. Entry names are
// stored with '\' separators; on disk they become '/'.
class KESTRIXUI_API CUnzipper {
public:
    CUnzipper();
    explicit CUnzipper(const char* zip);
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    bool OpenZip(const char* zip);
    bool CloseZip();
    bool SetOutputFolder(const char* folder);

    int GetFileCount();
    bool GotoFirstFile(const char* ext = nullptr);
    bool GotoNextFile(const char* ext = nullptr);
    bool GotoFile(int index);
    bool GotoFile(const char* name, bool flatten = false);

    bool GetFileInfo(UZ_FileInfo& info);
    bool GetFileInfo(int index, UZ_FileInfo& info);

    bool UnzipFile(const char* folder = nullptr, bool flatten = false);
    bool UnzipFile(int index, const char* folder = nullptr, bool flatten = false);
    bool UnzipTo(const char* folder, bool flatten = false);
    bool Unzip(bool flatten = false);
    static bool Unzip(const char* zip, const char* folder, bool flatten = false);

protected:
    static bool CreateFolder(const char* path);
    static bool CreateFilePath(const char* path);
    static bool SetFileModTime(const char* path, unsigned long dosDate);

private:
    bool ReadCurrentInfo(UZ_FileInfo& info, bool& nameCut);
    bool ExtractCurrent(const char* folder, const UZ_FileInfo& info, bool flatten);

    UnzFilePtr m_uzFile;
    char m_szOutputFolder[MAX_PATH + 1];
};

} // namespace kestrix
