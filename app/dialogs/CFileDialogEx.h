#pragma once

#include <string>
#include <string_view>

class wxWindow;

namespace kestrix {

// The open and save dialog of results documents: the system's file chooser,
// taking the filter in the "|" syntax ("Kestrix files (*.kxd)|*.kxd|All
// files (*.*)|*.*||") and the flag word of the common dialogs.
class CFileDialogEx {
public:
    // The flags honoured; others are accepted and ignored.
    static constexpr unsigned long kOverwritePrompt = 0x00000002; // ask before replacing
    static constexpr unsigned long kFileMustExist = 0x00001000;
    static constexpr unsigned long kAllowMultiSelect = 0x00000200;

    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    CFileDialogEx(bool openFileDialog, std::string defaultExt, std::string fileName,
                  unsigned long flags, std::string filter, wxWindow* parent);

    // The window the dialog is modal for (the main window).
    void SetParentWindow(wxWindow* window) { m_owner = window; }

    // kIdOk when the user chose a file; kIdCancel when he cancelled or the
    // dialog could not be shown.
    int DoModal();

    // The chosen file; a save without an extension gets the default one.
    const std::string& GetPathName() const { return m_path; }
    // Its extension without the dot; empty when it has none.
    std::string GetFileExt() const;

    // The filter in wx's form: the closing "||" and empty pairs dropped.
    static std::string ToWxFilter(std::string_view filter);
    // The file chooser's style for the flag word. The flags that only make
    // sense the other way (asking before replacing when opening; an existing
    // file or several files when saving) are dropped: wx refuses them.
    static long ToWxStyle(bool openFileDialog, unsigned long flags);
    // `path` with ".ext" added when its name has no extension.
    static std::string WithDefaultExt(const std::string& path, const std::string& ext);

private:
    bool m_open;
    std::string m_defaultExt;
    std::string m_fileName;
    unsigned long m_flags;
    std::string m_filter;
    wxWindow* m_owner;
    std::string m_path;
};

} // namespace kestrix
