#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Archives written straight through minizip, for names and damage that the
// zip classes themselves never produce.
namespace kestrix::test {

struct RawEntry {
    std::string name;
    std::string data;
    unsigned long dosDate = 0;
    int method = 8; // 0 stored, 8 deflated
};

bool WriteRawZip(const std::filesystem::path& zip, const std::vector<RawEntry>& entries);

// The names exactly as stored, in archive order.
std::vector<std::string> StoredNames(const std::filesystem::path& zip);

// Changes the CRC recorded for every entry (local and central headers alike),
// so the data no longer matches it.
bool CorruptCrc(const std::filesystem::path& zip);
// Flips a byte in the data of the first entry.
bool CorruptFirstEntryData(const std::filesystem::path& zip);

// Every file and link below `root`, as paths relative to it, sorted.
std::vector<std::string> FilesUnder(const std::filesystem::path& root);

std::string ReadBytes(const std::filesystem::path& path);

} // namespace kestrix::test
