#include "app/dialogs/CStaticDirPath.h"

#include "core/config/ProgramRunner.h"
#include "platform/text/AsciiText.h"

#include <filesystem>
#include <system_error>
#include <wx/dcclient.h>
#include <wx/utils.h>

namespace kestrix {

namespace {

// How long the desktop's opener may take to say it failed.
constexpr int kOpenerWaitMs = 1500;

bool OpenWithDesktop(const std::string& path) {
    const StartResult result = StartProgram({"xdg-open", path}, kOpenerWaitMs);
    return result == StartResult::ExitedOk || result == StartResult::Running;
}

} // namespace

CStaticDirPath::CStaticDirPath(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size)
    : wxStaticText(parent, id, wxString(), position, size, wxST_NO_AUTORESIZE)
    , m_opener(OpenWithDesktop) {
    SetCursor(wxCursor(wxCURSOR_HAND));
    wxFont font = GetFont();
    font.SetUnderlined(true);
    SetFont(font);
    UpdateColour();
    Bind(wxEVT_LEFT_DOWN, &CStaticDirPath::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CStaticDirPath::OnLeftDown, this);
}

std::string CStaticDirPath::ShortForm(std::string_view text) {
    const std::size_t first = text.find_first_not_of("\\/");
    if (first == std::string_view::npos) {
        return std::string(text);
    }
    const std::size_t last = text.find_last_not_of("\\/");
    const std::string_view trimmed = text.substr(first, last - first + 1);

    std::string shortForm;
    if (const std::size_t backslash = trimmed.rfind('\\'); backslash != std::string_view::npos) {
        shortForm =
            std::string(trimmed.substr(0, 3)) + "..." + std::string(trimmed.substr(backslash));
    } else if (const std::size_t scheme = trimmed.find("://"); scheme != std::string_view::npos) {
        const std::size_t slash = trimmed.rfind('/');
        const std::size_t hostEnd = trimmed.find('/', scheme + 3);
        const std::string head = hostEnd == std::string_view::npos
                                     ? std::string()
                                     : std::string(trimmed.substr(0, hostEnd + 1));
        shortForm = head + "..." + std::string(trimmed.substr(slash));
    } else {
        const std::size_t slash = trimmed.rfind('/');
        if (slash == std::string_view::npos) {
            return std::string(text);
        }
        const std::size_t headLength = trimmed.size() < 10 ? trimmed.size() - 1 : 8;
        shortForm =
            std::string(trimmed.substr(0, headLength)) + "..." + std::string(trimmed.substr(slash));
    }
    // A short form is never longer than what it stands for.
    if (shortForm.size() >= text.size()) {
        return std::string(text);
    }
    return shortForm;
}

bool CStaticDirPath::MayOpen(const std::string& path) {
    if (text::StartsWithNoCase(path, "http://") || text::StartsWithNoCase(path, "https://")) {
        return true;
    }
    std::error_code error;
    return !path.empty() && std::filesystem::path(path).is_absolute() &&
           std::filesystem::is_directory(path, error);
}

std::string CStaticDirPath::GetShownText() const {
    const wxString label = GetLabelText();
    const wxScopedCharBuffer shown = label.utf8_str();
    return std::string(shown.data(), shown.length());
}

void CStaticDirPath::ShowText(const std::string& text) {
    SetLabelText(wxString::FromUTF8(text));
}

void CStaticDirPath::SetPath(const std::string& text) {
    if (text.empty()) {
        m_path.clear();
        return;
    }
    const std::string shortForm = ShortForm(text);
    if (shortForm == text) {
        // What is shown is what a click opens: no older full path stays behind.
        m_path.clear();
        UnsetToolTip();
        ShowText(text);
        return;
    }
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int fullWidth = dc.GetTextExtent(wxString::FromUTF8(text)).x;
    if (fullWidth > kWidthFactor * GetClientSize().x) {
        m_path = text;
        SetToolTip(wxString::FromUTF8(text));
        ShowText(shortForm);
    } else {
        m_path.clear();
        UnsetToolTip();
        ShowText(text);
    }
}

void CStaticDirPath::OpenPath() {
    if (!m_linkEnabled) {
        return;
    }
    if (m_path.empty()) {
        m_path = GetShownText();
    }
    if (MayOpen(m_path) && m_opener && m_opener(m_path)) {
        m_visited = true;
        UpdateColour();
        Refresh();
        return;
    }
    wxBell();
}

void CStaticDirPath::UpdateColour() {
    SetForegroundColour(wxColour(m_visited ? kVisitedColour : kLinkColour));
}

void CStaticDirPath::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    OpenPath();
}

} // namespace kestrix
