#include "core/resource/CResourceModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace kestrix {

void DlHandleCloser::operator()(void* handle) const noexcept {
    if (handle != nullptr) {
        dlclose(handle); // only reached when Close did not run; nobody is left to tell
    }
}

bool CResourceModule::Open(const char* module) {
    Close();
    if (module == nullptr || *module == '\0') {
        return false;
    }
    DlHandlePtr handle(dlopen(module, RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        return false;
    }
    void* symbol = dlsym(handle.get(), kFindResourceSymbol);
    if (symbol == nullptr) {
        return false;
    }
    m_find = reinterpret_cast<FindResourceFunction>(symbol);
    m_handle = std::move(handle);
    return true;
}

bool CResourceModule::OpenKestrixui() {
    // As the Windows loader would, look beside the program first.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / kKestrixuiModuleName;
        if (std::filesystem::is_regular_file(beside, error) && Open(beside.c_str())) {
            return true;
        }
    }
    return Open(kKestrixuiModuleName);
}

bool CResourceModule::Close() {
    m_find = nullptr;
    void* handle = m_handle.release();
    return handle != nullptr && dlclose(handle) == 0;
}

bool CResourceModule::Find(unsigned int type, unsigned int id, std::string_view& bytes) const {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (m_find == nullptr || m_find(type, id, &data, &size) == 0) {
        return false;
    }
    bytes = std::string_view(reinterpret_cast<const char*>(data), size);
    return true;
}

} // namespace kestrix
