#include "tests/support/LoopbackServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrix::test {

namespace {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

constexpr std::size_t kWorkerThreads = 16;
constexpr std::size_t kLargePiece = std::size_t{64} << 10;

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

char largeByte(std::size_t index) {
    // A period that no power-of-two piece size divides, so a lost or
    // repeated piece shows.
    return static_cast<char>('a' + index % 23);
}

// A bound socket that never listens: connecting to its port is refused.
int reserveRefusingPort(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot reserve a port on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A listening socket whose accept queue is full and never served: the kernel
// drops every further connection attempt, so connecting hangs. Answers the
// sockets to close, the listener first.
std::vector<int> reserveUnansweredPort(int& port) {
    std::vector<int> fds;
    const auto fail = [&fds](const char* what) {
        for (const int fd : fds) {
            ::close(fd);
        }
        throw std::runtime_error(what);
    };
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        fail("socket failed");
    }
    fds.push_back(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 0) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    // The first connection fills the queue (a backlog of 0 holds one); the
    // second shows that it is full and stays pending.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (filler < 0) {
        fail("socket failed");
    }
    fds.push_back(filler);
    if (::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        fail("cannot fill the accept queue");
    }
    const int pending = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (pending < 0) {
        fail("socket failed");
    }
    fds.push_back(pending);
    (void)::connect(pending, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return fds;
}

} // namespace

std::optional<std::string> LoopbackServer::Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsNoCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

struct LoopbackServer::State {
    explicit State(std::unique_ptr<httplib::Server> made, std::string schemeName)
        : owned(std::move(made))
        , server(*owned)
        , scheme(std::move(schemeName)) {}

    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server;
    std::string scheme;
    std::thread thread;
    int port = 0;
    int refusingSocket = -1;
    int refusingPort = 0;
    std::vector<int> unansweredSockets; // made on first use, under `lock`
    int unansweredPort = 0;

    mutable std::mutex lock;
    mutable std::condition_variable changed; // a request logged, stalls released, stopping
    std::map<std::string, Handler> routes;
    std::map<std::string, Handler> prefixRoutes;
    std::vector<Request> log;
    std::uint64_t releases = 0;
    bool stopping = false;
    bool listenEnded = false;

    // Runs on the server's worker threads.
    void handle(const httplib::Request& request, httplib::Response& response) {
        Handler route;
        {
            std::lock_guard guard(lock);
            Request entry;
            entry.method = request.method;
            entry.target = request.target;
            entry.path = request.path;
            entry.headers.assign(request.headers.begin(), request.headers.end());
            entry.body = request.body;
            entry.clientPort = request.remote_port;
            log.push_back(std::move(entry));
            const auto found = routes.find(request.path);
            if (found != routes.end()) {
                route = found->second;
            } else {
                // The longest prefix sorts last among those the path starts with.
                for (const auto& [prefix, handler] : prefixRoutes) {
                    if (request.path.starts_with(prefix)) {
                        route = handler;
                    }
                }
            }
        }
        changed.notify_all();
        if (!route) {
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            return;
        }
        route(request, response);
    }

    // Waits `delay` on a worker thread; false when the server is stopping.
    bool pause(std::chrono::milliseconds delay) {
        std::unique_lock guard(lock);
        return !changed.wait_for(guard, delay, [this] { return stopping; });
    }

    void route(const std::string& path, Handler handler) {
        std::lock_guard guard(lock);
        routes[path] = std::move(handler);
    }
};

LoopbackServer::LoopbackServer()
    : m_state(std::make_unique<State>(std::make_unique<httplib::Server>(), "http")) {
    start();
}

LoopbackServer::LoopbackServer(const Tls& tls)
    : m_state(std::make_unique<State>(
          std::make_unique<httplib::SSLServer>(tls.certificateFile.c_str(), tls.keyFile.c_str()),
          "https")) {
    if (!m_state->server.is_valid()) {
        throw std::runtime_error("the loopback server cannot use " + tls.certificateFile);
    }
    start();
}

void LoopbackServer::start() {
    State& state = *m_state;
    state.server.new_task_queue = [] {
        return new httplib::ThreadPool(kWorkerThreads);
    };
    state.server.set_keep_alive_timeout(1);
    // An answer goes out in several writes; without this each waits for the
    // client's delayed acknowledgement of the one before.
    state.server.set_tcp_nodelay(true);
    const auto handler = [&state](const httplib::Request& request, httplib::Response& response) {
        state.handle(request, response);
    };
    state.server.Get(".*", handler);
    state.server.Post(".*", handler);
    state.server.Put(".*", handler);
    state.server.Delete(".*", handler);
    state.server.Options(".*", handler);

    state.port = state.server.bind_to_any_port("127.0.0.1");
    if (state.port <= 0) {
        throw std::runtime_error("the loopback server cannot bind 127.0.0.1");
    }
    state.refusingSocket = reserveRefusingPort(state.refusingPort);
    state.thread = std::thread([&state] {
        state.server.listen_after_bind();
        {
            std::lock_guard guard(state.lock);
            state.listenEnded = true;
        }
        state.changed.notify_all();
    });
    // The socket already listens, but stop() is ignored until the accept
    // loop runs: wait for it, so that the destructor can always stop it.
    while (!state.server.is_running()) {
        std::unique_lock guard(state.lock);
        if (state.changed.wait_for(guard, std::chrono::milliseconds(1),
                                   [&state] { return state.listenEnded; })) {
            guard.unlock();
            state.thread.join();
            ::close(state.refusingSocket);
            throw std::runtime_error("the loopback server did not start");
        }
    }
}

LoopbackServer::~LoopbackServer() {
    State& state = *m_state;
    {
        std::lock_guard guard(state.lock);
        state.stopping = true;
    }
    state.changed.notify_all();
    state.server.stop();
    state.thread.join();
    ::close(state.refusingSocket);
    for (const int fd : state.unansweredSockets) {
        ::close(fd);
    }
}

int LoopbackServer::port() const {
    return m_state->port;
}

std::string LoopbackServer::baseUrl() const {
    return m_state->scheme + "://127.0.0.1:" + std::to_string(m_state->port);
}

std::string LoopbackServer::url(std::string_view path) const {
    return baseUrl() + std::string(path);
}

std::string LoopbackServer::refusingUrl(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_state->refusingPort) + std::string(path);
}

std::string LoopbackServer::unansweredUrl(std::string_view path) const {
    std::lock_guard guard(m_state->lock);
    if (m_state->unansweredSockets.empty()) {
        m_state->unansweredSockets = reserveUnansweredPort(m_state->unansweredPort);
    }
    return "http://127.0.0.1:" + std::to_string(m_state->unansweredPort) + std::string(path);
}

// The handlers and content providers made below run on the server's worker
// threads; what they share with the test thread is guarded by State::lock.

namespace {

Handler answer(LoopbackServer::Response response) {
    return [response](const httplib::Request&, httplib::Response& out) {
        out.status = response.status;
        for (const auto& [name, value] : response.headers) {
            out.headers.emplace(name, value);
        }
        out.set_content(response.body, response.contentType);
    };
}

} // namespace

void LoopbackServer::respond(const std::string& path, Response response) {
    m_state->route(path, answer(std::move(response)));
}

void LoopbackServer::respondUnder(const std::string& prefix, Response response) {
    std::lock_guard guard(m_state->lock);
    m_state->prefixRoutes[prefix] = answer(std::move(response));
}

void LoopbackServer::redirect(const std::string& path, const std::string& location, int status) {
    m_state->route(path, [location, status](const httplib::Request&, httplib::Response& out) {
        out.status = status;
        out.set_header("Location", location);
        out.set_content("", "text/html");
    });
}

void LoopbackServer::stall(const std::string& path) {
    State* state = m_state.get();
    m_state->route(path, [state](const httplib::Request&, httplib::Response& out) {
        std::unique_lock guard(state->lock);
        const std::uint64_t seen = state->releases;
        state->changed.wait(guard, [&] { return state->stopping || state->releases != seen; });
        out.set_content("released", "text/plain");
    });
}

void LoopbackServer::releaseStalls() {
    {
        std::lock_guard guard(m_state->lock);
        ++m_state->releases;
    }
    m_state->changed.notify_all();
}

void LoopbackServer::trickle(const std::string& path, std::string body, std::size_t pieceSize,
                             std::chrono::milliseconds delay) {
    State* state = m_state.get();
    auto shared = std::make_shared<const std::string>(std::move(body));
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    m_state->route(
        path, [state, shared, pieceSize, delay](const httplib::Request&, httplib::Response& out) {
            out.set_content_provider(
                shared->size(), "text/html",
                [state, shared, pieceSize, delay](std::size_t offset, std::size_t length,
                                                  httplib::DataSink& sink) {
                    if (offset > 0 && !state->pause(delay)) {
                        return false;
                    }
                    return sink.write(shared->data() + offset, std::min(pieceSize, length));
                });
        });
}

void LoopbackServer::drop(const std::string& path, std::string bodyStart,
                          std::size_t announcedLength) {
    auto shared = std::make_shared<const std::string>(std::move(bodyStart));
    m_state->route(path,
                   [shared, announcedLength](const httplib::Request&, httplib::Response& out) {
                       out.set_content_provider(
                           announcedLength, "text/html",
                           [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // Returning false makes the server close the connection.
                               if (offset == 0 && !shared->empty()) {
                                   return sink.write(shared->data(), shared->size());
                               }
                               return false;
                           });
                   });
}

void LoopbackServer::announce(const std::string& path, std::string body,
                              std::string announcedLength) {
    auto shared = std::make_shared<const std::string>(std::move(body));
    m_state->route(path,
                   [shared, announcedLength](const httplib::Request&, httplib::Response& out) {
                       out.set_header("Content-Length", announcedLength);
                       // A provider without a length adds no Content-Length of its own;
                       // returning false closes the connection.
                       out.set_content_provider(
                           "text/html", [shared](std::size_t offset, httplib::DataSink& sink) {
                               if (offset == 0 && !shared->empty()) {
                                   return sink.write(shared->data(), shared->size());
                               }
                               return false;
                           });
                   });
}

void LoopbackServer::large(const std::string& path, std::size_t size) {
    m_state->route(path, [size](const httplib::Request&, httplib::Response& out) {
        out.set_content_provider(
            size, "application/octet-stream",
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::string piece(std::min(length, kLargePiece), '\0');
                for (std::size_t i = 0; i < piece.size(); ++i) {
                    piece[i] = largeByte(offset + i);
                }
                return sink.write(piece.data(), piece.size());
            });
    });
}

std::string LoopbackServer::largeBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = largeByte(i);
    }
    return body;
}

void LoopbackServer::echo(const std::string& path) {
    m_state->route(path, [](const httplib::Request& request, httplib::Response& out) {
        out.set_content(request.method + "\n" + request.get_header_value("Content-Type") + "\n" +
                            request.body,
                        "text/plain");
    });
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard guard(m_state->lock);
    return m_state->log;
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, timeout, [&] { return m_state->log.size() >= count; });
}

} // namespace kestrix::test
