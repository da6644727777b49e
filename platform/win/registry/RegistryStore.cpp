#include "platform/win/registry/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

enum class RegistryHive { CurrentUser, ClassesRoot };

// A key handle names its key by path rather than by node, so a handle whose key
// was deleted answers ERROR_KEY_DELETED instead of pointing into freed memory.
// The predefined roots are plain static objects that live as long as the process.
struct RegistryKeyHandle {
    RegistryHive hive;
    REGSAM access;
    bool predefined;
};

namespace {

struct OpenRegistryKey : RegistryKeyHandle {
    std::vector<std::string> path; // folded names below the hive
};

RegistryKeyHandle g_currentUser{RegistryHive::CurrentUser, KEY_ALL_ACCESS, true};
RegistryKeyHandle g_classesRoot{RegistryHive::ClassesRoot, KEY_ALL_ACCESS, true};

const std::vector<std::string>& PathOf(HKEY key) {
    static const std::vector<std::string> root;
    return key->predefined ? root : static_cast<OpenRegistryKey*>(key)->path;
}

// "A\B\C" into its names. One trailing backslash is allowed (key paths are often
// written with one); an empty name anywhere else is a malformed path.
LONG SplitKeyPath(const char* subKey, std::vector<std::string>& parts) {
    parts.clear();
    if (subKey == nullptr || *subKey == '\0') {
        return ERROR_SUCCESS;
    }
    std::string_view rest(subKey);
    if (rest.back() == '\\') {
        rest.remove_suffix(1);
    }
    while (true) {
        std::size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        if (part.empty()) {
            return ERROR_BAD_PATHNAME;
        }
        if (part.size() > kMaxRegistryKeyName) {
            return ERROR_INVALID_PARAMETER;
        }
        parts.emplace_back(part);
        if (cut == std::string_view::npos) {
            return ERROR_SUCCESS;
        }
        rest.remove_prefix(cut + 1);
    }
}

HKEY MakeHandle(HKEY parent, const std::vector<std::string>& parts, REGSAM access) {
    auto* key = new OpenRegistryKey{};
    key->hive = parent->hive;
    key->access = access;
    key->predefined = false;
    key->path = PathOf(parent);
    for (const std::string& part : parts) {
        key->path.push_back(registry::FoldName(part));
    }
    return key;
}

std::string ResolveStorePath() {
    std::string base;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        base = configHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] == '/') {
            base = std::string(home) + "/.config";
        } else {
            passwd entry{};
            passwd* found = nullptr;
            std::vector<char> buffer(16384);
            if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
                found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
                base = std::string(found->pw_dir) + "/.config";
            }
        }
    }
    if (base.empty()) {
        return {};
    }
    return base + "/kestrix/registry.xml";
}

// A file that is not a store file is kept beside it under a new name, so
// starting afresh loses nothing the user might still want.
void SetAsideCorruptFile(const std::string& path) {
    std::string aside = path + ".bad-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr, "kestrix: %s is damaged; kept as %s, starting with an empty store\n",
                     path.c_str(), aside.c_str());
    } else {
        std::fprintf(stderr, "kestrix: %s is damaged and could not be set aside: %s\n",
                     path.c_str(), std::strerror(errno));
    }
}

} // namespace

HKEY const HKEY_CURRENT_USER = &g_currentUser;
HKEY const HKEY_CLASSES_ROOT = &g_classesRoot;

void ReloadRegistryStore() {
    registry::RegistryStore::Instance().Reload();
}

namespace registry {

RegistryStore& RegistryStore::Instance() {
    // Never destroyed: threads still running at exit may use the store.
    static RegistryStore* store = new RegistryStore();
    return *store;
}

RegistryStore::FileIdentity RegistryStore::FileIdentity::Of(const std::string& path) {
    FileIdentity identity;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        identity.size = info.st_size;
        const auto nanoseconds = [](const timespec& time) {
            return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
        };
        identity.modifiedNs = nanoseconds(info.st_mtim);
        identity.changedNs = nanoseconds(info.st_ctim);
    }
    return identity;
}

void RegistryStore::Reload() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_reread = false;
    m_unreadable = false;
    m_pathResolved = false;
    m_path.clear();
    m_seen = {};
    m_hives = RegistryHives{};
}

const std::string& RegistryStore::StorePath() {
    if (!m_pathResolved) {
        m_path = ResolveStorePath();
        m_pathResolved = true;
    }
    return m_path;
}

LONG RegistryStore::EnsureLoaded() {
    const std::string& path = StorePath();
    if (m_loaded && !m_reread && (path.empty() || FileIdentity::Of(path) == m_seen)) {
        return ERROR_SUCCESS;
    }
    RegistryHives hives;
    FileIdentity seen;
    if (!path.empty()) {
        // Taken before reading: a file replaced meanwhile differs and is read again.
        seen = FileIdentity::Of(path);
        switch (RegistryFile::Load(path, hives)) {
        case RegistryFile::LoadResult::Loaded:
        case RegistryFile::LoadResult::Missing:
            break;
        case RegistryFile::LoadResult::Corrupt:
            SetAsideCorruptFile(path);
            hives = RegistryHives{};
            seen = FileIdentity::Of(path);
            break;
        case RegistryFile::LoadResult::Unreadable:
            m_reread = false;
            if (m_loaded) {
                // Reads go on from what was read before; no change is saved over a
                // file that could not be read anew. The next call tries again.
                m_unreadable = true;
                return ERROR_SUCCESS;
            }
            // Nothing is kept in memory, so no write can replace the file
            // with an empty store; the next call tries again.
            return ERROR_REGISTRY_IO_FAILED;
        }
    }
    m_hives = std::move(hives);
    m_seen = seen;
    m_loaded = true;
    m_reread = false;
    m_unreadable = false;
    return ERROR_SUCCESS;
}

std::optional<fs::FileLock> RegistryStore::BeginChange() {
    const std::string& path = StorePath();
    if (path.empty()) {
        return std::nullopt;
    }
    // The lock file lives beside the store, in its folder.
    (void)RegistryFile::MakeFolder(path);
    std::optional<fs::FileLock> lock(std::in_place, path);
    m_reread = true;
    return lock;
}

RegistryKeyNode* RegistryStore::Resolve(HKEY key, LONG& error) {
    if (key == nullptr) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    error = EnsureLoaded();
    if (error != ERROR_SUCCESS) {
        return nullptr;
    }
    RegistryKeyNode* node =
        key->hive == RegistryHive::CurrentUser ? &m_hives.currentUser : &m_hives.classesRoot;
    for (const std::string& part : PathOf(key)) {
        node = node->FindSubKey(part);
        if (node == nullptr) {
            error = ERROR_KEY_DELETED;
            return nullptr;
        }
    }
    return node;
}

RegistryKeyNode* RegistryStore::Resolve(HKEY key, REGSAM needed, LONG& error) {
    RegistryKeyNode* node = Resolve(key, error);
    if (node != nullptr && (key->access & needed) == 0) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return node;
}

LONG RegistryStore::Save() {
    if (m_path.empty() || m_unreadable || !RegistryFile::Save(m_path, m_hives)) {
        return ERROR_REGISTRY_IO_FAILED;
    }
    m_seen = FileIdentity::Of(m_path);
    return ERROR_SUCCESS;
}

LONG RegistryStore::SaveOrRestore(RegistryHives& before) {
    LONG saved = Save();
    if (saved != ERROR_SUCCESS) {
        m_hives = std::move(before);
    }
    return saved;
}

LONG RegistryStore::CreateKey(HKEY parent, const char* subKey, REGSAM access, HKEY* result,
                              DWORD* disposition) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::vector<std::string> parts;
    if (LONG error = SplitKeyPath(subKey, parts); error != ERROR_SUCCESS) {
        return error;
    }
    std::lock_guard lock(m_mutex);
    // Opening a key that exists changes nothing; only a key to make takes the lock
    // between processes, and then looks again at the file as read under it.
    std::optional<fs::FileLock> change;
    bool created = false;
    for (int pass = 0; pass < 2; ++pass) {
        LONG error = ERROR_SUCCESS;
        RegistryKeyNode* node = Resolve(parent, error);
        if (node == nullptr) {
            return error;
        }
        std::size_t existing = 0;
        for (RegistryKeyNode* walk = node; existing < parts.size(); ++existing) {
            walk = walk->FindSubKey(parts[existing]);
            if (walk == nullptr) {
                break;
            }
        }
        created = existing < parts.size();
        if (!created) {
            break;
        }
        if ((parent->access & KEY_CREATE_SUB_KEY) == 0) {
            return ERROR_ACCESS_DENIED;
        }
        if (pass == 0) {
            change = BeginChange();
            continue;
        }
        RegistryHives backup = m_hives;
        RegistryKeyNode* walk = node;
        for (const std::string& part : parts) {
            walk = &walk->AddSubKey(part);
        }
        if (LONG saved = SaveOrRestore(backup); saved != ERROR_SUCCESS) {
            return saved;
        }
    }
    if (disposition != nullptr) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = MakeHandle(parent, parts, access);
    return ERROR_SUCCESS;
}

LONG RegistryStore::OpenKey(HKEY parent, const char* subKey, REGSAM access, HKEY* result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::vector<std::string> parts;
    if (LONG error = SplitKeyPath(subKey, parts); error != ERROR_SUCCESS) {
        return error;
    }
    std::lock_guard lock(m_mutex);
    LONG error = ERROR_SUCCESS;
    RegistryKeyNode* node = Resolve(parent, error);
    if (node == nullptr) {
        return error;
    }
    for (const std::string& part : parts) {
        node = node->FindSubKey(part);
        if (node == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    *result = MakeHandle(parent, parts, access);
    return ERROR_SUCCESS;
}

LONG RegistryStore::CloseKey(HKEY key) {
    if (key == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (!key->predefined) {
        delete static_cast<OpenRegistryKey*>(key);
    }
    return ERROR_SUCCESS;
}

LONG RegistryStore::QueryValue(HKEY key, const char* name, DWORD* type, void* data, DWORD* size) {
    if (data != nullptr && size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(m_mutex);
    LONG error = ERROR_SUCCESS;
    RegistryKeyNode* node = Resolve(key, KEY_QUERY_VALUE, error);
    if (node == nullptr) {
        return error;
    }
    const RegistryValue* value = node->FindValue(name == nullptr ? "" : name);
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    if (size == nullptr) {
        return ERROR_SUCCESS;
    }
    auto needed = static_cast<DWORD>(value->bytes.size());
    if (data != nullptr) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value->bytes.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegistryStore::SetValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
    if (data == nullptr && size != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string bytes;
    if (type == REG_SZ) {
        // Text is kept as text: it ends at its first zero and is stored with one
        // terminating zero; a value written with no bytes at all has empty data.
        if (size != 0) {
            const char* text = static_cast<const char*>(data);
            bytes.assign(text, ::strnlen(text, size));
            bytes.push_back('\0');
        }
    } else if (type == REG_DWORD) {
        if (size != sizeof(DWORD)) {
            return ERROR_INVALID_PARAMETER;
        }
        bytes.assign(static_cast<const char*>(data), sizeof(DWORD));
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(m_mutex);
    const std::optional<fs::FileLock> change = BeginChange();
    LONG error = ERROR_SUCCESS;
    RegistryKeyNode* node = Resolve(key, KEY_SET_VALUE, error);
    if (node == nullptr) {
        return error;
    }
    RegistryHives backup = m_hives;
    if (!node->SetValue(name == nullptr ? "" : name, type, std::move(bytes))) {
        return ERROR_SUCCESS;
    }
    return SaveOrRestore(backup);
}

LONG RegistryStore::DeleteValue(HKEY key, const char* name) {
    std::lock_guard lock(m_mutex);
    const std::optional<fs::FileLock> change = BeginChange();
    LONG error = ERROR_SUCCESS;
    RegistryKeyNode* node = Resolve(key, KEY_SET_VALUE, error);
    if (node == nullptr) {
        return error;
    }
    const char* valueName = name == nullptr ? "" : name;
    if (node->FindValue(valueName) == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    RegistryHives backup = m_hives;
    node->RemoveValue(valueName);
    return SaveOrRestore(backup);
}

LONG RegistryStore::DeleteKey(HKEY key, const char* subKey, bool recurse) {
    std::vector<std::string> parts;
    if (LONG error = SplitKeyPath(subKey, parts); error != ERROR_SUCCESS) {
        return error;
    }
    if (parts.empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(m_mutex);
    const std::optional<fs::FileLock> change = BeginChange();
    LONG error = ERROR_SUCCESS;
    RegistryKeyNode* parent = Resolve(key, error);
    if (parent == nullptr) {
        return error;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent->FindSubKey(parts[i]);
        if (parent == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    const RegistryKeyNode* target = parent->FindSubKey(parts.back());
    if (target == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (!recurse && target->HasSubKeys()) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryHives backup = m_hives;
    parent->RemoveSubKey(parts.back());
    return SaveOrRestore(backup);
}

LONG RegistryStore::EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) {
    if (name == nullptr || nameLength == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(m_mutex);
    LONG error = ERROR_SUCCESS;
    RegistryKeyNode* node = Resolve(key, KEY_ENUMERATE_SUB_KEYS, error);
    if (node == nullptr) {
        return error;
    }
    const RegistryKeyNode* child = node->SubKeyAt(index);
    if (child == nullptr) {
        return ERROR_NO_MORE_ITEMS;
    }
    const std::string& found = child->Name();
    if (found.size() + 1 > *nameLength) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, found.c_str(), found.size() + 1);
    *nameLength = static_cast<DWORD>(found.size());
    return ERROR_SUCCESS;
}

} // namespace registry
} // namespace kestrix
