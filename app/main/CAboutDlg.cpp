#include "app/main/CAboutDlg.h"

#include "app/dialogs/CStaticDirPath.h"
#include "app/main/CKestrixApp.h"
#include "core/config/ProgramRunner.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kestrix {

CAboutDlg::CAboutDlg(wxWindow* parent)
    : CDialogEx(parent, kIdDialog, "About Kestrix") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, kIdVersion, ""), 0, wxALL, 12);
    m_link = new CStaticDirPath(this, kIdLink, wxDefaultPosition, wxSize(320, -1));
    // The address goes to the default browser, and the box closes.
    m_link->SetOpener([this](const std::string& address) {
        const StartResult result = StartProgram({"xdg-open", address}, 1500);
        const bool opened = result == StartResult::ExitedOk || result == StartResult::Running;
        CallAfter([this] { EndModal(wxID_OK); });
        return opened;
    });
    column->Add(m_link, 0, wxLEFT | wxRIGHT, 12);
    column->Add(new wxStaticText(this, kIdMaker, kMaker), 0, wxALL, 12);
    column->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 12);
    SetSizerAndFit(column);
}

std::string CAboutDlg::VersionText() {
    return std::string(CKestrixApp::kAppName) + "\nVersion " + CKestrixApp::kVersion;
}

bool CAboutDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    SetItemTextFont(kIdVersion, VersionText(), true);
    m_link->SetPath(kWebAddress);
    Fit();
    return true;
}

} // namespace kestrix
