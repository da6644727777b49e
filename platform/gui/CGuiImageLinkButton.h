#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

namespace kestrix::gui {

// A link with an image before its text: drawn in the link colour on the
// parent's background, a hand over it, and a click sends wxEVT_BUTTON with
// the control's id. Work panels stack these as their actions.
class CGuiImageLinkButton : public wxControl {
public:
    CGuiImageLinkButton(wxWindow* parent, wxWindowID id, const wxString& text,
                        const wxBitmap& image = wxNullBitmap,
                        const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);

    // The text is shown as it is ("&" is no mnemonic).
    void SetText(const wxString& text);
    const wxString& GetText() const { return m_text; }
    void SetImage(const wxBitmap& image);
    // A COLORREF value (0x00BBGGRR); the default is the system's link colour.
    void SetTextColor(unsigned long colorref);
    // Links are underlined while enabled unless told otherwise.
    void SetUnderlined(bool underlined);

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    static constexpr int kGap = 4; // between image and text

    wxString m_text;
    wxBitmap m_image;
    wxColour m_colour;
    bool m_underlined = true;
};

} // namespace kestrix::gui
