#pragma once

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix::fs {

struct AtomicWriteOptions {
    // How the new file's permissions are chosen.
    enum class Permissions {
        kCreate, // `mode` less the umask
        kKeep,   // those of the regular file being replaced (a link is followed for
                 // them); `mode` less the umask when there is none
        kExact,  // exactly `mode`, whatever the umask
    };
    // What a symbolic link standing at the target path does.
    enum class LinkAtTarget {
        kReplace, // the link itself is replaced; the file it names is left alone
        kRefuse,  // the write fails and the link stays
    };

    Permissions permissions = Permissions::kCreate;
    unsigned int mode = 0666;
    LinkAtTarget link = LinkAtTarget::kReplace;
    // False: whatever stands at the target (a file, a folder, a link, even a dangling
    // one) is kept and the write fails with EEXIST; the new file is linked into place.
    bool replace = true;
    // An open folder that a relative `path` is taken in (AT_FDCWD: the working folder).
    // The temporary file, the rename and the sync go through it, so a folder reached
    // without following links is the one written in.
    int folder = AT_FDCWD;
    // The new file's last-write time; without one it keeps the time of the write. Set
    // when the file system allows it: the content matters more.
    std::optional<std::timespec> modified;
    // Runs once the temporary file is complete and closed, just before the rename.
    std::function<void()> beforeRename;
};

// Why a write failed: the step, and the errno value of the call that failed.
struct AtomicWriteError {
    enum class Step {
        kNone,
        kCreate, // no temporary file could be made beside the target (or the target was refused)
        kWrite,  // writing, syncing, closing or renaming the temporary file failed
    };

    Step step = Step::kNone;
    int code = 0;
};

// Writes `bytes` to a new file in the folder of `path`, syncs it, renames it over
// `path` (links it there, without `replace`) and syncs the folder, so a reader sees the
// old file or the new one, never a part, and a failure leaves the old file whole and no
// temporary file behind. Temporary files of this kind that writers which have since
// ended left in the folder (a crash before the rename) are removed first.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const AtomicWriteOptions& options = {}, AtomicWriteError* error = nullptr);

// Hands one piece of the content to the temporary file; false when it could not be written.
using AtomicWriteSink = std::function<bool(std::string_view piece)>;

// As above, for content made piece by piece: `produce` hands every piece to the sink
// and answers false when the content cannot be had (or the sink failed), which fails
// the write as a write error does (ECANCELED when no write failed).
bool WriteFileAtomically(const std::string& path,
                         const std::function<bool(const AtomicWriteSink& write)>& produce,
                         const AtomicWriteOptions& options = {}, AtomicWriteError* error = nullptr);

} // namespace kestrix::fs
