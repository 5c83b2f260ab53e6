// The item mall from the world where no web view can run (the client on
// SDL's offscreen driver, no X11 window): its question answered with OK
// opens window 63 (a screenshot), says once in the chat window that the
// system's browser takes over, and hands that browser a one-time local page
// that posts the login to the test server's stand-in site. The browser is
// the form browser tool in PATH as xdg-open.
#include "SampleRoad.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kSecretDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69"; // MD5 of "secret"

constexpr const char* kToTheMall = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
ask 251
wait window 12
frames 2
click 12 1
wait window 63
wait chat 기본 브라우저로 엽니다
frames 5
shot
mark mall
)";

TEST(ItemMallE2eTest, TheMallQuestionOpensWindow63AndTheBrowserPostsTheLogin) {
    e2e::SampleRoad road{"verholt-e2e-mall"};
    ASSERT_TRUE(road.StartServer({"--web-port", "0"}));
    std::smatch m;
    const std::string banner = ReadText(road.serverOut);
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("web 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    // The sample's mall address names the stand-in's default port.
    std::string ini = ReadText(road.game / "Verholt.ini");
    ASSERT_NE(ini.find("ItemMallAddress=http://127.0.0.1:3180/mall/login"), std::string::npos) << ini;
    ini = std::regex_replace(ini, std::regex("127\\.0\\.0\\.1:3180"), "127.0.0.1:" + m[1].str());
    std::ofstream(road.game / "Verholt.ini", std::ios::binary) << ini;

    // The form browser answers to the name of the system's opener.
    const fs::path bin = road.dir.path / "bin";
    fs::create_directories(bin);
    fs::create_symlink(fs::path(VERHOLT_BINARY_DIR) / "formbrowser", bin / "xdg-open");
    const char* path = std::getenv("PATH");
    ASSERT_TRUE(
        road.StartClient(std::string(e2e::kToCharacterSelect) + kToTheMall, "none",
                         {"PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}));

    ASSERT_TRUE(WaitForText(road.clientLog, "script: mark mall", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog);
    EXPECT_TRUE(WaitForText(road.serverOut, "mall login hero ok", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut) << ReadText(road.dir.path / "client.out");
    // The server logs the login before it answers: the form browser's line follows.
    EXPECT_TRUE(WaitForText(road.dir.path / "client.out", "formbrowser: POST /mall/login: HTTP/1.1 200 OK",
                            road.client, e2e::kStartTimeoutMs))
        << ReadText(road.dir.path / "client.out");
    const std::string client = ReadText(road.dir.path / "client.out");

    // Why there is no web view, once.
    const std::string errors = ReadText(road.game / "error.log");
    const std::string why = "No web view: the game window is not on an X11 display";
    EXPECT_NE(errors.find(why), std::string::npos) << errors;
    EXPECT_EQ(errors.find(why), errors.rfind(why)) << errors;

    // Window 63's picture.
    std::error_code ec;
    int nShots = 0;
    for (const auto& entry : fs::directory_iterator(road.game / "Capture", ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        char magic[2] = {};
        in.read(magic, 2);
        EXPECT_EQ(std::string(magic, 2), "BM") << entry.path();
        ++nShots;
    }
    EXPECT_EQ(nShots, 1);

    // The digest reached no log, output or file of the client's folder.
    EXPECT_EQ(ReadText(road.clientLog).find(kSecretDigest), std::string::npos);
    EXPECT_EQ(client.find(kSecretDigest), std::string::npos);
    EXPECT_EQ(ReadText(road.serverOut).find(kSecretDigest), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(road.game, ec))
        if (entry.is_regular_file() && entry.path().extension() != ".cvf") {
            EXPECT_EQ(ReadText(entry.path()).find(kSecretDigest), std::string::npos) << entry.path();
        }
}

// The item service opened by the server (a zone step) shows window 45 with
// the inventory; Escape ends the service with its kind.
TEST(ItemMallE2eTest, TheItemServiceOpensWithItsListAndEscapeEndsItWithItsKind) {
    e2e::SampleRoad road{"verholt-e2e-item-service"};
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\n"
                           "step 500 service 6 5000 0x10001000:0 0x10009D00:95\n";
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + R"(frames 5
click 2 0
click 2 9
wait mode 2
wait window 45
wait window 6
frames 5
shot
key Escape
frames 5
mark ended
)"));
    ASSERT_TRUE(WaitForText(road.clientLog, "script: mark ended", road.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(road.clientLog);
    EXPECT_TRUE(WaitForText(road.serverOut, "CM_449 kind 5 slot 6", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);
}

} // namespace
