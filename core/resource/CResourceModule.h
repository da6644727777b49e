#pragma once

#include "archive/KestrixuiResources.h"

#include <memory>
#include <string_view>

namespace kestrix {

struct DlHandleCloser {
    void operator()(void* handle) const noexcept;
};
using DlHandlePtr = std::unique_ptr<void, DlHandleCloser>;

// The resource library loaded as a data module for the time of one read: the
// bytes found stay valid only while the module is open.
class CResourceModule {
public:
    CResourceModule() = default;
    ~CResourceModule() = default;
    CResourceModule(const CResourceModule&) = delete;
    CResourceModule& operator=(const CResourceModule&) = delete;

    // Loads a module by file name (the loader's search) or by path and finds
    // its resource lookup; false when either fails.
    bool Open(const char* module);
    // Loads Kestrixui: from the program's own folder first, then by name.
    bool OpenKestrixui();
    bool Close();
    bool IsOpen() const { return m_handle != nullptr; }

    bool Find(unsigned int type, unsigned int id, std::string_view& bytes) const;

private:
    DlHandlePtr m_handle;
    FindResourceFunction m_find = nullptr;
};

} // namespace kestrix
