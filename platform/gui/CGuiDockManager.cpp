#include "platform/gui/CGuiDockManager.h"

#include <algorithm>
#include <charconv>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>

namespace kestrix::gui {

namespace {

constexpr const char* kLayoutTag = "layout2";

int Direction(CGuiDockManager::Side side) {
    switch (side) {
    case CGuiDockManager::Side::Top:
        return wxAUI_DOCK_TOP;
    case CGuiDockManager::Side::Right:
        return wxAUI_DOCK_RIGHT;
    case CGuiDockManager::Side::Bottom:
        return wxAUI_DOCK_BOTTOM;
    case CGuiDockManager::Side::Left:
        break;
    }
    return wxAUI_DOCK_LEFT;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool IsNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 0;
}

} // namespace

CGuiDockManager::CGuiDockManager(wxFrame& frame)
    : m_manager(std::make_unique<wxAuiManager>(&frame)) {}

CGuiDockManager::~CGuiDockManager() {
    m_manager->UnInit();
}

void CGuiDockManager::AddToolBar(wxWindow* bar, const std::string& name, int row) {
    m_manager->AddPane(bar, wxAuiPaneInfo()
                                .Name(wxString::FromUTF8(name))
                                .ToolbarPane()
                                .Top()
                                .Row(row)
                                .LeftDockable(false)
                                .RightDockable(false)
                                .Gripper(false));
}

void CGuiDockManager::AddPanel(wxWindow* panel, const std::string& name, const std::string& caption,
                               Side side, const wxSize& bestSize) {
    m_manager->AddPane(panel, wxAuiPaneInfo()
                                  .Name(wxString::FromUTF8(name))
                                  .Caption(wxString::FromUTF8(caption))
                                  .Direction(Direction(side))
                                  .BestSize(bestSize)
                                  .MinSize(bestSize.GetWidth() / 2, -1)
                                  .CloseButton(true));
}

void CGuiDockManager::SetCentre(wxWindow* window, const std::string& name) {
    m_manager->AddPane(window, wxAuiPaneInfo().Name(wxString::FromUTF8(name)).CenterPane());
}

void CGuiDockManager::ShowBar(wxWindow* bar, bool show) {
    m_manager->GetPane(bar).Show(show);
}

bool CGuiDockManager::IsBarShown(wxWindow* bar) const {
    const wxAuiPaneInfo& pane = m_manager->GetPane(bar);
    return pane.IsOk() && pane.IsShown();
}

void CGuiDockManager::Dock(wxWindow* bar, Side side) {
    m_manager->GetPane(bar).Dock().Direction(Direction(side));
}

bool CGuiDockManager::IsDockedAt(wxWindow* bar, Side side) const {
    const wxAuiPaneInfo& pane = m_manager->GetPane(bar);
    return pane.IsOk() && pane.IsDocked() && pane.dock_direction == Direction(side);
}

void CGuiDockManager::Update() {
    m_manager->Update();
}

std::string CGuiDockManager::SaveLayout() const {
    return m_manager->SavePerspective().utf8_string();
}

std::vector<std::string> CGuiDockManager::Names() const {
    std::vector<std::string> names;
    const wxAuiPaneInfoArray& panes = m_manager->GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        names.push_back(panes.Item(i).name.utf8_string());
    }
    return names;
}

bool CGuiDockManager::LoadLayout(const std::string& text) {
    if (!IsLayoutOf(text, Names())) {
        return false;
    }
    return m_manager->LoadPerspective(wxString::FromUTF8(text), true);
}

bool CGuiDockManager::IsLayoutOf(const std::string& text, const std::vector<std::string>& names) {
    const std::vector<std::string> parts = Split(text, '|');
    if (parts.empty() || parts[0] != kLayoutTag) {
        return false;
    }
    std::vector<std::string> seen;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) {
            continue;
        }
        if (part.starts_with("dock_size(")) {
            // "dock_size(direction,layer,row)=size"
            const std::size_t close = part.find(")=");
            if (close == std::string::npos) {
                return false;
            }
            const std::vector<std::string> dock = Split(part.substr(10, close - 10), ',');
            if (dock.size() != 3 || !std::all_of(dock.begin(), dock.end(), IsNumber) ||
                !IsNumber(part.substr(close + 2))) {
                return false;
            }
            continue;
        }
        // "name=...;caption=...;state=...;..." with the name first.
        const std::string first = part.substr(0, part.find(';'));
        if (!first.starts_with("name=")) {
            return false;
        }
        const std::string name = first.substr(5);
        if (std::find(names.begin(), names.end(), name) == names.end() ||
            std::find(seen.begin(), seen.end(), name) != seen.end()) {
            return false;
        }
        seen.push_back(name);
    }
    return seen.size() == names.size();
}

} // namespace kestrix::gui
