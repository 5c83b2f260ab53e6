// The window socket of a client that was killed stays behind; the next
// client takes the title over, while a client that still runs keeps it.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 60000; // generous: a loaded machine starts slowly

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A program with its standard error in a file; killed when forgotten.
struct Program {
    pid_t pid = -1;
    int status = 0;
    bool bExited = false;
    fs::path err;

    bool Start(std::vector<std::string> args, const std::vector<std::string>& extraEnv, fs::path errPath) {
        err = std::move(errPath);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string kv = *e;
            if (kv.rfind("VERHOLT_", 0) != 0 && kv.rfind("SDL_VIDEODRIVER=", 0) != 0 &&
                kv.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                env.push_back(kv);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp, argv;
        for (std::string& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }
    bool Exited() {
        if (!bExited && pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
            bExited = true;
        return bExited;
    }
    // Waits for the end, up to timeoutMs; kills the program after that.
    bool WaitForExit(int timeoutMs) {
        for (int i = 0; i < timeoutMs / 10 && !Exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Exited())
            return true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        bExited = true;
        return false;
    }
    bool Stop(int sig, int timeoutMs) {
        if (pid > 0 && !Exited())
            ::kill(pid, sig);
        return WaitForExit(timeoutMs);
    }
    std::string Errors() const { return ReadWholeFile(err); }
    ~Program() {
        if (pid > 0)
            Stop(SIGKILL, 1000);
    }
};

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
bool WaitUntilListening(Program& program, const fs::path& socket) {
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
        Program sample;
        ASSERT_TRUE(sample.Start({std::string(VERHOLT_BINARY_DIR) + "/sampledata", (dir / "game").string()},
                                 {}, dir / "sample.err"));
        ASSERT_TRUE(sample.WaitForExit(kWaitMs));
        ASSERT_TRUE(WIFEXITED(sample.status) && WEXITSTATUS(sample.status) == 0) << sample.Errors();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A client at the login screen (no automatic login: no connection).
    bool StartClient(Program& client, const std::string& name) {
        return client.Start({std::string(VERHOLT_BINARY_DIR) + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108"},
                            {"SDL_VIDEODRIVER=offscreen", "VERHOLT_GFX=null", "VERHOLT_SOUND=none",
                             "VERHOLT_GAME_DIR=" + (dir / "game").string(),
                             "XDG_RUNTIME_DIR=" + runtime.string()},
                            dir / (name + ".err"));
    }

    fs::path dir, runtime;
};

TEST_F(WindowSocketTest, TheNextClientTakesTheTitleOfAKilledOne) {
    const fs::path socket = runtime / "verholt" / "Verholt - Ember.window";
    const std::string held = "another program holds the title";
    {
        Program killed;
        ASSERT_TRUE(StartClient(killed, "killed"));
        ASSERT_TRUE(WaitUntilListening(killed, socket)) << killed.Errors();
        ::kill(killed.pid, SIGKILL);
        killed.WaitForExit(kWaitMs);
    }
    ASSERT_TRUE(fs::exists(fs::symlink_status(socket))) << "the killed client left its socket";
    EXPECT_EQ(Listener(socket), -1);

    Program second;
    ASSERT_TRUE(StartClient(second, "second"));
    ASSERT_TRUE(WaitUntilListening(second, socket)) << second.Errors();
    EXPECT_EQ(second.Errors().find(held), std::string::npos) << second.Errors();

    // While it runs, a third client does not take the title from it.
    Program third;
    ASSERT_TRUE(StartClient(third, "third"));
    bool bRefused = false;
    for (int i = 0; i < kWaitMs / 10 && !bRefused && !third.Exited(); ++i) {
        bRefused = third.Errors().find(held) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(bRefused) << third.Errors();
    EXPECT_EQ(Listener(socket), second.pid);
    EXPECT_TRUE(third.Stop(SIGTERM, kWaitMs));

    ASSERT_TRUE(second.Stop(SIGTERM, kWaitMs));
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0) << second.status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket))) << "a clean end removes the socket";
}

} // namespace
