#include "core/engine/CCloneFileWriter.h"

#include "core/site/CSiteWebsite.h"
#include "platform/fs/JoinPath.h"
#include "platform/xml/XmlDocument.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace kestrix {

namespace {
// Far more clones than one search can make; the bound only keeps a broken folder from
// being probed for ever.
constexpr int kMaxCloneNumber = 100000;
} // namespace

CCloneFileWriter::CCloneFileWriter(std::string sitesFolder)
    : m_sitesFolder(std::move(sitesFolder)) {}

std::string CCloneFileWriter::CloneFolder(const std::string& sitesFolder) {
    return fs::JoinPath(sitesFolder, kWorkFolder);
}

std::string CCloneFileWriter::ClaimFreeName(const std::string& folder) {
    for (int number = 0; number < kMaxCloneNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "config%03d.xml", number);
        const std::string path = fs::JoinPath(folder, name);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

std::string CCloneFileWriter::WriteCloneFile(const CSiteWebsite& website) const {
    if (m_sitesFolder.empty()) {
        return {};
    }
    const std::string folder = CloneFolder(m_sitesFolder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return {};
    }

    xml::XmlDocument document;
    if (!document.loadText("<?xml version=\"1.0\" ?><kestrixweb/>")) {
        return {};
    }
    const xml::XmlNode copy = document.importNode(website.Element(), true);
    if (!copy || !document.root().appendChild(copy)) {
        return {};
    }

    const std::string path = ClaimFreeName(folder);
    if (path.empty()) {
        return {};
    }
    // The save replaces the claimed empty file in one rename.
    if (!document.save(path)) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

} // namespace kestrix
