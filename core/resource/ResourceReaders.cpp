#include "core/resource/ResourceReaders.h"

#include "core/resource/CResourceModule.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Opens the pack in `module` and finds one resource there; `bytes` point into
// the pack, so they are good only while `module` stays open.
bool FindInPack(CResourceModule& module, unsigned int type, unsigned int id,
                std::string_view& bytes) {
    return module.OpenKestrixui() && module.Find(type, id, bytes);
}

} // namespace

bool ExtractResourceToFile(unsigned int id, const std::string& path, unsigned int type) {
    if (path.empty()) {
        return false;
    }
    CResourceModule module;
    std::string_view bytes;
    if (!FindInPack(module, type, id, bytes)) {
        return false;
    }
    const auto cut = path.find_last_of('/');
    if (cut != std::string::npos && cut > 0) {
        // One level only; an existing folder is fine, and a failure shows at the open.
        ::mkdir(path.substr(0, cut).c_str(), 0777);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    module.Close();
    return written && closed;
}

bool LoadResourceText(unsigned int id, std::string& text, unsigned int type) {
    CResourceModule module;
    std::string_view bytes;
    if (!FindInPack(module, type, id, bytes)) {
        return false;
    }
    text.assign(bytes); // copied before the module goes
    module.Close();
    return true;
}

} // namespace kestrix
