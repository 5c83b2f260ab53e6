// The whole start: the sample game folder, the local test server on a free
// port and the client headless with the launcher's automatic login. The
// client loads, reaches the login screen, sends the account check, receives
// the server list and ends cleanly when asked.
#include "platform/TextEncoding.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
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

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A child program with its standard output and error in files.
struct Child {
    pid_t pid = -1;
    int status = 0;
    bool bExited = false;

    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
               const fs::path& out, const fs::path& err) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string kv = *e;
            if (kv.rfind("VERHOLT_", 0) != 0 && kv.rfind("SDL_VIDEODRIVER=", 0) != 0)
                env.push_back(kv);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp, argv;
        for (std::string& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStore = args;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int rc = posix_spawn(&pid, argStore[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }
    bool Exited() {
        if (!bExited && pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
            bExited = true;
        return bExited;
    }
    // Sends sig and waits up to timeoutMs for the end; kills it after that.
    bool Stop(int sig, int timeoutMs) {
        if (pid <= 0 || Exited())
            return bExited;
        ::kill(pid, sig);
        for (int i = 0; i < timeoutMs / 10; ++i) {
            if (Exited())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        bExited = true;
        return false;
    }
    ~Child() { Stop(SIGKILL, 1000); }
};

// Waits until the file holds the text (or the child ended, or the time ran out).
bool WaitForText(const fs::path& path, const std::string& text, Child& child, int timeoutMs) {
    for (int i = 0; i < timeoutMs / 10; ++i) {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        if (child.Exited())
            return ReadText(path).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class StartupLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/verholt-e2e-login-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(StartupLoginTest, TheClientLoadsLogsInAndEndsCleanly) {
    const std::string bin = VERHOLT_BINARY_DIR;
    const fs::path game = dir / "game";
    Child sample;
    ASSERT_TRUE(
        sample.Start({bin + "/sampledata", game.string()}, {}, dir / "sample.out", dir / "sample.err"));
    for (int i = 0; i < 3000 && !sample.Exited(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(sample.Exited() && WIFEXITED(sample.status) && WEXITSTATUS(sample.status) == 0)
        << ReadText(dir / "sample.err");

    // The test server on a free port; the sample settings are pointed at it.
    Child server;
    ASSERT_TRUE(server.Start({bin + "/testserver", "--port", "0", "--accounts",
                              std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--config",
                              (game / "Verholt.ini").string(), "--record", (dir / "received.txt").string()},
                             {}, dir / "server.out", dir / "server.err"));
    ASSERT_TRUE(WaitForText(dir / "server.out", "zone 127.0.0.1:", server, 10000))
        << ReadText(dir / "server.err");
    std::smatch m;
    const std::string banner = ReadText(dir / "server.out");
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    std::string ini = ReadText(game / "Verholt.ini");
    ini = std::regex_replace(ini, std::regex("LoginPort=[0-9]+"), "LoginPort=" + m[1].str());
    std::ofstream(game / "Verholt.ini", std::ios::binary) << ini;

    const auto start = std::chrono::steady_clock::now();
    Child client;
    ASSERT_TRUE(client.Start(
        {bin + "/verholt", "ABCDEFGHJKLMNPQRSTUVWa/108/1", "ID=hero", "PASS=secret"},
        {"VERHOLT_GFX=null", "VERHOLT_SOUND=none", "VERHOLT_CONSOLE=1", "VERHOLT_GAME_DIR=" + game.string()},
        dir / "client.out", dir / "client.err"));
    const fs::path log = dir / "client.err";
    ASSERT_TRUE(WaitForText(log, "RecvMsg : LSM_GROUPSERV_INFO", client, 20000)) << ReadText(log);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("start to server list: %lld ms\n", static_cast<long long>(elapsed.count()));

    // The start-up loading ran to its end; the log holds its last step.
    EXPECT_EQ(ReadText(game / "loading_log.txt"), "Grass Loading\n");
    // What the server received and answered.
    ASSERT_TRUE(WaitForText(dir / "received.txt", "send LSM_GROUPSERV_INFO", server, 5000));
    const std::string received = ReadText(dir / "received.txt");
    EXPECT_NE(received.find("recv LCP_Account_Check"), std::string::npos) << received;
    EXPECT_NE(received.find("account hero accepted (version 108)"), std::string::npos) << received;

    ASSERT_TRUE(client.Stop(SIGTERM, 10000)) << "the client did not end\n" << ReadText(log);
    ASSERT_TRUE(WIFEXITED(client.status)) << client.status << "\n" << ReadText(log);
    EXPECT_EQ(WEXITSTATUS(client.status), 0) << ReadText(log);
    const std::string text = ReadText(log);
    EXPECT_NE(text.find(" Run : "), std::string::npos) << "the loop ended normally\n" << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << "the password reached the log";
    // None of the start-up files the sample folder carries is reported missing
    // or bad.
    const std::string errors = ReadText(game / "error.log");
    for (const char* name :
         {"cursor",      "orl_logo",   "LanguageConvert", "ftr.dat",    "teleport", "url.dat",
          "sound\\ATTR", "ITEM_ATTR",  "ATTR.dat",        "NPC_SPEECH", "ANI_",     "TexAttr",
          "balance",     ".fnx_chr",   ".fnx_itm",        ".msh",       ".ani",     ".fnx_tex",
          "Item_Index",  "maploading", "map.dat",         "item_buff",  "leveltips"})
        EXPECT_EQ(errors.find(name), std::string::npos) << name << "\n" << errors;
    // Only the screen modes of the login road: login -> 5 -> server select.
    EXPECT_EQ(errors, "\n\nMenu Mode Value:5\n\nMenu Mode Value:1");
    // The window creation logged its six timed steps (code page 949 texts).
    for (const std::string& step :
         {std::string("m_pInterfaceMenu[i].Create(dir, i); ("), plat::Cp949FromUtf8("창고창 준비 ("),
          std::string("Open_Item ("), plat::Cp949FromUtf8("서버 인터페이스 준비 ("),
          plat::Cp949FromUtf8("캐릭터 인터페이스 준비 ("), plat::Cp949FromUtf8("캐릭터만들기 인터페이스 ("),
          std::string("CreateLoadingTex (")})
        EXPECT_NE(text.find("\n " + step), std::string::npos) << plat::Utf8FromCp949(step);
    server.Stop(SIGTERM, 5000);
}

} // namespace
