#include "core/resource/ResourceReaders.h"

#include "core/resource/CResourceModule.h"
#include "platform/fs/WriteFileAtomically.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

namespace {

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
        // One level only; an existing folder is fine, and a failure shows at the write.
        ::mkdir(path.substr(0, cut).c_str(), 0777);
    }
    // A file the user may not write is left as it is.
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
        return false;
    }
    // Replaced whole, so a failed write keeps the old file and no reader sees a part.
    fs::AtomicWriteOptions options;
    options.permissions = fs::AtomicWriteOptions::Permissions::kKeep;
    options.link = fs::AtomicWriteOptions::LinkAtTarget::kRefuse;
    const bool written = fs::WriteFileAtomically(path, bytes, options);
    module.Close();
    return written;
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
