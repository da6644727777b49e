#include "app/dialogs/CFileDialogEx.h"

#include <filesystem>
#include <vector>
#include <wx/filedlg.h>

namespace kestrix {

CFileDialogEx::CFileDialogEx(bool openFileDialog, std::string defaultExt, std::string fileName,
                             unsigned long flags, std::string filter, wxWindow* parent)
    : m_open(openFileDialog)
    , m_defaultExt(std::move(defaultExt))
    , m_fileName(std::move(fileName))
    , m_flags(flags)
    , m_filter(std::move(filter))
    , m_owner(parent) {}

std::string CFileDialogEx::ToWxFilter(std::string_view filter) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string_view::npos) {
            bar = filter.size();
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) {
            continue;
        }
        if (!out.empty()) {
            out += '|';
        }
        out.append(parts[i]);
        out += '|';
        out.append(parts[i + 1]);
    }
    return out;
}

std::string CFileDialogEx::WithDefaultExt(const std::string& path, const std::string& ext) {
    if (path.empty() || ext.empty() || std::filesystem::path(path).has_extension()) {
        return path;
    }
    return path + (ext.front() == '.' ? "" : ".") + ext;
}

std::string CFileDialogEx::GetFileExt() const {
    const std::string ext = std::filesystem::path(m_path).extension().string();
    return ext.empty() ? std::string() : ext.substr(1);
}

long CFileDialogEx::ToWxStyle(bool openFileDialog, unsigned long flags) {
    if (!openFileDialog) {
        return wxFD_SAVE | ((flags & kOverwritePrompt) ? wxFD_OVERWRITE_PROMPT : 0);
    }
    long style = wxFD_OPEN;
    if (flags & kFileMustExist) {
        style |= wxFD_FILE_MUST_EXIST;
    }
    if (flags & kAllowMultiSelect) {
        style |= wxFD_MULTIPLE;
    }
    return style;
}

int CFileDialogEx::DoModal() {
    const long style = ToWxStyle(m_open, m_flags);
    const std::filesystem::path initial(m_fileName);
    wxFileDialog dialog(m_owner, wxString(), wxString::FromUTF8(initial.parent_path().string()),
                        wxString::FromUTF8(initial.filename().string()),
                        wxString::FromUTF8(ToWxFilter(m_filter)), style);
    if (dialog.ShowModal() != wxID_OK) {
        return kIdCancel;
    }
    const wxString path = dialog.GetPath();
    const wxScopedCharBuffer chosen = path.utf8_str();
    m_path = std::string(chosen.data(), chosen.length());
    if (!m_open) {
        m_path = WithDefaultExt(m_path, m_defaultExt);
    }
    return m_path.empty() ? kIdCancel : kIdOk;
}

} // namespace kestrix
