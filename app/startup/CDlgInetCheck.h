#pragma once

#include "app/startup/CInetCheckFlow.h"
#include "app/startup/IInetCheckView.h"

#include <memory>
#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;

namespace kestrix {

class CConfigExtracter;
class CMaintenanceCenter;

// The start-up check dialog: a bold status line over a progress bar, and a Close button
// that comes into sight only with an error. Run modally; the program goes on only when
// it ends with wxID_OK. Its flow (CInetCheckFlow) does the work; the maintenance
// object's events reach the window through the wx main loop.
class CDlgInetCheck final : public wxDialog, public IInetCheckView {
public:
    static constexpr int kIdDialog = 165;
    static constexpr int kIdProgress = 1046;
    static constexpr int kIdStatus = 1047;
    static constexpr int kIdClose = 1048;
    static constexpr const char* kCaption = "Checking Internet Connection...";
    // COLORREF 0x00BBGGRR.
    static constexpr unsigned long kBackground = 0xF7F8F9;

    // Neither `center` nor `deployment` (may be null) is owned; both outlive the dialog.
    CDlgInetCheck(wxWindow* parent, CMaintenanceCenter& center, CConfigExtracter* deployment);
    ~CDlgInetCheck() override;

    // Starts the checks, then runs the dialog; once only. When it returns, the dialog
    // has left the maintenance object's listeners.
    int ShowModal() override;

    // The view, on the UI thread.
    void SetCaption(const std::string& caption) override;
    void SetStatus(const std::string& status) override;
    void SetProgress(int percent) override;
    void ShowError(const std::string& text) override;
    void EndDialog(bool ok) override;

    // Until ShowModal returns.
    CInetCheckFlow& GetFlow() { return *m_flow; }
    wxButton* GetCloseButton() const { return m_close; }
    wxStaticText* GetStatus() const { return m_status; }
    wxGauge* GetProgress() const { return m_progress; }

private:
    wxStaticText* m_status = nullptr;
    wxGauge* m_progress = nullptr;
    wxButton* m_close = nullptr;
    // Gone once ShowModal returns, at the latest with the window: it waits until no pool
    // thread is inside it.
    std::unique_ptr<CInetCheckFlow> m_flow;
};

} // namespace kestrix
