#include "app/startup/CInetCheckFlow.h"
#include "app/startup/CMaintenanceCenter.h"
#include "app/startup/CVerCheck.h"
#include "core/config/CProfile.h"
#include "core/config/ProfileValues.h"
#include "platform/win/registry/RegistryStore.h"
#include "tests/app/startup/CheckFlowFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using test::LoopbackServer;

constexpr const char* kVersionFile = "/kestrix/Upgrades/tdummy.txt";

struct Recorder : CMaintenanceCenterEvents {
    void OnConnectionChecked(bool isConnected) override { connected.push_back(isConnected); }
    void OnVersionChecked(bool isNewer, float local, float remote) override {
        newer.push_back(isNewer);
        localVersion = local;
        remoteVersion = remote;
    }
    std::vector<bool> connected;
    std::vector<bool> newer;
    float localVersion = -1;
    float remoteVersion = -1;
};

struct ServerCase {
    const char* what;
    int status;
    const char* body;
    bool connected;
    bool newer;
    float remote;
};

class UpdateServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(UpdateServer, ConnectionAndVersionChecks) {
    const ServerCase& c = GetParam();
    LoopbackServer server;
    server.respond(kVersionFile, {.status = c.status, .body = c.body, .contentType = "text/plain"});
    CMaintenanceCenter center(server.baseUrl() + "/");
    Recorder recorder;
    center.Register(&recorder);
    center.CheckConnection();
    center.CheckVersion();
    center.Unregister(&recorder);

    EXPECT_EQ(recorder.connected, std::vector<bool>{c.connected});
    EXPECT_EQ(recorder.newer, std::vector<bool>{c.newer});
    EXPECT_EQ(center.IsNewerVersion(), c.newer);
    EXPECT_FLOAT_EQ(recorder.localVersion, 14.0F);
    EXPECT_FLOAT_EQ(recorder.remoteVersion, c.remote);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateServer,
    ::testing::Values(ServerCase{"newer", 200, "14.50", true, true, 14.5F},
                      ServerCase{"same", 200, "14.00", true, false, 14.0F},
                      ServerCase{"older", 200, "13.99\r\n", true, false, 13.99F},
                      // An error page still shows the server is there.
                      ServerCase{"errorPage", 404, "Not Found", true, false, 0.0F},
                      ServerCase{"emptyFile", 200, "", false, false, 0.0F}),
    [](const auto& param) { return std::string(param.param.what); });

TEST(UpdateServerRefused, IsNotConnectedAndNeverNewer) {
    LoopbackServer server;
    CMaintenanceCenter center(server.refusingUrl(""));
    Recorder recorder;
    center.Register(&recorder);
    center.CheckConnection();
    center.CheckVersion();
    center.Unregister(&recorder);
    EXPECT_EQ(recorder.connected, std::vector<bool>{false});
    EXPECT_EQ(recorder.newer, std::vector<bool>{false});
}

TEST(UpdateServerSetting, ProfileValueOverridesTheBuildSetting) {
    test::TempDir home;
    test::ScopedConfigHome scope(home.path());
    ReloadRegistryStore();
    CProfile::WriteProfileString(profile::kSectionConfig, profile::kUpdateServer,
                                 "http://updates.invalid");
    EXPECT_EQ(CMaintenanceCenter::GetConfiguredUpdateServer(), "http://updates.invalid");
    EXPECT_EQ(CMaintenanceCenter().GetServerUrl(CMaintenanceCenter::kUpgradesPath),
              "http://updates.invalid/kestrix/Upgrades/");
    ReloadRegistryStore();

    // Without a server there is nothing to check against.
    CMaintenanceCenter none("");
    EXPECT_FALSE(none.QueueConnectionCheck());
    EXPECT_FALSE(none.QueueVersionCheck());
}

// The start-up check dialog's flow against a configured update server.
class CheckFlowWithServer : public test::CheckFlowFixture {
protected:
    std::vector<std::string> Run(const std::string& serverUrl) {
        Center(serverUrl);
        return CheckFlowFixture::Run();
    }
};

TEST_F(CheckFlowWithServer, ConnectedGoesOnToDeploymentAndTheSystemCheck) {
    LoopbackServer server;
    server.respond(kVersionFile, {.body = "14.00"});
    const std::vector<std::string> expected = {
        "progress 50",
        "status Connecting ...",
        "progress 100",
        "status Internet Connection Verified",
        "caption Configuring the system",
        "status Preparing environment ...",
        "progress 0",
        "caption System Update",
        "status Checking the system compatibility",
        "progress 100",
        "status System Verified Successfully",
        "end OK",
    };
    // The version file's read reports its own progress while connecting.
    std::vector<std::string> log = Run(server.baseUrl());
    std::erase_if(log, [](const std::string& entry) {
        return entry.rfind("progress ", 0) == 0 && entry != "progress 50" &&
               entry != "progress 0" && entry != "progress 100";
    });
    log.erase(std::unique(log.begin(), log.end()), log.end());
    EXPECT_EQ(log, expected);
}

TEST_F(CheckFlowWithServer, RefusedConnectionEndsWithTheConnectionError) {
    LoopbackServer server;
    const std::vector<std::string> log = Run(server.refusingUrl(""));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), std::string("error ") + CInetCheckFlow::kErrorNoConnection);
    for (const std::string& entry : log) {
        EXPECT_NE(entry, "caption Configuring the system"); // nothing was deployed
    }
}

} // namespace
} // namespace kestrix
