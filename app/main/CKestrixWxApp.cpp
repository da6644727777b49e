#include "app/main/CKestrixWxApp.h"

#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <wx/image.h>
#include <wx/window.h>

namespace kestrix {

CKestrixWxApp::CKestrixWxApp() = default;

CKestrixWxApp::~CKestrixWxApp() {
    if (HasStragglers()) {
        // A thread may still use the application's objects: they stay.
        (void)m_app.release();
    }
}

namespace {
// A polite end (logout, kill): the main window closes as if the user closed it.
// Called from the wx loop, not from the signal itself.
void CloseOnSignal(int /*signal*/) {
    if (wxWindow* top = wxTheApp->GetTopWindow()) {
        top->Close(true);
    }
}
} // namespace

bool CKestrixWxApp::OnInit() {
    wxInitAllImageHandlers();
    SetSignalHandler(SIGTERM, CloseOnSignal);
    SetSignalHandler(SIGINT, CloseOnSignal);
    SetAppName(CKestrixApp::kAppName);
    m_adapter = std::make_unique<CUiAdapter>(this);
    m_app = std::make_unique<CKestrixApp>();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i].utf8_string());
    }
    if (!m_app->InitInstance(args)) {
        m_app->ExitInstance();
        return false;
    }
    if (m_app->IsEmbeddingStart()) {
        // No window will ever close to end the loop: end it as soon as it runs.
        CallAfter([this] { ExitMainLoop(); });
    }
    return true;
}

int CKestrixWxApp::OnExit() {
    if (m_app) {
        m_app->ExitInstance();
        if (m_app->HasStragglers()) {
            // The files are saved; a thread that did not end may still use what
            // the process would destroy from here on, so leave at once.
            std::fflush(nullptr);
            _exit(0);
        }
    }
    return wxApp::OnExit();
}

bool CKestrixWxApp::HasStragglers() const {
    return m_app && m_app->HasStragglers();
}

} // namespace kestrix
