// Starts the client program headless with a launcher-style command line, lets
// it run its loop for a moment and stops it with a signal.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/verholt-e2e-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs verholt until it has its device (when waitForDevice), then runMs
    // longer, then sends sig; returns the exit status.
    int RunClient(const std::vector<std::string>& args, int runMs, int sig, bool waitForDevice = true) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string kv = *e;
            if (kv.rfind("SDL_VIDEODRIVER=", 0) != 0 && kv.rfind("VERHOLT_", 0) != 0)
                env.push_back(kv);
        }
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("VERHOLT_GFX=gl");
        env.push_back("VERHOLT_CONSOLE=1");
        env.push_back("VERHOLT_GAME_DIR=" + dir.string());
        std::vector<char*> envp;
        for (std::string& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);

        std::string program = std::string(VERHOLT_BINARY_DIR) + "/verholt";
        std::vector<std::string> argStore = {program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        logPath = (dir / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return -1;
        int status = 0;
        auto exited = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
        for (int i = 0; waitForDevice && i < 3000 && Log().find("gfx backend:") == std::string::npos; ++i) {
            if (exited())
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int i = 0; i < runMs / 10; ++i) {
            if (exited())
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, sig);
        for (int i = 0; i < 1000; ++i) {
            if (exited())
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -2;
    }

    std::string Log() {
        std::ifstream in(logPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path dir;
    std::string logPath;
};

TEST_F(HeadlessRunTest, RunsItsLoopAndShutsDownCleanlyOnASignal) {
    struct Case {
        const char* ini;
        int sig;
    } cases[] = {
        {"[Ruvo]\r\nscreen=0\r\nwindowmode=1\r\n", SIGTERM}, // windowed 800 x 600
        {nullptr, SIGINT},                                   // fake full screen, 1024 x 768
    };
    for (const Case& c : cases) {
        if (c.ini)
            std::ofstream(dir / "Verholt.ini", std::ios::binary) << c.ini;
        else
            fs::remove(dir / "Verholt.ini");
        int status = RunClient({"ABCDEFGHJKLMNPQRSTUVWa/108/1", "ID=tester", "PASS=very", "secret", "words"},
                               1000, c.sig);
        std::string log = Log();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << log;
        EXPECT_EQ(WEXITSTATUS(status), 0) << log;
        EXPECT_NE(log.find("video driver: offscreen"), std::string::npos) << log;
        EXPECT_NE(log.find("gl renderer: "), std::string::npos) << log;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(log, m, std::regex(" Run : ([0-9]+) updates in ([0-9]+) ms"))) << log;
        EXPECT_GT(std::stoi(m[1]), 20) << log; // it ran its loop (the count depends on the machine's load)
        EXPECT_EQ(log.find("secret"), std::string::npos) << "the password reached the log";
    }
}

TEST_F(HeadlessRunTest, AWrongVersionEndsAtOnce) {
    int status = RunClient({"ABCDEFGHJKLMNPQRSTUVWa", "107"}, 3000, SIGTERM, false);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(Log().find("Version Wrong(Update:107 Client:108"), std::string::npos) << Log();
    std::ifstream ini(dir / "Verholt.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[Ruvo]\r\nversion=108\r\n");
}

} // namespace
