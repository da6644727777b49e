#include "tests/archive/RawZip.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace kestrix::test {

namespace {

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

} // namespace

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteRawZip(const std::filesystem::path& zip, const std::vector<RawEntry>& entries) {
    zipFile file = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
    if (file == nullptr) {
        return false;
    }
    bool ok = true;
    for (const RawEntry& entry : entries) {
        zip_fileinfo info{};
        info.dosDate = entry.dosDate;
        ok = ok &&
             zipOpenNewFileInZip64(file, entry.name.c_str(), entry.dosDate != 0 ? &info : nullptr,
                                   nullptr, 0, nullptr, 0, nullptr, entry.method,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(file, entry.data.data(),
                                 static_cast<unsigned>(entry.data.size())) == ZIP_OK &&
             zipCloseFileInZip(file) == ZIP_OK;
    }
    return zipClose(file, nullptr) == ZIP_OK && ok;
}

std::vector<std::string> StoredNames(const std::filesystem::path& zip) {
    std::vector<std::string> names;
    unzFile file = unzOpen64(zip.c_str());
    if (file == nullptr) {
        return names;
    }
    for (int more = unzGoToFirstFile(file); more == UNZ_OK; more = unzGoToNextFile(file)) {
        char name[8192] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) ==
            UNZ_OK) {
            names.emplace_back(name);
        }
    }
    unzClose(file);
    return names;
}

bool CorruptCrc(const std::filesystem::path& zip) {
    std::string bytes = ReadBytes(zip);
    bool changed = false;
    const auto flip = [&](const std::string& signature, std::size_t crcOffset) {
        for (auto at = bytes.find(signature); at != std::string::npos;
             at = bytes.find(signature, at + 1)) {
            bytes[at + crcOffset] = static_cast<char>(bytes[at + crcOffset] ^ 0x01);
            changed = true;
        }
    };
    flip(std::string("PK\x03\x04", 4), 14);
    flip(std::string("PK\x01\x02", 4), 16);
    return changed && WriteBytes(zip, bytes);
}

bool CorruptFirstEntryData(const std::filesystem::path& zip) {
    std::string bytes = ReadBytes(zip);
    if (bytes.size() < 30 || bytes.compare(0, 4, std::string("PK\x03\x04", 4)) != 0) {
        return false;
    }
    const auto word = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    const std::size_t data = 30 + word(26) + word(28);
    if (data + 4 >= bytes.size()) {
        return false;
    }
    bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x5A);
    return WriteBytes(zip, bytes);
}

std::vector<std::string> FilesUnder(const std::filesystem::path& root) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_directory() || it->is_symlink()) {
            files.push_back(std::filesystem::relative(it->path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace kestrix::test
