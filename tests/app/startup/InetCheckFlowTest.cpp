#include "app/startup/CInetCheckFlow.h"
#include "app/startup/CMaintenanceCenter.h"
#include "core/pool/CThreadPoolHolder.h"
#include "tests/app/startup/RecordingCheckView.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using Log = std::vector<std::string>;

class CheckFlow : public ::testing::Test {
protected:
    void SetUp() override { m_pool.Create(2); }
    void TearDown() override {
        m_flow.reset();
        m_center.reset();
        m_pool.Destroy();
    }

    CMaintenanceCenter& Center() {
        m_center = std::make_unique<CMaintenanceCenter>("", m_pool.GetPool());
        return *m_center;
    }

    Log Run() {
        m_flow = std::make_unique<CInetCheckFlow>(*m_center, nullptr, m_view, m_view.Dispatcher());
        m_flow->SetPause(std::chrono::milliseconds(0));
        m_flow->Start();
        m_view.RunUntilClosed();
        return m_view.Log();
    }

    CThreadPoolHolder m_pool;
    test::RecordingCheckView m_view;
    std::unique_ptr<CMaintenanceCenter> m_center;
    std::unique_ptr<CInetCheckFlow> m_flow;
};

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
