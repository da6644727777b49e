// The main of GUI test programs: GoogleTest inside a started wxWidgets.
// Listing the tests needs no display, so discovery works anywhere; running
// them needs one (each test runs under its own xvfb-run -a).

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/image.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    return kestrix::test::RunWithWx(argc, argv, [] {
        wxInitAllImageHandlers();
        return RUN_ALL_TESTS();
    });
}
