// The program: wx's entry over the application's libraries.

#include "app/main/CKestrixWxApp.h"

#include <wx/init.h>

int main(int argc, char** argv) {
    wxApp::SetInstance(new kestrix::CKestrixWxApp);
    return wxEntry(argc, argv);
}
