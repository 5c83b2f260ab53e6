// The whole start: the sample game folder, the local test server on a free
// port and the client headless with the launcher's automatic login. The
// client loads, reaches the login screen, sends the account check, receives
// the server list and ends cleanly when asked.
#include "ChildProcess.h"
#include "fixtures/SampleFolder.h"
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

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
    ASSERT_TRUE(fixtures::WriteSampleFolder(game));

    // The test server on a free port; the sample settings are pointed at it.
    Child server;
    ASSERT_TRUE(server.Start({bin + "/testserver", "--port", "0", "--web-port", "0", "--accounts",
                              std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--config",
                              (game / "Verholt.ini").string(), "--record", (dir / "received.txt").string()},
                             {}, dir / "server.out", dir / "server.err"));
    ASSERT_TRUE(WaitForText(dir / "server.out", "zone 127.0.0.1:", server, e2e::kStartTimeoutMs))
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
    ASSERT_TRUE(WaitForText(log, "RecvMsg : LSM_GROUPSERV_INFO", client, e2e::kStartTimeoutMs))
        << ReadText(log);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("start to server list: %lld ms\n", static_cast<long long>(elapsed.count()));
    // Every local user reads the arguments: the password no longer stands there.
    const std::string cmdline = ReadText("/proc/" + std::to_string(client.pid) + "/cmdline");
    EXPECT_NE(cmdline.find("ID=hero"), std::string::npos) << cmdline;
    EXPECT_NE(cmdline.find("PASS="), std::string::npos) << cmdline;
    EXPECT_EQ(cmdline.find("secret"), std::string::npos) << cmdline;

    // The start-up loading ran to its end; the log holds its last step.
    EXPECT_EQ(ReadText(game / "loading_log.txt"), "Grass Loading\n");
    // What the server received and answered.
    ASSERT_TRUE(WaitForText(dir / "received.txt", "send LSM_GROUPSERV_INFO", server, e2e::kStopTimeoutMs));
    const std::string received = ReadText(dir / "received.txt");
    EXPECT_NE(received.find("recv LCP_Account_Check"), std::string::npos) << received;
    EXPECT_NE(received.find("account hero accepted (version 108)"), std::string::npos) << received;

    ASSERT_TRUE(client.Stop(SIGTERM, e2e::kStopTimeoutMs)) << "the client did not end\n" << ReadText(log);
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
          std::string("CreateLoadingTex ("), plat::Cp949FromUtf8("파티클 생성 ("),
          plat::Cp949FromUtf8("이펙트 로드 ("), plat::Cp949FromUtf8("이펙트 오브젝트 파일읽기 (")})
        EXPECT_NE(text.find("\n " + step), std::string::npos) << plat::Utf8FromCp949(step);
    EXPECT_EQ(text.find("TODO : CEffectManager::LoadAll"), std::string::npos);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
