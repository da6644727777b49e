#include "app/startup/CInetCheckFlow.h"
#include "app/startup/CMaintenanceCenter.h"
#include "tests/app/startup/CheckFlowFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using Log = std::vector<std::string>;

class CheckFlow : public test::CheckFlowFixture {};

TEST_F(CheckFlow, WithoutUpdateServerGoesStraightToTheSystemCheck) {
    Center();
    const Log expected = {
        "progress 50",
        "caption Configuring the system",
        "status Preparing environment ...",
        "progress 0",
        "caption System Update",
        "status Checking the system compatibility",
        "progress 100",
        "status System Verified Successfully",
        "end OK",
    };
    EXPECT_EQ(Run(), expected);
}

TEST_F(CheckFlow, SystemThatCannotRunEndsWithTheErrorOnly) {
    Center().SetSystemCheck([] { return false; });
    const Log log = Run();
    const Log tail(log.end() - 2, log.end());
    EXPECT_EQ(tail, (Log{"status Updating the system ...",
                         std::string("error ") + CInetCheckFlow::kErrorSystem}));
    m_view.RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_view.Log().size(), log.size()); // no "end OK" follows
}

TEST(SystemCheck, XmlAndXsltWorkHere) {
    EXPECT_TRUE(CMaintenanceCenter::CheckXmlSystem());
}

} // namespace
} // namespace kestrix
