#include "archive/CZipper.h"

#include "archive/UniqueFd.h"
#include "archive/ZipNames.h"
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <minizip/zip.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

constexpr std::size_t kBlockSize = 2048;
// General purpose flag bit 11: the name is UTF-8.
constexpr unsigned long kUtf8NameFlag = 1UL << 11;

struct DirCloser {
    void operator()(DIR* dir) const noexcept {
        if (dir != nullptr) {
            ::closedir(dir); // a read-only listing: nothing is lost when this fails
        }
    }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool FitsPath(const char* path) {
    return path != nullptr && *path != '\0' && std::strlen(path) <= MAX_PATH;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Relative paths are taken from the working folder, so that the archive and
// the root derived from it describe the same place as the source.
bool MakeAbsolute(const char* path, std::string& out) {
    if (!FitsPath(path)) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return false;
    }
    out = WithoutTrailingSlashes(absolute.string());
    return out.size() <= MAX_PATH;
}

std::int32_t AddSaturated(std::int32_t counter, std::int64_t amount) {
    const std::int64_t sum = static_cast<std::int64_t>(counter) + amount;
    return sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

bool IsNonAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

void ZipFileDeleter::operator()(void* file) const noexcept {
    if (file != nullptr) {
        // Only reached when CloseZip did not run; nobody is left to tell.
        zipClose(file, nullptr);
    }
}

CZipper::CZipper(const char* zip, const char* root, bool append)
    : m_szRootFolder{}
    , m_info{} {
    if (zip != nullptr) {
        OpenZip(zip, root, append);
    }
}

CZipper::~CZipper() {
    CloseZip();
}

bool CZipper::OpenZip(const char* zip, const char* root, bool append) {
    CloseZip();
    m_szRootFolder[0] = '\0';
    m_info = Z_FileInfo{};
    if (!FitsPath(zip) || (root != nullptr && std::strlen(root) + 1 > MAX_PATH)) {
        return false;
    }
    // Appending adds to the entries already in the archive; the file must exist.
    zipFile file = zipOpen64(zip, append ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    if (file == nullptr) {
        return false;
    }
    m_zipFile.reset(file);

    std::string folder;
    if (root == nullptr) {
        const std::string_view path(zip);
        const auto slash = path.find_last_of('/');
        if (slash != std::string_view::npos) {
            folder = path.substr(0, slash + 1);
        }
    } else if (*root != '\0') {
        folder = root;
        if (folder.back() != '/') {
            folder += '/';
        }
    }
    std::memcpy(m_szRootFolder, folder.c_str(), folder.size() + 1);
    return true;
}

bool CZipper::CloseZip() {
    if (!m_zipFile) {
        return true;
    }
    zipFile file = m_zipFile.release();
    return zipClose(file, nullptr) == ZIP_OK;
}

bool CZipper::AddFileToZip(const char* path, bool flatten) {
    if (!m_zipFile || !FitsPath(path)) {
        return false;
    }
    const std::string_view given(path);
    if (!flatten && (StartsWith(given, "../") || StartsWith(given, "..\\"))) {
        return false;
    }
    const std::string_view root(m_szRootFolder);
    const bool full = given.front() == '/';
    const std::string source = full ? std::string(given) : std::string(root) + std::string(given);
    if (source.size() > MAX_PATH) {
        return false;
    }

    std::string entry;
    if (flatten) {
        entry = zipnames::BareName(given);
    } else if (full) {
        if (!text::StartsWithNoCase(given, root)) {
            return false;
        }
        entry = given.substr(root.size());
    } else {
        entry = (StartsWith(given, "./") || StartsWith(given, ".\\")) ? given.substr(2) : given;
    }
    return AddEntry(source.c_str(), zipnames::ToEntrySeparators(entry).c_str());
}

bool CZipper::AddFileToZip(const char* path, const char* folderInArchive) {
    if (!m_zipFile || !FitsPath(path)) {
        return false;
    }
    std::string entry = folderInArchive != nullptr ? folderInArchive : "";
    if (entry.find(':') != std::string::npos) {
        return false;
    }
    entry = zipnames::ToEntrySeparators(entry);
    if (!entry.empty() && entry.back() != zipnames::kEntrySeparator) {
        entry += zipnames::kEntrySeparator;
    }
    entry += zipnames::BareName(path);
    if (!entry.empty() && entry.front() == zipnames::kEntrySeparator) {
        entry.erase(0, 1);
    }
    return AddEntry(path, entry.c_str());
}

bool CZipper::AddEntry(const char* source, const char* entryName) {
    // Only names that extract back inside their folder are written.
    const std::string_view name(entryName);
    if (!zipnames::IsSafeEntryName(name) || name.back() == zipnames::kEntrySeparator ||
        name.size() > MAX_PATH) {
        return false;
    }
    UniqueFd input(::open(source, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!input) {
        return false;
    }
    struct stat st {};
    if (::fstat(input.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }

    zipFile file = m_zipFile.get();
    // No file info: DOS date and time 0 and no attributes.
    const int opened = zipOpenNewFileInZip4_64(
        file, entryName, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
        Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
        IsNonAscii(name) ? kUtf8NameFlag : 0, st.st_size >= 0xFFFFFFFFLL ? 1 : 0);
    bool written = opened == ZIP_OK;
    if (written) {
        m_info.filesAdded = AddSaturated(m_info.filesAdded, 1);
        char block[kBlockSize];
        for (;;) {
            const ssize_t count = ::read(input.get(), block, kBlockSize);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                written = false;
                break;
            }
            if (count == 0) {
                break;
            }
            m_info.bytesAdded = AddSaturated(m_info.bytesAdded, count);
            if (zipWriteInFileInZip(file, block, static_cast<unsigned>(count)) != ZIP_OK) {
                written = false;
                break;
            }
        }
    }
    // Closed also when opening failed, so the writer is ready for the next entry.
    const int closed = zipCloseFileInZip(file);
    return written && closed == ZIP_OK;
}

bool CZipper::AddFolderToZip(const char* folder, bool flatten) {
    if (!m_zipFile || !FitsPath(folder)) {
        return false;
    }
    m_info.foldersAdded = AddSaturated(m_info.foldersAdded, 1);

    const std::string base = WithoutTrailingSlashes(folder);
    std::vector<std::string> names;
    {
        DirPtr dir(::opendir(base.c_str()));
        if (!dir) {
            return true;
        }
        while (const dirent* item = ::readdir(dir.get())) {
            // Also skips "." and "..".
            if (item->d_name[0] != '.') {
                names.emplace_back(item->d_name);
            }
        }
    }
    // A stable order, whatever order the file system lists in.
    std::sort(names.begin(), names.end());

    const std::string prefix = base == "/" ? base : base + "/";
    for (const std::string& name : names) {
        const std::string item = prefix + name;
        struct stat st {};
        if (item.size() > MAX_PATH || ::stat(item.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            AddFolderToZip(item.c_str(), flatten);
        } else if (S_ISREG(st.st_mode)) {
            AddFileToZip(item.c_str(), flatten);
        }
    }
    return true;
}

bool CZipper::ZipFile(const char* path) {
    std::string source;
    if (!MakeAbsolute(path, source)) {
        return false;
    }
    const auto slash = source.find_last_of('/');
    std::string archive = source;
    const auto dot = archive.find_last_of('.');
    if (dot != std::string::npos && dot > slash) {
        archive.erase(dot);
    }
    archive += ".zip";
    // Zipping "list.zip" would truncate the very file it reads.
    if (archive == source || archive.size() > MAX_PATH) {
        return false;
    }
    CZipper zipper;
    if (!zipper.OpenZip(archive.c_str(), nullptr, false)) {
        return false;
    }
    const bool added = zipper.AddFileToZip(source.c_str(), false);
    return zipper.CloseZip() && added;
}

bool CZipper::ZipFolder(const char* folder, bool flatten) {
    std::string source;
    if (!MakeAbsolute(folder, source) || source == "/") {
        return false;
    }
    const std::string archive = source + ".zip";
    if (archive.size() > MAX_PATH) {
        return false;
    }
    CZipper zipper;
    if (!zipper.OpenZip(archive.c_str(), nullptr, false)) {
        return false;
    }
    const bool added = zipper.AddFolderToZip(source.c_str(), flatten);
    // The archive is complete only once its central directory is written.
    return zipper.CloseZip() && added;
}

void CZipper::GetFileInfo(Z_FileInfo& info) {
    info = m_info;
}

} // namespace kestrix
