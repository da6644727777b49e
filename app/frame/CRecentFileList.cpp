#include "app/frame/CRecentFileList.h"

#include "core/config/CProfile.h"

#include <wx/filehistory.h>
#include <wx/menu.h>

namespace kestrix {

namespace {

std::string EntryName(std::size_t index) {
    return "File" + std::to_string(index + 1);
}

} // namespace

CRecentFileList::CRecentFileList(wxMenu& menu, int firstId, int anchorId)
    : m_menu(menu)
    , m_firstId(firstId)
    , m_anchorId(anchorId)
    // The base class keeps the list only: GTK's own file history would also
    // write the desktop's recent documents, and it appends its items at the
    // menu's end, after "Exit".
    , m_files(std::make_unique<wxFileHistoryBase>(kMaxFiles, firstId)) {
    Load();
    UpdateMenu();
}

CRecentFileList::~CRecentFileList() = default;

void CRecentFileList::Load() {
    // Oldest first, so that each one added goes in front of it.
    for (std::size_t i = kMaxFiles; i-- > 0;) {
        const std::string path = CProfile::GetProfileString(kSection, EntryName(i).c_str());
        if (!path.empty()) {
            m_files->AddFileToHistory(wxString::FromUTF8(path));
        }
    }
}

void CRecentFileList::Save() const {
    for (std::size_t i = 0; i < kMaxFiles; ++i) {
        const std::string path =
            i < m_files->GetCount() ? m_files->GetHistoryFile(i).utf8_string() : std::string();
        CProfile::WriteProfileString(kSection, EntryName(i).c_str(), path);
    }
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) {
        return;
    }
    m_files->AddFileToHistory(wxString::FromUTF8(path));
    Save();
    UpdateMenu();
}

void CRecentFileList::Remove(std::size_t index) {
    if (index >= m_files->GetCount()) {
        return;
    }
    m_files->RemoveFileFromHistory(index);
    Save();
    UpdateMenu();
}

std::vector<std::string> CRecentFileList::GetFiles() const {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < m_files->GetCount(); ++i) {
        files.push_back(m_files->GetHistoryFile(i).utf8_string());
    }
    return files;
}

std::optional<std::size_t> CRecentFileList::IndexOf(int id) const {
    if (!IsEntryId(id) || static_cast<std::size_t>(id - m_firstId) >= m_files->GetCount()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(id - m_firstId);
}

std::optional<std::string> CRecentFileList::GetFile(int id) const {
    const std::optional<std::size_t> index = IndexOf(id);
    if (!index) {
        return std::nullopt;
    }
    return m_files->GetHistoryFile(*index).utf8_string();
}

std::string CRecentFileList::Label(std::size_t index, const std::string& path) {
    std::string label = "&" + std::to_string(index + 1) + " ";
    for (const char c : path) {
        // "&" marks a mnemonic and a tab starts the accelerator text.
        if (c == '&') {
            label += "&&";
        } else {
            label += c == '\t' ? ' ' : c;
        }
    }
    return label;
}

void CRecentFileList::UpdateMenu() {
    for (int id = m_firstId; id < m_firstId + kMaxFiles; ++id) {
        if (m_menu.FindChildItem(id) != nullptr) {
            m_menu.Destroy(id);
        }
    }
    std::size_t anchor = 0;
    if (m_menu.FindChildItem(m_anchorId, &anchor) == nullptr) {
        return;
    }
    // Above the separator before the anchor, when there is one.
    std::size_t at = anchor;
    if (at > 0 && m_menu.FindItemByPosition(at - 1)->IsSeparator()) {
        --at;
    }
    if (m_files->GetCount() == 0) {
        m_menu.Insert(at, m_firstId, kPlaceholder)->Enable(false);
        return;
    }
    for (std::size_t i = 0; i < m_files->GetCount(); ++i) {
        m_menu.Insert(at + i, m_firstId + static_cast<int>(i),
                      wxString::FromUTF8(Label(i, m_files->GetHistoryFile(i).utf8_string())));
    }
}

} // namespace kestrix
