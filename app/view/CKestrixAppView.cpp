#include "app/view/CKestrixAppView.h"

#include "app/main/CKestrixApp.h"
#include "app/startup/CMaintenanceCenter.h"
#include "app/startup/CNewVersionNotice.h"
#include "app/view/CKestrixViewHost.h"
#include "app/view/CLiveResultsPage.h"

namespace kestrix {

CKestrixAppView::CKestrixAppView(wxWindow* parent, CKestrixViewHost& host,
                                 CMaintenanceCenter* maintenance)
    : CKestrixView(parent, host)
    , m_maintenance(maintenance)
    , m_host(host)
    , m_livePage(std::make_unique<CLiveResultsPage>(GetBrowser())) {}

CKestrixAppView::~CKestrixAppView() {
    m_livePage.reset();
}

void CKestrixAppView::OnPageMessage(win::Message& msg) {
    switch (msg.message) {
    case kBanner:
        m_livePage->FillBanner();
        break;
    case kSelectionSummary:
        if (CKestrixDoc* doc = FindTheDocument()) {
            m_livePage->FillSelectionSummary(*doc);
        }
        break;
    case kNewVersionNotice:
        ShowNewVersionNotice();
        break;
    default:
        // kEmptySiteCache: the page's element cache lives in the page, and goes with it.
        break;
    }
}

void CKestrixAppView::ShowNewVersionNotice() {
    if (m_maintenance == nullptr) {
        return;
    }
    m_livePage->SetInnerHtml(
        CNewVersionNotice::kElementId,
        CNewVersionNotice::Format(CKestrixApp::kAppName,
                                  m_maintenance->GetServerUrl(CMaintenanceCenter::kUpgradesPath)));
    m_host.SetStatusIcon(CNewVersionNotice::kStatusIcon, CNewVersionNotice::kStatusTip);
}

} // namespace kestrix
