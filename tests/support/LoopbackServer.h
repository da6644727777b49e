#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrix::test {

// An HTTP server on 127.0.0.1 for tests of fetching. It binds a free port and
// serves on threads of its own from the moment the constructor returns until
// the destructor, which also releases stalled and trickling answers.
//
// Answers are scripted per path (the query is ignored; a later script for a
// path replaces the earlier one; an unscripted path answers 404 "Not Found").
// Scripts may be set at any time, also while requests are served. Every
// request is logged, whatever its path.
//
//     LoopbackServer server;
//     server.respond("/page", {.body = "<html>hello</html>"});
//     server.redirect("/old", "/page", 301);
//     fetch(server.url("/old"));
//     EXPECT_EQ(server.requests().size(), 2u);
//
// Destroy clients before the server: an idle kept-alive connection makes the
// destructor wait for it (up to a second).
class LoopbackServer {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Response {
        int status = 200;
        std::string body = {};
        std::string contentType = "text/html";
        Headers headers = {}; // extra headers, e.g. {"Set-Cookie", "id=1; Path=/"}
    };

    struct Request {
        std::string method;
        std::string target; // path and query, as sent
        std::string path;   // without the query
        Headers headers;    // in name order
        std::string body;
        int clientPort = 0; // equal ports: the same (reused) connection

        // The first value of a header, its name matched without regard to case.
        std::optional<std::string> header(std::string_view name) const;
    };

    // A certificate and its key, PEM files, for serving HTTPS.
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };

    LoopbackServer();                        // HTTP
    explicit LoopbackServer(const Tls& tls); // HTTPS
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT" ("https://..." when serving HTTPS)
    std::string baseUrl() const;
    // baseUrl() + path, e.g. url("/a?b=1")
    std::string url(std::string_view path) const;
    // An address on 127.0.0.1 whose port refuses connections; the port stays
    // reserved (bound, never listening) while the server exists.
    std::string refusingUrl(std::string_view path = "/") const;
    // An address on 127.0.0.1 whose port never accepts a connection: a
    // client's connect waits until its own connect time-out.
    std::string unansweredUrl(std::string_view path = "/") const;

    // Answers `response`.
    void respond(const std::string& path, Response response);
    // Answers `response` for every path that starts with `prefix` and has no
    // script of its own (the longest prefix wins).
    void respondUnder(const std::string& prefix, Response response);
    // Answers `status` with a Location header (absolute, relative, or back
    // to the path itself for a loop) and an empty body.
    void redirect(const std::string& path, const std::string& location, int status = 302);
    // Reads the request and sends nothing until releaseStalls() or the
    // server's end; then answers 200 "released".
    void stall(const std::string& path);
    void releaseStalls();
    // Announces the body's length, then sends it in pieces of `pieceSize`
    // bytes with `delay` before every piece but the first.
    void trickle(const std::string& path, std::string body, std::size_t pieceSize,
                 std::chrono::milliseconds delay);
    // Announces `announcedLength` body bytes, sends `bodyStart` and closes the
    // connection.
    void drop(const std::string& path, std::string bodyStart, std::size_t announcedLength);
    // Sends `body` under the Content-Length header `announcedLength` as it is
    // written (it may hold any text, a number too large for any type
    // included), then closes the connection.
    void announce(const std::string& path, std::string body, std::string announcedLength);
    // A body of `size` bytes, largeBody(size), made as it is sent.
    void large(const std::string& path, std::size_t size);
    static std::string largeBody(std::size_t size);
    // Answers 200 text/plain "METHOD\nContent-Type\nbody" for any method.
    void echo(const std::string& path);

    // Every request so far, oldest first. Safe to call while requests arrive.
    std::vector<Request> requests() const;
    // Waits until at least `count` requests have arrived; false on time-out.
    bool waitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void start();

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kestrix::test
