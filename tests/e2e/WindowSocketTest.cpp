// The window socket of a client that was killed stays behind; the next
// client takes the title over, while a client that still runs keeps it.
#include "ChildProcess.h"
#include "fixtures/SampleFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using e2e::Child;

constexpr int kWaitMs = 60000; // generous: a loaded machine starts slowly

// The process that listens on the socket file; -1 when nobody does.
pid_t Listener(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", socket.c_str());
    pid_t pid = -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        ucred cred{};
        socklen_t len = sizeof(cred);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
            pid = cred.pid;
    }
    ::close(fd);
    return pid;
}

// Waits until the program listens on the socket (false when it ended first
// or the time ran out).
bool WaitUntilListening(Child& program, const fs::path& socket) {
    for (int i = 0; i < kWaitMs / 10; ++i) {
        if (Listener(socket) == program.pid)
            return true;
        if (program.Exited())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class WindowSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/verholt-e2e-socket-XXXXXX";
        dir = ::mkdtemp(tmpl);
        runtime = dir / "run"; // a socket folder of this test alone
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_TRUE(fixtures::WriteSampleFolder(dir / "game"));
    }
    void TearDown() override { fs::remove_all(dir); }

    // A client at the login screen (no automatic login: no connection).
    bool StartClient(Child& client, const std::string& name) {
        return client.Start({std::string(VERHOLT_BINARY_DIR) + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108"},
                            {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=null", "VERHOLT_SOUND=none",
                             "VERHOLT_GAME_DIR=" + (dir / "game").string(),
                             "XDG_RUNTIME_DIR=" + runtime.string()},
                            "/dev/null", dir / (name + ".err"));
    }
    // What a program started under that name wrote to its standard error.
    std::string Errors(const std::string& name) const { return e2e::ReadText(dir / (name + ".err")); }

    fs::path dir, runtime;
};

TEST_F(WindowSocketTest, TheNextClientTakesTheTitleOfAKilledOne) {
    const fs::path socket = runtime / "verholt" / "Verholt.window";
    const std::string held = "another program holds the title";
    {
        Child killed;
        ASSERT_TRUE(StartClient(killed, "killed"));
        ASSERT_TRUE(WaitUntilListening(killed, socket)) << Errors("killed");
        ::kill(killed.pid, SIGKILL);
        killed.Stop(SIGKILL, kWaitMs);
    }
    ASSERT_TRUE(fs::exists(fs::symlink_status(socket))) << "the killed client left its socket";
    EXPECT_EQ(Listener(socket), -1);

    Child second;
    ASSERT_TRUE(StartClient(second, "second"));
    ASSERT_TRUE(WaitUntilListening(second, socket)) << Errors("second");
    EXPECT_EQ(Errors("second").find(held), std::string::npos) << Errors("second");

    // While it runs, a third client does not take the title from it.
    Child third;
    ASSERT_TRUE(StartClient(third, "third"));
    EXPECT_TRUE(e2e::WaitForText(dir / "third.err", held, third, kWaitMs)) << Errors("third");
    EXPECT_EQ(Listener(socket), second.pid);
    EXPECT_TRUE(third.Stop(SIGTERM, kWaitMs));

    ASSERT_TRUE(second.Stop(SIGTERM, kWaitMs));
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0) << second.status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket))) << "a clean end removes the socket";
}

} // namespace
