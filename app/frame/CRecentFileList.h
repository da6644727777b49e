#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxFileHistoryBase;
class wxMenu;

namespace kestrix {

// The File menu's recent-file list: the documents last opened or saved, most
// recent first, as numbered items just above the separator that precedes an
// anchor item ("E&xit"), and kept in the profile so that the next run shows
// them. An empty list shows one disabled placeholder item. UI thread only.
class CRecentFileList {
public:
    static constexpr int kMaxFiles = 4;
    // Profile section; its entries are "File1" (the most recent) to "File4".
    static constexpr const char* kSection = "Recent File List";
    static constexpr const char* kPlaceholder = "Recent File";

    // `menu` (not owned, outliving the list) shows it; the entries carry the
    // wx ids `firstId` to `firstId + kMaxFiles - 1`. The saved entries are
    // loaded from the profile.
    CRecentFileList(wxMenu& menu, int firstId, int anchorId);
    ~CRecentFileList();
    CRecentFileList(const CRecentFileList&) = delete;
    CRecentFileList& operator=(const CRecentFileList&) = delete;

    // `path` goes first (moved there when listed already); the oldest entry
    // past kMaxFiles leaves. Saved at once.
    void Add(const std::string& path);
    void Remove(std::size_t index);
    std::vector<std::string> GetFiles() const;
    // The entry a menu id stands for; none for other ids and for the placeholder.
    std::optional<std::string> GetFile(int id) const;
    std::optional<std::size_t> IndexOf(int id) const;
    bool IsEntryId(int id) const { return id >= m_firstId && id < m_firstId + kMaxFiles; }

    // The menu label of entry `index`: its number as the mnemonic, then the path
    // (a "&" in it shown as it is).
    static std::string Label(std::size_t index, const std::string& path);

private:
    void Load();
    void Save() const;
    void UpdateMenu();

    wxMenu& m_menu;
    const int m_firstId;
    const int m_anchorId;
    std::unique_ptr<wxFileHistoryBase> m_files;
};

} // namespace kestrix
