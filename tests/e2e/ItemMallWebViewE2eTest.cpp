// The item mall in the game's own window: the client on an X display of the
// test's own asks for it with the main bar's MALL and answers OK, and its web helper posts the
// login to the test server's HTTPS stand-in and shows the page at (0, 14) of
// the game window (a picture of the screen, kept as
// build/tests/mall-in-game.png); closing window 63 hides it; a second OK
// shows the same window again and posts anew; the helper and its processes
// end with the client.
#include "ProcessGroup.h"
#include "SampleRoad.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/XDisplay.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kMallViewDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69"; // MD5 of "secret"
constexpr uint32_t kMallPageColour = 0xFFF3E3B5u;                           // the stand-in's mall page

// The first visit by the main bar's MALL, as a player asks; the second by
// the question alone.
constexpr const char* kTwiceToTheMall = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
click 5 56
wait window 12
frames 2
click 12 1
wait window 63
frames 5
mark mall
wait chat shot-taken
click 63 1
wait window 63 0
frames 5
mark closed
ask 251
wait window 12
frames 2
click 12 1
wait window 63
frames 5
mark again
wait chat posted-again
close
)";

long CountOf(const std::string& text, const std::string& what) {
    long n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ItemMallWebViewE2eTest, TheMallPageShowsInTheGameWindowPostedTwiceAndHiddenWithWindow63) {
    fixtures::XDisplay display;
    ASSERT_TRUE(display.Start());
    e2e::SampleRoad road{"verholt-e2e-mall-view"};
    const fs::path cert = road.dir.path / "cert.pem";
    // The server reads the shouts below from its input with a stepped clock.
    ASSERT_TRUE(
        road.StartServer({"--web-port", "0", "--web-cert", cert.string(), "--stepped-clock"}, {}, true));
    std::smatch m;
    const std::string banner = ReadText(road.serverOut);
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("web 127\\.0\\.0\\.1:([0-9]+) https"))) << banner;
    const std::string url = "https://127.0.0.1:" + m[1].str() + "/mall/login";
    std::string ini = ReadText(road.game / "Verholt.ini");
    ini = std::regex_replace(ini, std::regex("ItemMallAddress=[^\r\n]*"), "ItemMallAddress=" + url);
    std::ofstream(road.game / "Verholt.ini", std::ios::binary) << ini;

    ASSERT_TRUE(road.StartClient(
        std::string(e2e::kToCharacterSelect) + kTwiceToTheMall, "none",
        {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display.Name(), "VERHOLT_WEB_TEST_CERT=" + cert.string()}));
    e2e::Child& client = road.client;
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark mall", client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(WaitForText(log, "web: loaded 0 200 " + url, client, e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_TRUE(WaitForText(road.serverOut, "mall login hero ok", road.server, e2e::kStartTimeoutMs))
        << ReadText(road.serverOut);

    // The screen once the page is drawn where the helper last placed it (the
    // game window's origin moved by (0, 14)): its colour fills the
    // rectangle's far corner, while the game's strip above it stays the game's.
    const std::regex placed("web: placed 0 (-?[0-9]+) (-?[0-9]+)");
    int gx = 0, gy = 0;
    std::vector<uint32_t> shot;
    const bool bDrawn = display.WaitForScreen(
        [&] {
            const std::string text = ReadText(log);
            for (auto it = std::sregex_iterator(text.begin(), text.end(), placed);
                 it != std::sregex_iterator(); ++it) {
                gx = std::stoi((*it)[1].str());
                gy = std::stoi((*it)[2].str()) - 14;
            }
            shot = display.Capture(gx, gy, 800, 600);
            return shot.size() == 800u * 600u && shot[(14 + 580) * 800 + 795] == kMallPageColour;
        },
        e2e::kStartTimeoutMs);
    ASSERT_EQ(shot.size(), 800u * 600u);
    std::ofstream(fs::path(VERHOLT_BINARY_DIR) / "tests" / "mall-in-game.png", std::ios::binary)
        << imagefiles::Png(shot, 800, 600, PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_TRUE(bDrawn) << "at " << gx << ", " << gy << ": " << std::hex << shot[(14 + 580) * 800 + 795]
                        << "\n"
                        << ReadText(log);
    EXPECT_NE(shot[5 * 800 + 400], kMallPageColour);
    EXPECT_NE(shot[4 * 800 + 795], kMallPageColour);

    // Window 63 closes: the page is hidden.
    ASSERT_TRUE(road.server.Write("shout 1 shot-taken\n"));
    ASSERT_TRUE(WaitForText(log, "script: mark closed", client, e2e::kStartTimeoutMs))
        << ReadText(log) << ReadText(road.serverOut);
    ASSERT_TRUE(WaitForText(log, "web: hidden 0", client, e2e::kStartTimeoutMs)) << ReadText(log);

    // A second OK: the same window, shown again, posts anew.
    ASSERT_TRUE(WaitForText(log, "script: mark again", client, e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(e2e::WaitInFolder(
        road.dir.path,
        [&] {
            return CountOf(ReadText(road.serverOut), "mall login hero ok") == 2 &&
                   CountOf(ReadText(log), "web: loaded 0 200 " + url) == 2;
        },
        e2e::kStartTimeoutMs))
        << ReadText(road.serverOut) << ReadText(log);
    std::string text = ReadText(log);
    EXPECT_EQ(CountOf(text, "web: ready "), 1) << text;
    EXPECT_EQ(CountOf(text, "web: shown 0"), 2) << text;
    EXPECT_EQ(CountOf(text, "web: closed 0"), 0) << text;
    ASSERT_TRUE(road.server.Write("shout 1 posted-again\n"));

    // At exit the helper goes, with every process of its group.
    ASSERT_TRUE(client.WaitForExit(e2e::kStopTimeoutMs)) << ReadText(log);
    text = ReadText(log);
    std::smatch ready;
    ASSERT_TRUE(std::regex_search(text, ready, std::regex("web: ready ([0-9]+)"))) << text;
    EXPECT_NE(text.find("web: the helper has ended"), std::string::npos) << text;
    EXPECT_TRUE(e2e::GroupEnds(std::stoi(ready[1].str()), 10000));
    EXPECT_EQ(ReadText(road.game / "error.log").find("No web view"), std::string::npos);

    // The digest reached no log or file of the client's.
    EXPECT_EQ(text.find(kMallViewDigest), std::string::npos);
    EXPECT_EQ(ReadText(road.dir.path / "client.out").find(kMallViewDigest), std::string::npos);
    EXPECT_EQ(ReadText(road.serverOut).find(kMallViewDigest), std::string::npos);
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(road.game, ec))
        if (entry.is_regular_file() && entry.path().extension() != ".cvf") {
            EXPECT_EQ(ReadText(entry.path()).find(kMallViewDigest), std::string::npos) << entry.path();
        }
}

// The game server goes away while the mall's page is shown: the page is
// hidden and the game window, with the lost connection's box, is seen
// (a picture kept as build/tests/mall-connection-lost.png).
TEST(ItemMallWebViewE2eTest, ALostConnectionHidesTheMallPageSoItsBoxIsSeen) {
    fixtures::XDisplay display;
    ASSERT_TRUE(display.Start());
    e2e::SampleRoad road{"verholt-e2e-mall-lost"};
    const fs::path cert = road.dir.path / "cert.pem";
    ASSERT_TRUE(road.StartServer({"--web-port", "0", "--web-cert", cert.string()}));
    std::smatch m;
    const std::string banner = ReadText(road.serverOut);
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("web 127\\.0\\.0\\.1:([0-9]+) https"))) << banner;
    const std::string url = "https://127.0.0.1:" + m[1].str() + "/mall/login";
    std::string ini = ReadText(road.game / "Verholt.ini");
    ini = std::regex_replace(ini, std::regex("ItemMallAddress=[^\r\n]*"), "ItemMallAddress=" + url);
    std::ofstream(road.game / "Verholt.ini", std::ios::binary) << ini;

    ASSERT_TRUE(road.StartClient(
        std::string(e2e::kToCharacterSelect) + R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
click 5 56
wait window 12
frames 2
click 12 1
wait window 63
mark mall
wait window 12
mark lost
wait window 12 0
)",
        "none",
        {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display.Name(), "VERHOLT_WEB_TEST_CERT=" + cert.string()}));
    e2e::Child& client = road.client;
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark mall", client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(WaitForText(log, "web: loaded 0 200 " + url, client, e2e::kStartTimeoutMs)) << ReadText(log);
    const std::regex placed("web: placed 0 (-?[0-9]+) (-?[0-9]+)");
    int gx = 0, gy = 0;
    const auto gameWindow = [&] {
        const std::string text = ReadText(log);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), placed); it != std::sregex_iterator();
             ++it) {
            gx = std::stoi((*it)[1].str());
            gy = std::stoi((*it)[2].str()) - 14;
        }
        return display.Capture(gx, gy, 800, 600);
    };
    const auto pagePixels = [&](const std::vector<uint32_t>& shot) {
        return std::count(shot.begin(), shot.end(), kMallPageColour);
    };
    std::vector<uint32_t> shot;
    ASSERT_TRUE(
        display.WaitForScreen([&] { return pagePixels(shot = gameWindow()) > 100000; }, e2e::kStartTimeoutMs))
        << ReadText(log);

    ASSERT_TRUE(road.server.Stop(SIGKILL, e2e::kStopTimeoutMs));
    ASSERT_TRUE(WaitForText(log, "script: mark lost", client, e2e::kStartTimeoutMs)) << ReadText(log);
    ASSERT_TRUE(WaitForText(log, "web: hidden 0", client, e2e::kStartTimeoutMs)) << ReadText(log);
    // The page is gone from the screen: what shows there is the game's.
    const bool bUncovered =
        display.WaitForScreen([&] { return pagePixels(shot = gameWindow()) == 0; }, e2e::kStartTimeoutMs);
    std::ofstream(fs::path(VERHOLT_BINARY_DIR) / "tests" / "mall-connection-lost.png", std::ios::binary)
        << imagefiles::Png(shot, 800, 600, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_TRUE(bUncovered) << pagePixels(shot) << " pixels of the page left\n" << ReadText(log);
    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
