#pragma once

#include <string>
#include <utility>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/settings.h>

namespace kestrix {

// What every dialog and dialog-like page of the program shares, kept apart
// from the window class so that dialogs (wxDialog) and tab pages (wxPanel)
// get the same behaviour.
class CDialogLook {
public:
    // Gives every direct child whose id is not generated (wx numbers controls
    // made with wxID_ANY below 0) the string table's entry of its id as tool
    // tip; a child without an entry gets none.
    static void AddToolTips(wxWindow& dialog);
    // The normal (400) and bold (700) variants of a font.
    static wxFont NormalFont(const wxFont& font);
    static wxFont BoldFont(const wxFont& font);
    // Sets a child's text as plain text ("&" no mnemonic) where it is a control.
    static void SetPlainText(wxWindow& child, const std::string& text);
};

// The dialog base: tool tips from the string table, the dialog face colour
// as background, a bold and a normal variant of the dialog's font, and a
// relayout that runs once per distinct client size (and once, forced, after
// initialisation). TBase is wxDialog (CDialogEx) or wxPanel (CDialogPage).
//
// Initialisation runs on wx's init-dialog event: wxDialog::Show and ShowModal
// send it; the owner of a page calls InitDialog() once it is made.
template <class TBase> class TDialogEx : public TBase {
public:
    template <class... Args>
    explicit TDialogEx(Args&&... args)
        : TBase(std::forward<Args>(args)...) {
        m_bkColour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        this->SetBackgroundColour(m_bkColour);
        this->Bind(wxEVT_INIT_DIALOG, &TDialogEx::OnInitDialogEvent, this);
        this->Bind(wxEVT_SIZE, &TDialogEx::OnSizeEvent, this);
    }

    // Gives one child the bold or the normal font and, when `text` is not
    // empty, sets its text (as plain text: "&" stays a character). An id the
    // dialog lacks is ignored. Always true.
    virtual bool SetItemTextFont(int id, const std::string& text, bool bold) {
        if (wxWindow* child = this->FindWindow(id)) {
            child->SetFont(bold ? m_boldFont : m_normalFont);
            if (!text.empty()) {
                CDialogLook::SetPlainText(*child, text);
            }
        }
        return true;
    }
    virtual bool SetItemFont(int id, bool bold) { return SetItemTextFont(id, {}, bold); }
    // Places the controls for the current client size; empty here.
    virtual void RecalcLayout() {}
    // Asks for a relayout once the events in hand are done. Unforced, it runs
    // only when the client size differs from the last one laid out.
    virtual void PostRecalcLayout(bool force) {
        this->CallAfter([this, force] { OnRecalcLayout(force); });
    }

    wxColour GetBkColor() const { return m_bkColour; }
    void SetBkColor(const wxColour& colour) {
        if (colour == m_bkColour) {
            return;
        }
        m_bkColour = colour;
        this->SetBackgroundColour(colour);
        this->Refresh(true);
    }

    // Cleared before initialisation, the dialog makes no tool tips.
    void SetToolTipsEnabled(bool enabled) { m_toolTipsEnabled = enabled; }
    bool GetToolTipsEnabled() const { return m_toolTipsEnabled; }

    const wxFont& GetBoldFont() const { return m_boldFont; }
    const wxFont& GetNormalFont() const { return m_normalFont; }

protected:
    // Derived dialogs call this first, then set themselves up.
    virtual bool OnInitDialog() {
        if (!m_normalFont.IsOk()) {
            m_normalFont = CDialogLook::NormalFont(this->GetFont());
            m_boldFont = CDialogLook::BoldFont(this->GetFont());
        }
        if (!m_initialised) {
            m_initialised = true;
            if (m_toolTipsEnabled) {
                CDialogLook::AddToolTips(*this);
            }
        }
        PostRecalcLayout(true);
        return true;
    }

private:
    void OnInitDialogEvent(wxInitDialogEvent& event) {
        event.Skip(); // the base moves data into the controls
        OnInitDialog();
    }

    void OnSizeEvent(wxSizeEvent& event) {
        event.Skip();
        PostRecalcLayout(false);
    }

    void OnRecalcLayout(bool force) {
        const wxRect client = this->GetClientRect();
        if (client == m_lastLayout && !force) {
            return;
        }
        RecalcLayout();
        m_lastLayout = client;
    }

    bool m_toolTipsEnabled = true;
    bool m_initialised = false;
    wxColour m_bkColour;
    wxFont m_boldFont;
    wxFont m_normalFont;
    wxRect m_lastLayout;
};

using CDialogEx = TDialogEx<wxDialog>;
using CDialogPage = TDialogEx<wxPanel>;

} // namespace kestrix
