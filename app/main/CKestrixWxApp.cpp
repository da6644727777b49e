#include "app/main/CKestrixWxApp.h"

#include "app/main/CKestrixApp.h"
#include "app/main/CUiAdapter.h"

#include <cstdio>
#include <unistd.h>
#include <wx/image.h>

namespace kestrix {

CKestrixWxApp::CKestrixWxApp() = default;

CKestrixWxApp::~CKestrixWxApp() {
    if (HasStragglers()) {
        // A thread may still use the application's objects: they stay.
        (void)m_app.release();
    }
}

bool CKestrixWxApp::OnInit() {
    wxInitAllImageHandlers();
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
