#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace kestrix {

// Keeps one instance of the program running per user. The running instance holds a
// lock file and listens on a Unix socket, both in a per-user folder of mode 0700; a
// second instance finds the lock taken, hands its document path (or nothing, which
// only asks the running one to come to the front) over the socket, and ends.
//
// What arrives is taken only from a peer of the same user, at most kMaxMessage bytes
// ending in one zero byte, naming an absolute path of a regular file (or empty);
// anything else is dropped unread or ignored. A socket left by an instance that died
// is taken over, since the lock went with its process.
class CSingleInstance {
public:
    // A path and its terminating zero.
    static constexpr std::size_t kMaxMessage = 4096;

    // Called on the instance's listening thread for every message taken: the document
    // path to open, or empty to bring the window to the front. It must not wait for the
    // thread that calls Stop (the program posts to its UI thread and returns).
    using Handler = std::function<void(const std::string& documentPath)>;

    enum class Role {
        First,  // this is the running instance; it now listens
        Second, // another instance runs; the path went to it, and this one ends
        Alone,  // the per-user folder is not safe to use: run as the only instance, deaf
    };

    // `folder` empty: DefaultFolder(). The socket and the lock are named after `name`.
    explicit CSingleInstance(std::string name = "Kestrix", std::string folder = {});
    // Stop.
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // $XDG_RUNTIME_DIR/kestrix, or /tmp/kestrix-<uid> without a runtime folder.
    static std::string DefaultFolder();

    // Becomes the running instance, or hands `documentPath` (made absolute) to the
    // running one. `handler` is kept only for the first role.
    Role Start(const std::string& documentPath, Handler handler);
    // Stops listening and gives the lock up (the thread that called Start).
    void Stop();

    std::string GetSocketPath() const;

    // How long a second instance tries to reach one that is still starting.
    static constexpr int kConnectAttempts = 50;
    static constexpr int kConnectPauseMs = 100;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kestrix
