#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <wx/stattext.h>

namespace kestrix {

// A static that shows a folder path or web address as a link and opens it on
// a click: blue, purple once a click has opened it, a hand over it. A text
// much wider than the control is shown in its short form, with the full text
// as tool tip and as what a click opens.
class CStaticDirPath : public wxStaticText {
public:
    // Opens a folder or web address; true when it could be opened.
    using Opener = std::function<bool(const std::string& path)>;

    // Make it with a fixed size (the width decides the short form).
    CStaticDirPath(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    // The text to show. Empty: forgets the stored path and keeps what is shown.
    void SetPath(const std::string& text);
    // What a click opens: the full text kept when the short form is shown,
    // else empty (the shown text is taken then).
    const std::string& GetStoredPath() const { return m_path; }
    std::string GetShownText() const;
    bool IsVisited() const { return m_visited; }
    void EnableLink(bool enable) { m_linkEnabled = enable; }

    // Opens the stored path (or the shown text); marks the link visited when
    // it opened, beeps when not. Only web addresses and existing folders are
    // opened. A left click runs this.
    void OpenPath();
    // How paths are opened: the desktop's opener by default.
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    // The short form: leading and trailing "\" and "/" trimmed, then the head,
    // "..." and the last segment; the text unchanged when that would not be
    // shorter.
    static std::string ShortForm(std::string_view text);
    // Whether a click may open `path`: an http or https address, or a folder
    // that exists.
    static bool MayOpen(const std::string& path);

    static constexpr unsigned long kLinkColour = 0x00FF0000;    // blue, as COLORREF
    static constexpr unsigned long kVisitedColour = 0x00800080; // purple
    // A text wider than this many control widths is shortened.
    static constexpr double kWidthFactor = 1.8;

private:
    void ShowText(const std::string& text);
    void OnLeftDown(wxMouseEvent& event);
    void UpdateColour();

    bool m_visited = false;
    bool m_linkEnabled = true;
    std::string m_path;
    Opener m_opener;
};

} // namespace kestrix
