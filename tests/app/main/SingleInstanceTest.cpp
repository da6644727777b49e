#include "app/main/CSingleInstance.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Role = CSingleInstance::Role;

// What the running instance was handed.
class Received {
public:
    CSingleInstance::Handler Handler() {
        return [this](const std::string& path) {
            std::lock_guard lock(m_mutex);
            m_paths.push_back(path);
            m_changed.notify_all();
        };
    }
    // The paths once `count` have arrived, or what came within the time.
    std::vector<std::string> Wait(std::size_t count, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_paths.size() >= count; });
        return m_paths;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_paths;
};

// A second process, forked while this one has no other threads; it runs `body` once
// told to go and leaves with the exit code `body` answers.
class ChildProcess {
public:
    explicit ChildProcess(std::function<int()> body) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[1]);
            char go = 0;
            const bool told = ::read(fds[0], &go, 1) == 1;
            ::_exit(told ? body() : 99);
        }
        ::close(fds[0]);
        m_go = fds[1];
    }
    ~ChildProcess() {
        if (m_go >= 0) {
            ::close(m_go);
        }
        if (m_pid > 0) {
            Wait();
        }
    }
    void Go() {
        const char go = 1;
        EXPECT_EQ(::write(m_go, &go, 1), 1);
    }
    // The child's exit code; -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        const pid_t pid = m_pid;
        m_pid = -1;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
};

// Sends raw bytes to the socket as any peer could. True once connected and sent; with
// `connected`, whether the connection was made (the sending may then still fail when
// the listener hangs up first).
bool SendRaw(const std::string& socketPath, const std::string& bytes, bool* connected = nullptr) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    bool sent =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (connected != nullptr) {
        *connected = sent;
    }
    std::size_t at = 0;
    while (sent && at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        sent = n > 0;
        at += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return sent;
}

class SingleInstance : public ::testing::Test {
protected:
    SingleInstance() {
        m_document = m_tmp.write("docs/results.kxd", "<kxSearchResults/>").string();
    }
    std::string Folder() const { return (m_tmp.path() / "run").string(); }

    test::TempDir m_tmp;
    std::string m_document;
    Received m_received;
};

TEST_F(SingleInstance, SecondInstanceHandsItsDocumentToTheFirst) {
    const std::string docs = (m_tmp.path() / "docs").string();
    ChildProcess second([&] {
        // A path relative to the second instance's own folder.
        if (::chdir(docs.c_str()) != 0) {
            return 2;
        }
        CSingleInstance instance("Kestrix", Folder());
        return instance.Start("results.kxd", nullptr) == Role::Second ? 0 : 1;
    });
    CSingleInstance first("Kestrix", Folder());
    ASSERT_EQ(first.Start("", m_received.Handler()), Role::First);
    struct stat facts {};
    ASSERT_EQ(::stat(Folder().c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u);

    second.Go();
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(m_received.Wait(1), std::vector<std::string>{m_document});
}

TEST_F(SingleInstance, SecondInstanceWithoutDocumentOnlyActivates) {
    ChildProcess second([&] {
        CSingleInstance instance("Kestrix", Folder());
        return instance.Start("", nullptr) == Role::Second ? 0 : 1;
    });
    CSingleInstance first("Kestrix", Folder());
    ASSERT_EQ(first.Start("", m_received.Handler()), Role::First);
    second.Go();
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(m_received.Wait(1), std::vector<std::string>{""});
}

TEST_F(SingleInstance, IgnoresEverythingButTheAbsolutePathOfARegularFile) {
    CSingleInstance first("Kestrix", Folder());
    ASSERT_EQ(first.Start("", m_received.Handler()), Role::First);
    const std::string folder = (m_tmp.path() / "docs").string();
    ASSERT_EQ(::mkfifo((m_tmp.path() / "docs/pipe.kxd").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", m_tmp.path() / "docs/device.kxd");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"a folder", folder + std::string(1, '\0')},
        {"a missing file", folder + "/missing.kxd" + std::string(1, '\0')},
        {"a named pipe", folder + "/pipe.kxd" + std::string(1, '\0')},
        {"a link to a device", folder + "/device.kxd" + std::string(1, '\0')},
        {"a relative path", std::string("docs/results.kxd") + '\0'},
        {"no terminating zero", m_document},
        {"a zero inside", m_document + std::string(1, '\0') + "x" + std::string(1, '\0')},
        {"nothing at all", ""},
        {"too long", m_document + std::string(CSingleInstance::kMaxMessage, '/') + '\0'},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SendRaw(first.GetSocketPath(), c.bytes) || c.bytes.size() > 4096) << c.what;
    }
    // The listener lives on: a good message after all of them is the only one taken.
    ASSERT_TRUE(SendRaw(first.GetSocketPath(), m_document + '\0'));
    EXPECT_EQ(m_received.Wait(1), std::vector<std::string>{m_document});
    EXPECT_EQ(m_received.Wait(2, 300ms).size(), 1u);
}

TEST_F(SingleInstance, IgnoresAPeerOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const std::string socketPath = CSingleInstance("Kestrix", Folder()).GetSocketPath();
    const std::string message = m_document + '\0';
    const std::string folder = Folder();
    ChildProcess stranger([&] {
        // Entered before giving up root: the folders above need not be open to others.
        if (::chdir(folder.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            return 2;
        }
        // The listener may hang up before the message is out: only the connection counts.
        bool connected = false;
        SendRaw(fs::path(socketPath).filename().string(), message, &connected);
        return connected ? 0 : 1;
    });
    CSingleInstance first("Kestrix", Folder());
    ASSERT_EQ(first.Start("", m_received.Handler()), Role::First);
    // Opened up on purpose, so that only the peer check stands in the way.
    ::chmod(Folder().c_str(), 0755);
    ::chmod(socketPath.c_str(), 0777);
    stranger.Go();
    EXPECT_EQ(stranger.Wait(), 0);
    EXPECT_TRUE(m_received.Wait(1, 500ms).empty());
    ::chmod(Folder().c_str(), 0700);
}

TEST_F(SingleInstance, TakesOverTheSocketOfADeadInstance) {
    ChildProcess dying([&] {
        CSingleInstance instance("Kestrix", Folder());
        // Ends without stopping, as a crash would: the socket file stays behind.
        ::_exit(instance.Start("", nullptr) == Role::First ? 0 : 1);
        return 1;
    });
    dying.Go();
    ASSERT_EQ(dying.Wait(), 0);
    const std::string socketPath = CSingleInstance("Kestrix", Folder()).GetSocketPath();
    ASSERT_TRUE(fs::exists(fs::symlink_status(socketPath)));

    CSingleInstance first("Kestrix", Folder());
    ASSERT_EQ(first.Start("", m_received.Handler()), Role::First);
    ASSERT_TRUE(SendRaw(socketPath, m_document + '\0'));
    EXPECT_EQ(m_received.Wait(1), std::vector<std::string>{m_document});

    // Stopped cleanly, the next one is first again.
    first.Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath)));
    CSingleInstance next("Kestrix", Folder());
    EXPECT_EQ(next.Start("", nullptr), Role::First);
}

TEST_F(SingleInstance, UnsafeFolderRunsAloneWithoutListening) {
    struct Case {
        const char* what;
        std::function<std::string()> make;
    };
    const std::vector<Case> cases = {
        {"open to others",
         [&] {
             const std::string folder = (m_tmp.path() / "open").string();
             ::mkdir(folder.c_str(), 0700);
             ::chmod(folder.c_str(), 0777);
             return folder;
         }},
        {"a link to a folder",
         [&] {
             const fs::path target = m_tmp.mkdir("target");
             ::chmod(target.c_str(), 0700);
             fs::create_symlink(target, m_tmp.path() / "link");
             return (m_tmp.path() / "link").string();
         }},
        {"a file",
         [&] {
             return m_tmp.write("file", "x").string();
         }},
    };
    for (const Case& c : cases) {
        CSingleInstance instance("Kestrix", c.make());
        EXPECT_EQ(instance.Start("", m_received.Handler()), Role::Alone) << c.what;
    }
}

} // namespace
} // namespace kestrix
