#include "tests/support/GuiTest.h"

#include <cstdio>
#include <system_error>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/window.h>

namespace kestrix::test {

namespace {

class BareApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void PumpOnce() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->DispatchTimeout(10);
    }
    if (wxTheApp != nullptr) {
        wxTheApp->ProcessPendingEvents();
    }
}

} // namespace

int RunWithWx(int argc, char** argv, const std::function<int()>& body) {
    wxApp::SetInstance(new BareApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr,
                     "wxWidgets could not start (is there a display? run under xvfb-run -a)\n");
        return 1;
    }
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        // Callers pump this loop while they wait for pages and events.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = body();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        PumpOnce();
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        PumpOnce();
    }
}

void ClickBox(wxCheckBox* box) {
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetValue() ? 1 : 0);
    box->ProcessWindowEvent(event);
}

std::filesystem::path SnapshotPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(KESTRIX_SNAPSHOT_DIR);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder / (name + ".png");
}

bool SaveWindowPng(wxWindow* window, const std::string& name) {
    if (window == nullptr) {
        return false;
    }
    window->Update();
    PumpFor(std::chrono::milliseconds(200));
    const wxRect rect = window->GetScreenRect();
    if (rect.width <= 0 || rect.height <= 0) {
        return false;
    }
    wxBitmap bitmap(rect.width, rect.height);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    return bitmap.SaveFile(SnapshotPath(name).string(), wxBITMAP_TYPE_PNG);
}

} // namespace kestrix::test
