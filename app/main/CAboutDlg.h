#pragma once

#include "app/dialogs/CDialogEx.h"

namespace kestrix {

class CStaticDirPath;

// The About box: product and version in bold, the product's web address as a
// link (opened in the default browser, which closes the box), and the maker.
class CAboutDlg final : public CDialogEx {
public:
    static constexpr int kIdDialog = 100;
    static constexpr int kIdVersion = 1050;
    static constexpr int kIdLink = 1042;
    static constexpr int kIdMaker = 1051;
    static constexpr const char* kWebAddress = "https://kestrix.example.org/";
    static constexpr const char* kMaker =
        "Morvane Organization L.L.C.\n1200 Harbour Street, Suite 4\nPortland, OR 97201";

    explicit CAboutDlg(wxWindow* parent);

    // "Kestrix\nVersion 14.00".
    static std::string VersionText();

private:
    bool OnInitDialog() override;
    CStaticDirPath* m_link = nullptr;
};

} // namespace kestrix
