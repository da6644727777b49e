#include "platform/inet/Session.h"

#include "platform/inet/InetError.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace kestrix::inet {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

constexpr const char* kAgent = "KestrixTest/1.0";
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded";

// The error number an operation fails with, 0 when it succeeds.
int errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const InetError& error) {
        return error.code();
    }
    return 0;
}

std::string readAll(HttpFile& file, std::size_t piece = 4096) {
    std::string body;
    std::string buffer(piece, '\0');
    while (const std::size_t count = file.read(buffer.data(), buffer.size())) {
        body.append(buffer.data(), count);
    }
    return body;
}

SessionOptions quickOptions() {
    SessionOptions options;
    options.connectTimeout = 5s;
    options.stallTimeout = 10s;
    return options;
}

class SessionTest : public ::testing::Test {
protected:
    LoopbackServer server; // first, so that it outlives the sessions
    Session session{kAgent, quickOptions()};
};

TEST_F(SessionTest, GetHandsBackStatusRawHeadersAndBody) {
    server.respond("/page", {.body = "<p>hello</p>", .headers = {{"X-Kind", "scripted"}}});

    auto file = session.openUrl(server.url("/page?q=sales"), "Accept-Language: de\r\nX-Extra: 1");

    EXPECT_EQ(file->statusCode(), 200);
    const std::string& raw = file->rawHeaders();
    EXPECT_TRUE(raw.starts_with("HTTP/1.1 200 OK\r\n")) << raw;
    EXPECT_TRUE(raw.ends_with("\r\n\r\n")) << raw;
    EXPECT_NE(raw.find("\r\nX-Kind: scripted\r\n"), std::string::npos) << raw;
    EXPECT_EQ(file->header("x-kind"), "scripted");
    EXPECT_EQ(file->header("Content-Type"), "text/html");
    EXPECT_FALSE(file->header("X-Missing").has_value());
    EXPECT_EQ(file->contentLength(), 12);
    EXPECT_EQ(file->url(), server.url("/page?q=sales"));
    EXPECT_EQ(readAll(*file), "<p>hello</p>");
    EXPECT_EQ(file->read(nullptr, 0), 0u);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/page?q=sales");
    EXPECT_EQ(requests[0].header("User-Agent"), kAgent);
    EXPECT_EQ(requests[0].header("Accept-Language"), "de");
    EXPECT_EQ(requests[0].header("X-Extra"), "1");
}

TEST_F(SessionTest, ErrorAnswersAreReadLikePages) {
    for (const int status : {404, 500, 204}) {
        const std::string body = status == 204 ? "" : "error page " + std::to_string(status);
        server.respond("/e", {.status = status, .body = body});
        auto file = session.openUrl(server.url("/e"));
        EXPECT_EQ(file->statusCode(), status);
        EXPECT_EQ(readAll(*file), body);
    }
}

TEST_F(SessionTest, BlanksInTheAddressAreSentEncoded) {
    server.respond("/a b", {.body = "x"});
    auto file = session.openUrl(" " + server.url("/a b?q=x y") + " ");
    EXPECT_EQ(readAll(*file), "x");
    EXPECT_EQ(server.requests().at(0).target, "/a%20b?q=x%20y");
}

TEST_F(SessionTest, RedirectsAreHandedBackNotFollowed) {
    LoopbackServer other;
    struct Case {
        int status;
        std::string location;
        std::string absolute;
    };
    const Case cases[] = {
        {301, other.url("/moved"), other.url("/moved")},
        {302, "/jobs/list?p=2", server.url("/jobs/list?p=2")},
        {303, "next.html", server.url("/dir/next.html")},
        {307, "//127.0.0.1:" + std::to_string(other.port()) + "/x", other.url("/x")},
        {308, "/dir/start", server.url("/dir/start")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.redirect("/dir/start", c.location, c.status);
        auto file = session.openUrl(server.url("/dir/start"));
        EXPECT_EQ(file->statusCode(), c.status);
        EXPECT_EQ(file->header("location"), c.location);
        EXPECT_EQ(file->redirectUrl(), c.absolute);
        EXPECT_EQ(file->url(), server.url("/dir/start"));
        readAll(*file);
    }
    EXPECT_EQ(server.requests().size(), std::size(cases));
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(SessionTest, RedirectWithoutLocationHasNoTarget) {
    server.respond("/r", {.status = 302, .body = "no location"});
    auto file = session.openUrl(server.url("/r"));
    EXPECT_EQ(file->statusCode(), 302);
    EXPECT_EQ(file->redirectUrl(), "");
    EXPECT_FALSE(file->header("Location").has_value());
}

TEST_F(SessionTest, PostCarriesContentTypeAndBody) {
    server.echo("/search");
    auto file = session.openRequest(Method::Post, server.url("/search"), kFormType,
                                    "kw=sales+manager&state=ALL");
    file->send();
    EXPECT_EQ(file->statusCode(), 200);
    EXPECT_EQ(readAll(*file),
              "POST\napplication/x-www-form-urlencoded\nkw=sales+manager&state=ALL");

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.target, "/search");
    EXPECT_EQ(request.header("Content-Length"), "26");
    EXPECT_EQ(request.header("User-Agent"), kAgent);
    EXPECT_FALSE(request.header("Expect").has_value());
}

TEST_F(SessionTest, RequestsOfASessionReuseItsConnection) {
    server.respond("/page", {.body = "page"});
    server.echo("/post");
    readAll(*session.openUrl(server.url("/page")));
    auto post = session.openRequest(Method::Post, server.url("/post"), kFormType, "a=1");
    readAll(*post);

    Session another(kAgent, quickOptions());
    readAll(*another.openUrl(server.url("/page")));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].clientPort, requests[0].clientPort);
    EXPECT_NE(requests[2].clientPort, requests[0].clientPort);
}

TEST_F(SessionTest, PostFollowsRedirectsLikeABrowser) {
    server.echo("/landing");
    struct Case {
        int status;
        const char* methodAfter;
        const char* bodyAfter;
    };
    for (const Case c : {Case{301, "GET", ""}, Case{302, "GET", ""}, Case{303, "GET", ""},
                         Case{307, "POST", "a=1"}, Case{308, "POST", "a=1"}}) {
        SCOPED_TRACE(c.status);
        server.redirect("/submit", "/landing", c.status);
        auto file = session.openRequest(Method::Post, server.url("/submit"), kFormType, "a=1");
        file->send();
        EXPECT_EQ(file->statusCode(), 200);
        EXPECT_EQ(file->url(), server.url("/landing"));
        EXPECT_TRUE(file->rawHeaders().starts_with("HTTP/1.1 200")) << file->rawHeaders();
        const std::string body = readAll(*file);
        EXPECT_TRUE(body.starts_with(std::string(c.methodAfter) + "\n")) << body;
        EXPECT_TRUE(body.ends_with(std::string("\n") + c.bodyAfter)) << body;
    }
}

TEST_F(SessionTest, PostRedirectsStayOnHttpAndEndAfterTwentyHops) {
    server.redirect("/to-file", "file:///etc/passwd");
    auto toFile = session.openRequest(Method::Post, server.url("/to-file"), kFormType, "a=1");
    EXPECT_EQ(errorOf([&] { toFile->send(); }), kErrorRedirectFailed);

    server.redirect("/loop", "/loop", 307);
    const std::size_t before = server.requests().size();
    auto loop = session.openRequest(Method::Post, server.url("/loop"), kFormType, "a=1");
    EXPECT_EQ(errorOf([&] { loop->send(); }), kErrorRedirectFailed);
    EXPECT_EQ(server.requests().size() - before, 21u); // the request and 20 hops
}

TEST_F(SessionTest, ReadsFillThePieceTheCallerAsks) {
    const std::string body = LoopbackServer::largeBody(1000);
    server.respond("/whole", {.body = body});
    server.trickle("/trickle", body, 10, 1ms);
    for (const char* path : {"/whole", "/trickle"}) {
        SCOPED_TRACE(path);
        auto file = session.openUrl(server.url(path));
        char piece[256] = {};
        std::string got;
        std::vector<std::size_t> counts;
        while (const std::size_t count = file->read(piece, 255)) {
            counts.push_back(count);
            got.append(piece, count);
        }
        EXPECT_EQ(counts, (std::vector<std::size_t>{255, 255, 255, 235}));
        EXPECT_EQ(got, body);
        EXPECT_EQ(file->read(piece, 255), 0u);
    }
}

TEST_F(SessionTest, LargeBodiesArriveIntactThroughSmallReads) {
    const std::size_t size = (std::size_t{5} << 20) + 17;
    server.large("/big", size);
    auto file = session.openUrl(server.url("/big"));
    EXPECT_EQ(file->contentLength(), static_cast<std::int64_t>(size));
    EXPECT_TRUE(readAll(*file, 255) == LoopbackServer::largeBody(size));
}

TEST_F(SessionTest, BodyStopsAtSixteenMebibytes) {
    constexpr std::size_t cap = std::size_t{16} << 20;
    Session plain(kAgent); // the default cap
    server.large("/exact", cap);
    server.large("/over", cap + 1);

    auto exact = plain.openUrl(server.url("/exact"));
    EXPECT_EQ(readAll(*exact, 1 << 16).size(), cap);

    auto over = plain.openUrl(server.url("/over"));
    std::string got;
    char buffer[1 << 16];
    const int error = errorOf([&] {
        while (const std::size_t count = over->read(buffer, sizeof(buffer))) {
            got.append(buffer, count);
        }
    });
    EXPECT_EQ(error, kErrorInternal);
    EXPECT_EQ(got.size(), cap);
    EXPECT_TRUE(got == LoopbackServer::largeBody(cap));
}

TEST_F(SessionTest, AbortFromAnotherThreadEndsATrickleAtOnce) {
    // 400 pieces 25 ms apart: ten seconds unless the abort ends it.
    server.trickle("/slow", std::string(4000, 'x'), 10, 25ms);
    auto file = session.openUrl(server.url("/slow"));
    char buffer[1000];
    ASSERT_EQ(file->read(buffer, 10), 10u);

    const auto start = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms); // so that the read below is likely blocked
        file->abort();
    });
    const int error = errorOf([&] { file->read(buffer, sizeof(buffer)); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    stopper.join();

    EXPECT_EQ(error, kErrorCancelled);
    EXPECT_LT(elapsed, 3s);
    EXPECT_EQ(std::string(buffer, 10), std::string(10, 'x')); // what was read stays read
    EXPECT_EQ(errorOf([&] { file->read(buffer, 10); }), kErrorCancelled);
}

TEST_F(SessionTest, AbortEndsAWaitForAStalledAnswer) {
    server.stall("/stall");
    auto file = session.openRequest(Method::Get, server.url("/stall"));
    std::thread stopper([&] {
        server.waitForRequests(1);
        file->abort();
    });
    EXPECT_EQ(errorOf([&] { file->send(); }), kErrorCancelled);
    stopper.join();
}

TEST_F(SessionTest, AbortBeforeSendSendsNothing) {
    server.respond("/page", {.body = "x"});
    auto file = session.openRequest(Method::Post, server.url("/page"), kFormType, "a=1");
    file->abort();
    EXPECT_EQ(errorOf([&] { file->send(); }), kErrorCancelled);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionTest, ClosingTheSessionCancelsItsTransfersAndRefusesNewOnes) {
    server.stall("/stall");
    std::thread closer([&] {
        server.waitForRequests(1);
        session.close();
    });
    EXPECT_EQ(errorOf([&] { session.openUrl(server.url("/stall")); }), kErrorCancelled);
    closer.join();
    EXPECT_EQ(errorOf([&] { session.openRequest(Method::Get, server.url("/stall")); }),
              kErrorCancelled);
}

TEST_F(SessionTest, SilenceEndsAsTimedOut) {
    SessionOptions connectLimited = quickOptions();
    connectLimited.connectTimeout = 300ms;
    EXPECT_EQ(errorOf([&] { Session(kAgent, connectLimited).openUrl(server.unansweredUrl()); }),
              kErrorTimeout);

    SessionOptions options = quickOptions();
    options.stallTimeout = 1s;
    Session impatient(kAgent, options);

    server.stall("/before-headers");
    EXPECT_EQ(errorOf([&] { impatient.openUrl(server.url("/before-headers")); }), kErrorTimeout);

    server.trickle("/during-body", "first piece, then silence", 12, 1h);
    auto file = impatient.openUrl(server.url("/during-body"));
    char buffer[64];
    EXPECT_EQ(file->read(buffer, 12), 12u);
    EXPECT_EQ(errorOf([&] { file->read(buffer, sizeof(buffer)); }), kErrorTimeout);
}

TEST_F(SessionTest, ATrickleEndsAsTimedOutAtTheTransferDeadline) {
    // Three bytes a second pass both the silence check and the low-speed limit.
    SessionOptions options = quickOptions();
    options.stallTimeout = 1s;
    options.transferTimeout = 1500ms;
    Session deadlined(kAgent, options);
    server.trickle("/trickle", std::string(60, 'x'), 1, 330ms);
    auto file = deadlined.openUrl(server.url("/trickle"));
    EXPECT_EQ(errorOf([&] { readAll(*file, 1); }), kErrorTimeout);
}

TEST_F(SessionTest, AnUntrustedCertificateIsRefused) {
    // Self-signed for 127.0.0.1: right name, but no authority vouches for it.
    const std::string folder = KESTRIX_SOURCE_DIR "/tests/platform/inet/tls/";
    LoopbackServer secure({folder + "loopback-cert.pem", folder + "loopback-key.pem"});
    secure.respond("/page", {.body = "secret"});
    EXPECT_TRUE(secure.baseUrl().starts_with("https://"));
    EXPECT_EQ(errorOf([&] { session.openUrl(secure.url("/page")); }), kErrorSecureChannel);
    EXPECT_TRUE(secure.requests().empty());
}

TEST_F(SessionTest, FailuresToReachAServerHaveTheirNumbers) {
    // A name under .invalid never leaves the machine.
    EXPECT_EQ(errorOf([&] { session.openUrl("http://kestrix-test.invalid/jobs"); }),
              kErrorNameNotResolved);
    EXPECT_EQ(errorOf([&] { session.openUrl("https://INVALID./"); }), kErrorNameNotResolved);
    auto refused = session.openRequest(Method::Get, server.refusingUrl("/jobs"));
    EXPECT_EQ(errorOf([&] { refused->send(); }), kErrorCannotConnect);
    EXPECT_EQ(errorOf([&] { refused->send(); }), kErrorCannotConnect); // no silent success
    char buffer[16];
    EXPECT_EQ(errorOf([&] { refused->read(buffer, sizeof(buffer)); }), kErrorCannotConnect);
}

TEST_F(SessionTest, OnlyHttpAndHttpsAreOpened) {
    for (const std::string url :
         {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "dict://127.0.0.1/",
          "javascript:alert(1)", "127.0.0.1/page", "/page", "", "http://"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(errorOf([&] { session.openRequest(Method::Get, url); }), kErrorInvalidUrl);
        EXPECT_EQ(errorOf([&] { session.openRequest(Method::Post, url, kFormType, "a=1"); }),
                  kErrorInvalidUrl);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionTest, ADroppedConnectionHandsOutWhatArrivedThenFails) {
    server.drop("/cut", "first part", 100);
    auto file = session.openUrl(server.url("/cut"));
    char buffer[100];
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 10u);
    EXPECT_EQ(std::string(buffer, 10), "first part");
    EXPECT_EQ(errorOf([&] { file->read(buffer, sizeof(buffer)); }), kErrorConnectionAborted);

    server.drop("/nothing", "", 100);
    auto empty = session.openUrl(server.url("/nothing"));
    EXPECT_EQ(errorOf([&] { empty->read(buffer, sizeof(buffer)); }), kErrorConnectionAborted);
}

TEST_F(SessionTest, ALengthTooLargeToHoldHandsOutWhatArrivedThenFails) {
    // libcurl reads such an answer to the connection's end, as if no length were given.
    server.announce("/overflow", "short body", "99999999999999999999999");
    auto file = session.openUrl(server.url("/overflow"));
    EXPECT_EQ(file->contentLength(), -1);
    char buffer[100];
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 10u);
    EXPECT_EQ(std::string(buffer, 10), "short body");
    EXPECT_EQ(errorOf([&] { file->read(buffer, sizeof(buffer)); }), kErrorInvalidResponse);

    // The largest length that can be held is a length like any other.
    server.announce("/largest", "short body", "9223372036854775807");
    auto largest = session.openUrl(server.url("/largest"));
    EXPECT_EQ(largest->contentLength(), INT64_MAX);
    EXPECT_EQ(largest->read(buffer, sizeof(buffer)), 10u);
    EXPECT_EQ(errorOf([&] { largest->read(buffer, sizeof(buffer)); }), kErrorConnectionAborted);
}

TEST_F(SessionTest, CookiesStayWithinTheirSession) {
    server.respond("/login",
                   {.body = "welcome", .headers = {{"Set-Cookie", "sid=abc123; Path=/"}}});
    server.respond("/page", {.body = "page"});
    server.echo("/post");

    readAll(*session.openUrl(server.url("/login")));
    readAll(*session.openUrl(server.url("/page")));
    readAll(*session.openRequest(Method::Post, server.url("/post"), kFormType, "a=1"));
    Session stranger(kAgent, quickOptions());
    readAll(*stranger.openUrl(server.url("/page")));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_FALSE(requests[0].header("Cookie").has_value());
    EXPECT_EQ(requests[1].header("Cookie"), "sid=abc123");
    EXPECT_EQ(requests[2].header("Cookie"), "sid=abc123");
    EXPECT_FALSE(requests[3].header("Cookie").has_value());
}

} // namespace
} // namespace kestrix::inet
