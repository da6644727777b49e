#include "core/http/CUrlReaderStream.h"

#include "tests/support/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrix {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

constexpr const char* kAgent = "KestrixReaderTest/1.0";

inet::SessionOptions QuickOptions() {
    inet::SessionOptions options;
    options.connectTimeout = 5s;
    options.stallTimeout = 10s;
    return options;
}

std::string Contents(const CBytesStream& buffer) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!buffer.GetData(data, size)) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> PathsOf(const std::vector<LoopbackServer::Request>& requests) {
    std::vector<std::string> paths;
    for (const auto& request : requests) {
        paths.push_back(request.path);
    }
    return paths;
}

// Records every progress event; can wait until enough bytes were reported.
struct ProgressRecorder : CUrlReaderStreamEvents {
    void OnReadProgress(CUrlReaderStream* /*reader*/, long bytesRead, long length) override {
        std::lock_guard<std::mutex> lk(lock);
        events.emplace_back(bytesRead, length);
        changed.notify_all();
    }
    bool WaitForBytes(long bytes) {
        std::unique_lock<std::mutex> lk(lock);
        return changed.wait_for(lk, 20s,
                                [&] { return !events.empty() && events.back().first >= bytes; });
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<long, long>> events;
};

// Restores the process's session options after a test that changes them.
struct ScopedSessionOptions {
    explicit ScopedSessionOptions(const inet::SessionOptions& options)
        : saved(CUrlReaderStream::GetSessionOptions()) {
        CUrlReaderStream::SetSessionOptions(options);
    }
    ~ScopedSessionOptions() { CUrlReaderStream::SetSessionOptions(saved); }
    inet::SessionOptions saved;
};

class ReaderTest : public ::testing::Test {
protected:
    int Get(std::string& url) { return reader.ReadUrl(session, buffer, url); }
    int Get(std::string&& url) { return Get(url); }

    // The servers first, so that they outlive the sessions' connections.
    LoopbackServer server;
    LoopbackServer other;
    inet::Session session{kAgent, QuickOptions()};
    CUrlReaderStream reader;
    CBytesStream buffer{8192};
};

TEST_F(ReaderTest, RedirectToAnotherServerMovesTheAddressAndTheRoot) {
    other.respond("/jobs/list.html", {.body = "<p>elsewhere</p>"});
    server.redirect("/go", other.url("/jobs/list.html"), 302);

    std::string url = server.url("/go?q=nurse");
    EXPECT_EQ(Get(url), kReadComplete);
    EXPECT_EQ(url, other.url("/jobs/list.html"));
    EXPECT_EQ(reader.GetUrl(), other.url("/jobs/list.html"));
    EXPECT_EQ(reader.GetRoot(), other.baseUrl() + "/");
    EXPECT_EQ(Contents(buffer), "<p>elsewhere</p>");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(other.requests().size(), 1u);
}

TEST_F(ReaderTest, ChainOfRedirectsOpensEachHopAndReadsOneBody) {
    server.redirect("/first", "/second", 301);
    server.redirect("/second", server.url("/third"), 303);
    server.respond("/third", {.body = "the page"});

    std::string url = server.url("/first");
    EXPECT_EQ(Get(url), kReadComplete);
    EXPECT_EQ(url, server.url("/third"));
    EXPECT_EQ(Contents(buffer), "the page");
    const auto requests = server.requests();
    EXPECT_EQ(PathsOf(requests), (std::vector<std::string>{"/first", "/second", "/third"}));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), kAgent);
    }
}

// The engine decodes a page by the charset its answer was sent with.
TEST_F(ReaderTest, ContentTypeOfTheFinalAnswerIsKept) {
    server.redirect("/moved", "/latin", 302);
    server.respond("/latin", {.body = "caf\xe9", .contentType = "text/html; charset=ISO-8859-1"});

    EXPECT_EQ(Get(server.url("/moved")), kReadComplete);
    EXPECT_EQ(reader.GetContentType(), "text/html; charset=ISO-8859-1");

    server.respond("/none", {.status = 302, .body = "no way on", .contentType = "text/plain"});
    EXPECT_EQ(Get(server.url("/none")), kReadFailed);
    EXPECT_EQ(reader.GetContentType(), "");
}

TEST_F(ReaderTest, RedirectsOfEveryKindAndFormAreFollowed) {
    server.respond("/dir/target", {.body = "target"});
    server.redirect("/temporary", "/dir/target", 307);
    server.redirect("/permanent", server.url("/dir/target"), 308);
    server.redirect("/dir/relative", "target", 302);
    server.respond("/lower", {.status = 302, .headers = {{"location", "/dir/target"}}});
    server.respond("/moved-with-body",
                   {.status = 301, .body = "moved", .headers = {{"Location", "/dir/target"}}});

    for (const char* path :
         {"/temporary", "/permanent", "/dir/relative", "/lower", "/moved-with-body"}) {
        std::string url = server.url(path);
        EXPECT_EQ(Get(url), kReadComplete) << path;
        EXPECT_EQ(url, server.url("/dir/target")) << path;
        EXPECT_EQ(Contents(buffer), "target") << path;
    }
}

TEST_F(ReaderTest, RedirectsThatLeadNowhereFail) {
    server.respond("/no-location", {.status = 302, .body = "no way on"});
    server.redirect("/to-file", "file:///etc/passwd", 302);
    server.redirect("/to-ftp", "ftp://127.0.0.1/pub/x", 301);
    server.redirect("/loop", "/loop", 302);
    const std::pair<const char*, std::size_t> cases[] = {
        {"/no-location", 1},
        {"/to-file", 1},
        {"/to-ftp", 1},
        // The first request and 20 hops, then the chain is given up.
        {"/loop", 1 + CUrlReaderStream::kMaxRedirects},
    };
    std::size_t seen = 0;
    for (const auto& [path, requests] : cases) {
        std::string url = server.url(path);
        EXPECT_EQ(Get(url), kReadFailed) << path;
        EXPECT_EQ(Contents(buffer), "") << path;
        EXPECT_EQ(server.requests().size() - seen, requests) << path;
        seen = server.requests().size();
    }
}

TEST_F(ReaderTest, ErrorAnswersAreReadAsPages) {
    for (const int status : {404, 403, 500, 503}) {
        const std::string body = "<h1>error " + std::to_string(status) + "</h1>";
        server.respond("/error", {.status = status, .body = body});
        std::string url = server.url("/error");
        EXPECT_EQ(Get(url), kReadComplete) << status;
        EXPECT_EQ(Contents(buffer), body) << status;
    }
}

TEST_F(ReaderTest, AnswersWithoutABodyFail) {
    server.respond("/empty", {.status = 200, .body = ""});
    server.respond("/no-content", {.status = 204});
    for (const char* path : {"/empty", "/no-content"}) {
        std::string url = server.url(path);
        EXPECT_EQ(Get(url), kReadFailed) << path;
        EXPECT_EQ(reader.GetUrl(), url) << path;
        EXPECT_EQ(reader.GetRoot(), server.baseUrl() + "/") << path;
    }
}

TEST_F(ReaderTest, BodyIsReadInPiecesWithProgressAfterEach) {
    const std::string body = LoopbackServer::largeBody(1000);
    server.respond("/whole", {.body = body});
    server.trickle("/trickle", body, 40, 1ms);
    for (const char* path : {"/whole", "/trickle"}) {
        ProgressRecorder progress;
        reader.GetNotifier().Register(&progress);
        std::string url = server.url(path);
        EXPECT_EQ(Get(url), kReadComplete) << path;
        reader.GetNotifier().Unregister(&progress);
        EXPECT_TRUE(Contents(buffer) == body) << path;
        const std::vector<std::pair<long, long>> expected = {
            {255, 1000}, {510, 1000}, {765, 1000}, {1000, 1000}};
        EXPECT_EQ(progress.events, expected) << path;
    }
}

TEST_F(ReaderTest, AbortDuringATrickleKeepsWhatWasRead) {
    const std::string body = LoopbackServer::largeBody(40000);
    server.trickle("/slow", body, 100, 10ms);
    ProgressRecorder progress;
    reader.GetNotifier().Register(&progress);

    std::thread stopper([&] {
        if (progress.WaitForBytes(1000)) {
            reader.Abort();
        }
    });
    std::string url = server.url("/slow");
    const int status = Get(url);
    stopper.join();
    reader.GetNotifier().Unregister(&progress);

    EXPECT_EQ(status, kReadAborted);
    const std::string kept = Contents(buffer);
    EXPECT_GE(kept.size(), 1000u);
    EXPECT_LT(kept.size(), body.size());
    EXPECT_TRUE(body.starts_with(kept));
}

TEST_F(ReaderTest, AbortDuringTheWaitForAnswerEndsTheRead) {
    server.stall("/stall");
    std::thread stopper([&] {
        if (server.waitForRequests(1)) {
            reader.Abort();
        }
    });
    std::string url = server.url("/stall");
    EXPECT_EQ(Get(url), kReadAborted);
    stopper.join();
}

TEST_F(ReaderTest, AddressesThatCannotBeReachedAreNotAvailable) {
    for (const std::string& address :
         {std::string("http://nothing.invalid/jobs"), server.refusingUrl("/jobs"),
          std::string("www.example.invalid/jobs"), std::string("ftp://127.0.0.1/pub")}) {
        std::string url = address;
        EXPECT_EQ(Get(url), kReadNotAvailable) << address;
        EXPECT_EQ(Contents(buffer), "") << address;
    }
}

TEST_F(ReaderTest, BrokenAnswersFailKeepingWhatArrived) {
    server.drop("/cut", "first part", 100);
    // A length that no number holds says nothing about where the body ends.
    server.announce("/overflow", "first part", "99999999999999999999999");
    for (const char* path : {"/cut", "/overflow"}) {
        std::string url = server.url(path);
        EXPECT_EQ(Get(url), kReadFailed) << path;
        EXPECT_EQ(Contents(buffer), "first part") << path;
    }
}

TEST_F(ReaderTest, BodiesStopAtTheBufferCapKeepingWhatWasRead) {
    // The session lets more through than the buffer keeps.
    inet::SessionOptions options = QuickOptions();
    options.maxBodySize = std::size_t{32} << 20;
    inet::Session roomy(kAgent, options);
    const std::size_t size = CBytesStream::kMaxSize + 5000;
    server.large("/huge", size);

    std::string url = server.url("/huge");
    EXPECT_EQ(reader.ReadUrl(roomy, buffer, url), kReadFailed);
    EXPECT_EQ(buffer.GetSize(), CBytesStream::kMaxSize);
    EXPECT_TRUE(Contents(buffer) ==
                LoopbackServer::largeBody(size).substr(0, CBytesStream::kMaxSize));
}

TEST_F(ReaderTest, OwnSessionSendsTheDefaultUserAgent) {
    server.respond("/version", {.body = "14.00"});
    std::string url = server.url("/version");
    EXPECT_EQ(reader.ReadUrl(buffer, url), kReadComplete);
    EXPECT_EQ(Contents(buffer), "14.00");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Mozilla/4.0");
}

TEST_F(ReaderTest, SilenceEndsAsTimedOutAfterTheSetTimeOut) {
    inet::SessionOptions options = QuickOptions();
    options.connectTimeout = 500ms;
    options.stallTimeout = 500ms;
    const ScopedSessionOptions scoped(options);
    server.stall("/before-answer");
    server.trickle("/during-body", "first piece, then silence", 12, 1h);

    std::string url = server.url("/before-answer");
    EXPECT_EQ(reader.ReadUrl(buffer, url), kReadTimedOut);
    url = server.url("/during-body");
    EXPECT_EQ(reader.ReadUrl(buffer, url), kReadTimedOut);
    EXPECT_EQ(Contents(buffer), "first piece,");
    url = server.unansweredUrl("/never");
    EXPECT_EQ(reader.ReadUrl(buffer, url), kReadTimedOut);
    server.releaseStalls();
}

TEST_F(ReaderTest, ATrickleEndsAsTimedOutAtTheTransferDeadline) {
    inet::SessionOptions options = QuickOptions();
    options.stallTimeout = 1s;
    options.transferTimeout = 1500ms;
    const ScopedSessionOptions scoped(options);
    server.trickle("/trickle", std::string(60, 'x'), 1, 330ms);
    std::string url = server.url("/trickle");
    EXPECT_EQ(reader.ReadUrl(buffer, url), kReadTimedOut);
    EXPECT_LT(Contents(buffer).size(), 60u);
}

TEST_F(ReaderTest, PostSendsTheFormToTheAddressOwnPort) {
    server.echo("/search");
    const std::string url = server.url("/search?src=form");
    EXPECT_EQ(reader.PostForm(session, buffer, url, "a=1&b=nurse+manager"), kReadComplete);
    EXPECT_EQ(Contents(buffer), "POST\napplication/x-www-form-urlencoded\na=1&b=nurse+manager");
    EXPECT_EQ(reader.GetUrl(), url);
    EXPECT_EQ(reader.GetRoot(), server.baseUrl() + "/");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/search?src=form");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("User-Agent"), kAgent);
}

TEST_F(ReaderTest, PostThatIsRedirectedEndsAtTheFinalAddress) {
    server.redirect("/post", other.url("/results"), 303);
    other.respond("/results", {.body = "results"});
    EXPECT_EQ(reader.PostForm(session, buffer, server.url("/post"), "q=x"), kReadComplete);
    EXPECT_EQ(Contents(buffer), "results");
    EXPECT_EQ(reader.GetUrl(), other.url("/results"));
    EXPECT_EQ(reader.GetRoot(), other.baseUrl() + "/");
}

TEST_F(ReaderTest, PostsThatCannotBeSentFail) {
    server.echo("/");
    for (const std::string& url :
         {std::string(), server.baseUrl(), std::string("http:///form"), std::string("no address"),
          std::string("http://nothing.invalid/form"), server.refusingUrl("/form")}) {
        EXPECT_EQ(reader.PostForm(session, buffer, url, "a=1"), kReadFailed) << url;
    }
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace kestrix
