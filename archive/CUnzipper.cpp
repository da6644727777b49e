#include "archive/CUnzipper.h"

#include "archive/UniqueFd.h"
#include "archive/ZipNames.h"
#include "platform/fs/WriteFileAtomically.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

constexpr std::size_t kBlockSize = 2048;

bool FitsPath(const char* path) {
    return path != nullptr && *path != '\0' && std::strlen(path) <= MAX_PATH;
}

void CopyPath(char (&out)[MAX_PATH + 1], std::string_view path) {
    const std::size_t length = path.size() < MAX_PATH ? path.size() : MAX_PATH;
    std::memcpy(out, path.data(), length);
    out[length] = '\0';
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool MakeFolderTree(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    if (errno != ENOENT) {
        return false;
    }
    // The parent of "/x" is the file system's root and that of a bare name
    // the working folder: both are present.
    const auto cut = path.find_last_of('/');
    if (cut != std::string::npos && cut > 0 &&
        !MakeFolderTree(WithoutTrailingSlashes(path.substr(0, cut)))) {
        return false;
    }
    if (::mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    // Another thread or process may have made it meanwhile.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A DOS date (high 16 bits) and time (low 16 bits) read as local time. False
// for a value that names no real moment, such as 0.
bool DosDateToTime(unsigned long dosDate, timespec& out) {
    const unsigned long value = dosDate & 0xFFFFFFFFUL;
    const int day = static_cast<int>((value >> 16) & 0x1F);
    const int month = static_cast<int>((value >> 21) & 0x0F);
    const int year = static_cast<int>((value >> 25) & 0x7F) + 1980;
    const int second = static_cast<int>(value & 0x1F) * 2;
    const int minute = static_cast<int>((value >> 5) & 0x3F);
    const int hour = static_cast<int>((value >> 11) & 0x1F);
    if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    std::tm wanted{};
    wanted.tm_year = year - 1900;
    wanted.tm_mon = month - 1;
    wanted.tm_mday = day;
    wanted.tm_hour = hour;
    wanted.tm_min = minute;
    wanted.tm_sec = second;
    wanted.tm_isdst = -1;
    std::tm normalised = wanted;
    const std::time_t seconds = std::mktime(&normalised);
    // mktime rolls 30 February over into March: such a date is no real day.
    if (seconds == static_cast<std::time_t>(-1) || normalised.tm_mday != wanted.tm_mday ||
        normalised.tm_mon != wanted.tm_mon || normalised.tm_year != wanted.tm_year) {
        return false;
    }
    out.tv_sec = seconds;
    out.tv_nsec = 0;
    return true;
}

// Sets the last-write time; the last-access time keeps what it had. Linux
// keeps no settable creation time.
bool ApplyDosDate(int fd, unsigned long dosDate) {
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    return DosDateToTime(dosDate, times[1]) && ::futimens(fd, times) == 0;
}

bool MatchesExtension(const UZ_FileInfo& info, const char* ext) {
    if (ext == nullptr || *ext == '\0') {
        return true;
    }
    const std::string_view bare = zipnames::BareName(info.name);
    const auto dot = bare.find_last_of('.');
    return dot != std::string_view::npos && text::EqualsNoCase(bare.substr(dot + 1), ext);
}

} // namespace

void UnzFileDeleter::operator()(void* file) const noexcept {
    if (file != nullptr) {
        // Only reached when CloseZip did not run; nobody is left to tell.
        unzCloseCurrentFile(file);
        unzClose(file);
    }
}

CUnzipper::CUnzipper()
    : m_szOutputFolder{} {}

CUnzipper::CUnzipper(const char* zip)
    : CUnzipper() {
    OpenZip(zip);
}

CUnzipper::~CUnzipper() {
    CloseZip();
}

bool CUnzipper::OpenZip(const char* zip) {
    CloseZip();
    if (!FitsPath(zip)) {
        return false;
    }
    // Only a regular file: opening a pipe would block.
    struct stat st {};
    if (::stat(zip, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    unzFile file = unzOpen64(zip);
    if (file == nullptr) {
        return false;
    }
    m_uzFile.reset(file);

    // The default target: the archive's path without the extension of its name.
    std::string_view path(zip);
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        path = path.substr(0, dot);
    }
    CopyPath(m_szOutputFolder, path);
    return true;
}

bool CUnzipper::CloseZip() {
    if (!m_uzFile) {
        return false;
    }
    unzFile file = m_uzFile.release();
    unzCloseCurrentFile(file); // UNZ_PARAMERROR when no entry is open: nothing to report
    return unzClose(file) == UNZ_OK;
}

bool CUnzipper::SetOutputFolder(const char* folder) {
    if (!m_uzFile || !FitsPath(folder)) {
        return false;
    }
    struct stat st {};
    if (::stat(folder, &st) == 0 && !S_ISDIR(st.st_mode)) {
        return false;
    }
    CopyPath(m_szOutputFolder, folder);
    return CreateFolder(folder);
}

int CUnzipper::GetFileCount() {
    if (!m_uzFile) {
        return 0;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(m_uzFile.get(), &global) != UNZ_OK) {
        return 0;
    }
    return global.number_entry > static_cast<ZPOS64_T>(INT_MAX)
               ? INT_MAX
               : static_cast<int>(global.number_entry);
}

bool CUnzipper::GotoFirstFile(const char* ext) {
    if (!m_uzFile || unzGoToFirstFile(m_uzFile.get()) != UNZ_OK) {
        return false;
    }
    UZ_FileInfo info;
    do {
        if (!GetFileInfo(info)) {
            return false;
        }
        if (MatchesExtension(info, ext)) {
            return true;
        }
    } while (unzGoToNextFile(m_uzFile.get()) == UNZ_OK);
    return false;
}

bool CUnzipper::GotoNextFile(const char* ext) {
    if (!m_uzFile) {
        return false;
    }
    UZ_FileInfo info;
    while (unzGoToNextFile(m_uzFile.get()) == UNZ_OK) {
        if (!GetFileInfo(info)) {
            return false;
        }
        if (MatchesExtension(info, ext)) {
            return true;
        }
    }
    return false;
}

bool CUnzipper::GotoFile(int index) {
    if (!m_uzFile || index < 0 || index >= GetFileCount()) {
        return false;
    }
    if (unzGoToFirstFile(m_uzFile.get()) != UNZ_OK) {
        return false;
    }
    for (int step = 0; step < index; ++step) {
        if (unzGoToNextFile(m_uzFile.get()) != UNZ_OK) {
            return false;
        }
    }
    return true;
}

bool CUnzipper::GotoFile(const char* name, bool flatten) {
    if (!m_uzFile || name == nullptr || *name == '\0') {
        return false;
    }
    unzFile file = m_uzFile.get();
    unz64_file_pos before{};
    const bool hadPosition = unzGetFilePos64(file, &before) == UNZ_OK;

    // Names stored with '/' and with '\' are the same name.
    const std::string wanted = zipnames::ToEntrySeparators(name);
    UZ_FileInfo info;
    const auto find = [&](auto&& matches) {
        if (unzGoToFirstFile(file) != UNZ_OK) {
            return false;
        }
        do {
            if (GetFileInfo(info) && matches(info)) {
                return true;
            }
        } while (unzGoToNextFile(file) == UNZ_OK);
        return false;
    };
    if (find([&](const UZ_FileInfo& entry) { return text::EqualsNoCase(entry.name, wanted); })) {
        return true;
    }
    if (flatten && find([&](const UZ_FileInfo& entry) {
            return text::EqualsNoCase(zipnames::BareName(entry.name), name);
        })) {
        return true;
    }
    if (hadPosition) {
        unzGoToFilePos64(file, &before);
    }
    return false;
}

bool CUnzipper::GetFileInfo(UZ_FileInfo& info) {
    bool intact = false;
    return ReadCurrentInfo(info, intact);
}

bool CUnzipper::GetFileInfo(int index, UZ_FileInfo& info) {
    return GotoFile(index) && GetFileInfo(info);
}

bool CUnzipper::ReadCurrentInfo(UZ_FileInfo& info, bool& nameIntact) {
    std::memset(&info, 0, sizeof info);
    nameIntact = false;
    if (!m_uzFile) {
        return false;
    }
    unz_file_info64 entry{};
    if (unzGetCurrentFileInfo64(m_uzFile.get(), &entry, info.name, MAX_PATH, nullptr, 0,
                                info.comment, sizeof info.comment - 1) != UNZ_OK) {
        std::memset(&info, 0, sizeof info);
        return false;
    }
    info.version = static_cast<std::uint32_t>(entry.version);
    info.versionNeeded = static_cast<std::uint32_t>(entry.version_needed);
    info.flags = static_cast<std::uint32_t>(entry.flag);
    info.compressionMethod = static_cast<std::uint32_t>(entry.compression_method);
    info.dosDate = static_cast<std::uint32_t>(entry.dosDate);
    info.crc = static_cast<std::uint32_t>(entry.crc);
    info.compressedSize = static_cast<std::uint32_t>(entry.compressed_size);
    info.uncompressedSize = static_cast<std::uint32_t>(entry.uncompressed_size);
    info.internalAttributes = static_cast<std::uint32_t>(entry.internal_fa);
    info.externalAttributes = static_cast<std::uint32_t>(entry.external_fa);

    const std::size_t length = std::strlen(info.name);
    // A cut name, or one with a NUL inside, would extract under another name.
    nameIntact = entry.size_filename <= MAX_PATH && length == entry.size_filename;
    for (std::size_t i = length; i-- > 0;) {
        if (info.name[i] == '/') {
            info.name[i] = zipnames::kEntrySeparator;
        }
    }
    info.folder = length > 0 && info.name[length - 1] == zipnames::kEntrySeparator;
    return true;
}

bool CUnzipper::UnzipFile(const char* folder, bool flatten) {
    if (!m_uzFile) {
        return false;
    }
    const char* target = folder != nullptr ? folder : m_szOutputFolder;
    if (!CreateFolder(target)) {
        return false;
    }
    UZ_FileInfo info;
    bool nameIntact = false;
    if (!ReadCurrentInfo(info, nameIntact)) {
        return false;
    }
    if (info.folder) {
        return true;
    }
    if (!nameIntact || !zipnames::IsSafeEntryName(info.name)) {
        return false;
    }
    return ExtractCurrent(target, info, flatten);
}

bool CUnzipper::UnzipFile(int index, const char* folder, bool flatten) {
    return GotoFile(index) && UnzipFile(folder, flatten);
}

bool CUnzipper::ExtractCurrent(const char* folder, const UZ_FileInfo& info, bool flatten) {
    const std::string relative = flatten ? std::string(zipnames::BareName(info.name))
                                         : zipnames::ToDiskSeparators(info.name);
    std::string full = folder;
    if (full.back() != '/') {
        full += '/';
    }
    full += relative;
    if (full.size() > MAX_PATH) {
        return false;
    }

    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= relative.size();) {
        const auto end = std::min(relative.find('/', start), relative.size());
        parts.emplace_back(relative.substr(start, end - start));
        start = end + 1;
    }
    const std::string leaf = parts.back();
    parts.pop_back();
    if (leaf.empty() || leaf == ".") {
        return false;
    }

    // Walk down from the target folder without following links, so that no
    // link inside it leads the entry elsewhere.
    UniqueFd dir(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        return false;
    }
    for (const std::string& part : parts) {
        if (part.empty() || part == ".") {
            continue;
        }
        int next =
            ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
                return false;
            }
            next =
                ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            return false;
        }
        dir.reset(next);
    }

    // An existing link is replaced, never written through; a folder or a
    // read-only file stops the extraction.
    struct stat existing {};
    if (::fstatat(dir.get(), leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return false;
        }
        if (S_ISREG(existing.st_mode) && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    // The data goes to a temporary file that replaces the target only once it
    // is complete and its CRC checked, so a failed entry keeps the old file.
    fs::AtomicWriteOptions options;
    options.folder = dir.get();
    timespec modified{};
    if (DosDateToTime(info.dosDate, modified)) { // an invalid date (0) keeps the write time
        options.modified = modified;
    }
    unzFile file = m_uzFile.get();
    return fs::WriteFileAtomically(
        leaf,
        [file](const fs::AtomicWriteSink& write) {
            if (unzOpenCurrentFile(file) != UNZ_OK) {
                return false;
            }
            bool copied = true;
            char block[kBlockSize];
            for (;;) {
                const int count = unzReadCurrentFile(file, block, kBlockSize);
                if (count < 0) {
                    copied = false;
                    break;
                }
                if (count == 0) {
                    break;
                }
                if (!write(std::string_view(block, static_cast<std::size_t>(count)))) {
                    copied = false;
                    break;
                }
            }
            // UNZ_CRCERROR here means the data read is not the data stored.
            return unzCloseCurrentFile(file) == UNZ_OK && copied;
        },
        options);
}

bool CUnzipper::UnzipTo(const char* folder, bool flatten) {
    if (!m_uzFile || folder == nullptr || !CreateFolder(folder) || GetFileCount() == 0) {
        return false;
    }
    unzFile file = m_uzFile.get();
    if (unzGoToFirstFile(file) != UNZ_OK) {
        return false;
    }
    for (;;) {
        if (!UnzipFile(folder, flatten)) {
            return false;
        }
        const int next = unzGoToNextFile(file);
        if (next == UNZ_END_OF_LIST_OF_FILE) {
            return true;
        }
        if (next != UNZ_OK) {
            return false;
        }
    }
}

bool CUnzipper::Unzip(bool flatten) {
    return UnzipTo(m_szOutputFolder, flatten);
}

bool CUnzipper::Unzip(const char* zip, const char* folder, bool flatten) {
    CUnzipper unzipper;
    if (!unzipper.OpenZip(zip)) {
        return false;
    }
    const bool extracted = unzipper.UnzipTo(folder, flatten);
    unzipper.CloseZip();
    return extracted;
}

bool CUnzipper::CreateFolder(const char* path) {
    if (!FitsPath(path)) {
        return false;
    }
    return MakeFolderTree(WithoutTrailingSlashes(path));
}

bool CUnzipper::CreateFilePath(const char* path) {
    if (!FitsPath(path)) {
        return false;
    }
    const std::string_view view(path);
    const auto cut = view.find_last_of('/');
    if (cut == std::string_view::npos) {
        return false;
    }
    return CreateFolder(cut == 0 ? "/" : std::string(view.substr(0, cut)).c_str());
}

bool CUnzipper::SetFileModTime(const char* path, unsigned long dosDate) {
    if (!FitsPath(path)) {
        return false;
    }
    UniqueFd file(::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        return false;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const bool set = ApplyDosDate(file.get(), dosDate);
    return file.Close() && set;
}

} // namespace kestrix
