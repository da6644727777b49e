#include "app/main/CSingleInstance.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kestrix {

namespace {

// Owns one file descriptor; closed quietly (nothing is written through these).
struct FdCloser {
    void operator()(int* fd) const noexcept {
        if (fd != nullptr) {
            if (*fd >= 0) {
                ::close(*fd);
            }
            delete fd;
        }
    }
};
using FdPtr = std::unique_ptr<int, FdCloser>;

FdPtr MakeFd(int fd) {
    return FdPtr(fd >= 0 ? new int(fd) : nullptr);
}

int Get(const FdPtr& fd) {
    return fd ? *fd : -1;
}

// How long one peer may take to send its message.
constexpr int kReadTimeoutMs = 2000;

// The folder exists or is made with mode 0700, is a folder and not a link, belongs to
// this user and is closed to everybody else.
bool PrepareFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat facts {};
    return ::lstat(folder.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) &&
           facts.st_uid == ::geteuid() && (facts.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The message of one peer, or false when it was too long, too slow or broken.
bool ReadMessage(int fd, std::string& message) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    char buffer[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        message.append(buffer, static_cast<std::size_t>(n));
        if (message.size() > CSingleInstance::kMaxMessage) {
            return false;
        }
    }
}

// The path a message carries: empty, or an absolute path of a regular file.
bool TakePath(const std::string& message, std::string& path) {
    if (message.empty() || message.back() != '\0') {
        return false;
    }
    path.assign(message, 0, message.size() - 1);
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    if (path.empty()) {
        return true;
    }
    struct stat facts {};
    return path.front() == '/' && ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

bool FromThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

} // namespace

struct CSingleInstance::State {
    std::string name;
    std::string folder;
    FdPtr lock;
    FdPtr listener;
    FdPtr wakeRead;
    FdPtr wakeWrite;
    Handler handler;
    std::thread thread;

    std::string SocketPath() const { return folder + "/" + name + ".socket"; }
    std::string LockPath() const { return folder + "/" + name + ".lock"; }

    bool Listen();
    void Serve();
    void Take(int client);
};

bool CSingleInstance::State::Listen() {
    sockaddr_un address{};
    const std::string path = SocketPath();
    if (!FillAddress(path, address)) {
        return false;
    }
    // The lock is ours, so a socket still there is a dead instance's.
    ::unlink(path.c_str());
    FdPtr socket = MakeFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int pipe[2];
    if (!socket ||
        ::bind(*socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(*socket, 8) != 0 || ::pipe2(pipe, O_CLOEXEC) != 0) {
        return false;
    }
    wakeRead = MakeFd(pipe[0]);
    wakeWrite = MakeFd(pipe[1]);
    listener = std::move(socket);
    thread = std::thread([this] { Serve(); });
    return true;
}

// The listening thread.
void CSingleInstance::State::Serve() {
    for (;;) {
        pollfd waiting[2] = {{Get(listener), POLLIN, 0}, {Get(wakeRead), POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (waiting[1].revents != 0) {
            return;
        }
        if ((waiting[0].revents & POLLIN) != 0) {
            FdPtr client = MakeFd(::accept4(Get(listener), nullptr, nullptr, SOCK_CLOEXEC));
            if (client) {
                Take(*client);
            }
        }
    }
}

void CSingleInstance::State::Take(int client) {
    std::string message;
    std::string path;
    if (!FromThisUser(client) || !ReadMessage(client, message) || !TakePath(message, path)) {
        return;
    }
    if (handler) {
        try {
            handler(path);
        } catch (...) {
            // Dropped: a failing handler must not end the listening.
        }
    }
}

CSingleInstance::CSingleInstance(std::string name, std::string folder)
    : m_state(std::make_unique<State>()) {
    m_state->name = std::move(name);
    m_state->folder = folder.empty() ? DefaultFolder() : std::move(folder);
}

CSingleInstance::~CSingleInstance() {
    Stop();
}

std::string CSingleInstance::DefaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/kestrix";
    }
    return "/tmp/kestrix-" + std::to_string(::geteuid());
}

std::string CSingleInstance::GetSocketPath() const {
    return m_state->SocketPath();
}

CSingleInstance::Role CSingleInstance::Start(const std::string& documentPath, Handler handler) {
    State& state = *m_state;
    if (state.lock) {
        return Role::First;
    }
    if (!PrepareFolder(state.folder)) {
        return Role::Alone;
    }
    FdPtr lock =
        MakeFd(::open(state.LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        return Role::Alone;
    }
    if (::flock(*lock, LOCK_EX | LOCK_NB) == 0) {
        state.lock = std::move(lock);
        state.handler = std::move(handler);
        if (!state.Listen()) {
            state.lock.reset(); // deaf: let a later instance be the running one
            return Role::Alone;
        }
        return Role::First;
    }
    if (errno != EWOULDBLOCK) {
        return Role::Alone;
    }

    // Another instance holds the lock; it may still be on its way to listening.
    std::string message;
    if (!documentPath.empty()) {
        std::error_code error;
        message = std::filesystem::absolute(documentPath, error).string();
    }
    message.push_back('\0');
    sockaddr_un address{};
    if (!FillAddress(state.SocketPath(), address)) {
        return Role::Second;
    }
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        FdPtr socket = MakeFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket &&
            ::connect(*socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            SendAll(*socket, message);
            return Role::Second;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPauseMs));
    }
    return Role::Second;
}

void CSingleInstance::Stop() {
    State& state = *m_state;
    if (state.thread.joinable()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(Get(state.wakeWrite), &wake, 1);
        state.thread.join();
    }
    if (state.listener) {
        ::unlink(state.SocketPath().c_str());
    }
    state.listener.reset();
    state.wakeRead.reset();
    state.wakeWrite.reset();
    state.lock.reset(); // the next instance may take over from here
    state.handler = nullptr;
}

} // namespace kestrix
