#pragma once

#include "app/startup/CInetCheckFlow.h"
#include "app/startup/CMaintenanceCenter.h"
#include "core/pool/CThreadPoolBase.h" // complete, for the holder's inline constructor
#include "core/pool/CThreadPoolHolder.h"
#include "tests/app/startup/RecordingCheckView.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kestrix::test {

// The start-up check dialog's flow over a maintenance center with a pool of its own,
// shown in a view that records what it was told.
class CheckFlowFixture : public ::testing::Test {
protected:
    void SetUp() override { m_pool.Create(2); }
    void TearDown() override {
        m_flow.reset();
        m_center.reset();
        m_pool.Destroy();
    }

    // The center the flow checks with; an empty `serverUrl`: no update server.
    CMaintenanceCenter& Center(const std::string& serverUrl = "") {
        m_center = std::make_unique<CMaintenanceCenter>(serverUrl, m_pool.GetPool());
        return *m_center;
    }

    // Runs the flow without pauses until the view closes; what the view was told.
    std::vector<std::string> Run() {
        m_flow = std::make_unique<CInetCheckFlow>(*m_center, nullptr, m_view, m_view.Dispatcher());
        m_flow->SetPause(std::chrono::milliseconds(0));
        m_flow->Start();
        m_view.RunUntilClosed();
        return m_view.Log();
    }

    CThreadPoolHolder m_pool;
    RecordingCheckView m_view;
    std::unique_ptr<CMaintenanceCenter> m_center;
    std::unique_ptr<CInetCheckFlow> m_flow;
};

} // namespace kestrix::test
