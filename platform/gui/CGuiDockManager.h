#pragma once

#include <memory>
#include <string>
#include <vector>

class wxAuiManager;
class wxFrame;
class wxSize;
class wxWindow;

namespace kestrix::gui {

// The frame's dockable bars over wxAuiManager: tool bars in rows at the top,
// work panels docked at a side with a caption, one centre window, and the
// layout as a text that the program keeps between runs. Every window added is
// a child of the frame. Destroy the manager before the bars' windows.
class CGuiDockManager {
public:
    enum class Side { Top, Right, Bottom, Left };

    explicit CGuiDockManager(wxFrame& frame);
    ~CGuiDockManager();
    CGuiDockManager(const CGuiDockManager&) = delete;
    CGuiDockManager& operator=(const CGuiDockManager&) = delete;

    // `name` identifies the bar in the saved layout.
    void AddToolBar(wxWindow* bar, const std::string& name, int row);
    void AddPanel(wxWindow* panel, const std::string& name, const std::string& caption, Side side,
                  const wxSize& bestSize);
    void SetCentre(wxWindow* window, const std::string& name);

    void ShowBar(wxWindow* bar, bool show);
    bool IsBarShown(wxWindow* bar) const;
    // Docks a bar at `side` again, wherever it was (floating or elsewhere).
    void Dock(wxWindow* bar, Side side);
    bool IsDockedAt(wxWindow* bar, Side side) const;
    // Applies the changes made since the last update.
    void Update();

    std::string SaveLayout() const;
    // Applies a layout saved by SaveLayout. A text that is damaged, or that is
    // not a layout of exactly these bars (another program's, an older set of
    // bars), changes nothing: false.
    bool LoadLayout(const std::string& text);
    // Whether `text` is a whole layout naming exactly `names`, each once.
    static bool IsLayoutOf(const std::string& text, const std::vector<std::string>& names);

private:
    std::vector<std::string> Names() const;

    std::unique_ptr<wxAuiManager> m_manager;
};

} // namespace kestrix::gui
