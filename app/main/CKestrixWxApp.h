#pragma once

#include <memory>
#include <wx/app.h>

namespace kestrix {

class CKestrixApp;
class CUiAdapter;

// The wx side of the program: starts the UI adapter and the application
// object on wx's start, and runs the application's exit on wx's end.
class CKestrixWxApp final : public wxApp {
public:
    CKestrixWxApp();
    ~CKestrixWxApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Whether the process must leave without destroying what a thread still uses.
    bool HasStragglers() const;

private:
    std::unique_ptr<CUiAdapter> m_adapter;
    std::unique_ptr<CKestrixApp> m_app;
};

} // namespace kestrix
