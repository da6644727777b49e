#include "core/http/CUrlReaderKestrix.h"

#include "core/base/CKestrixHub.h"
#include "core/config/CConfigData.h"
#include "tests/support/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

// Stands in for the application and the document: their listener lists
// installed into the hub, the application started.
class ReaderKestrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub.InstallApplication(nullptr, &appListeners);
        hub.InstallDocument(nullptr, &docListeners, [] { return false; });
        hub.FireAppStarted();
    }
    void TearDown() override {
        hub.RemoveDocument();
        hub.RemoveApplication();
    }

    CKestrixHub& hub = CKestrixHub::Get();
    CNotifier<CKestrixAppEvents> appListeners;
    CNotifier<CKestrixEvents> docListeners;
    LoopbackServer server;
};

// Signals once the reader has reported enough bytes.
struct BytesSeen : CUrlReaderStreamEvents {
    void OnReadProgress(CUrlReaderStream* /*reader*/, long bytesRead, long /*length*/) override {
        if (bytesRead >= 1000) {
            enough = true;
        }
    }
    std::atomic<bool> enough{false};
};

TEST_F(ReaderKestrixTest, StopOfTheSearchAbortsTheRead) {
    const std::string body = LoopbackServer::largeBody(40000);
    server.trickle("/slow", body, 100, 10ms);
    CBytesStream buffer(8192);
    int status = -1;
    {
        inet::Session session("KestrixReaderTest/1.0");
        CUrlReaderKestrix reader;
        EXPECT_TRUE(docListeners.IsRegistered(&reader));
        BytesSeen seen;
        reader.GetNotifier().Register(&seen);

        // The stop comes from another thread, as the UI thread sends it.
        std::thread stopper([&] {
            for (int i = 0; i < 2000 && !seen.enough; ++i) {
                std::this_thread::sleep_for(10ms);
            }
            docListeners.Fire([](CKestrixEvents* listener) { listener->OnStopSearch(nullptr); });
        });
        std::string url = server.url("/slow");
        status = reader.ReadUrl(session, buffer, url);
        stopper.join();
        reader.GetNotifier().Unregister(&seen);
        EXPECT_TRUE(reader.stopRequested);
    }
    EXPECT_EQ(status, kReadAborted);
    EXPECT_GE(buffer.GetSize(), 1000u);
    EXPECT_LT(buffer.GetSize(), body.size());
}

TEST_F(ReaderKestrixTest, DestroyedReaderLeavesTheDocument) {
    auto reader = std::make_unique<CUrlReaderKestrix>();
    CUrlReaderKestrix* const address = reader.get();
    EXPECT_TRUE(docListeners.IsRegistered(address));
    EXPECT_TRUE(appListeners.IsRegistered(address));
    reader.reset();
    EXPECT_FALSE(docListeners.IsRegistered(address));
    EXPECT_FALSE(appListeners.IsRegistered(address));
}

TEST_F(ReaderKestrixTest, SearchSessionsCarryTheUserAgentOfTheFamily) {
    EXPECT_STREQ(CUrlReaderKestrix::GetUserAgent(true),
                 "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    EXPECT_STREQ(CUrlReaderKestrix::GetUserAgent(false),
                 "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)");

    server.respond("/page", {.body = "page"});
    for (const bool nt : {true, false}) {
        GetConfigData().SetNT(nt);
        EXPECT_STREQ(CUrlReaderKestrix::GetUserAgent(), CUrlReaderKestrix::GetUserAgent(nt));
        auto session = CUrlReaderKestrix::OpenSearchSession();
        CUrlReaderKestrix reader;
        CBytesStream buffer(8192);
        std::string url = server.url("/page");
        EXPECT_EQ(reader.ReadUrl(*session, buffer, url), kReadComplete);
    }
    GetConfigData().SetNT(true);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("User-Agent"), CUrlReaderKestrix::GetUserAgent(true));
    EXPECT_EQ(requests[1].header("User-Agent"), CUrlReaderKestrix::GetUserAgent(false));
}

} // namespace
} // namespace kestrix
