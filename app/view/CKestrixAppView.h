#pragma once

#include "app/view/CKestrixView.h"

namespace kestrix {

class CLiveResultsPage;
class CMaintenanceCenter;

// The results view as the program shows it: the view with its page messages
// carried out by the live results page (banner, selection summary) and its
// new-version notice taken from the maintenance object. UI thread.
class CKestrixAppView final : public CKestrixView {
public:
    // `maintenance` may be null (no update checks); both outlive the view.
    CKestrixAppView(wxWindow* parent, CKestrixViewHost& host, CMaintenanceCenter* maintenance);
    ~CKestrixAppView() override;

    CLiveResultsPage& GetLivePage() { return *m_livePage; }

protected:
    void OnPageMessage(win::Message& msg) override;

private:
    void ShowNewVersionNotice();

    CMaintenanceCenter* const m_maintenance;
    CKestrixViewHost& m_host;
    std::unique_ptr<CLiveResultsPage> m_livePage;
};

} // namespace kestrix
