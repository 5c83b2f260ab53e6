// The mailbox against the test server: the mail account's character opens
// window 49 through the shopkeeper's talk and the screenshot shows the ten
// newest of the server's twelve letters, newest first: each sender in blue,
// the unread titles green, the read ones black with their days left, the
// marks of what each letter holds. Reading the newest shows its sender,
// title, text, money and item in window 51.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace mailboxe2etest {

using e2e::ReadShot;
using e2e::ReadText;
using e2e::Shot;
namespace fs = std::filesystem;

std::string LoginAs(const std::string& account) {
    std::string script = e2e::kToCharacterSelect;
    for (const char* word : {"type hero\n", "type secret\n"}) {
        const size_t at = script.find(word);
        if (at != std::string::npos)
            script.replace(at, std::strlen(word), "type " + account + "\n");
    }
    return script;
}

// The sample zone's map and its shopkeeper (whose talk opens the mailbox).
std::string ShopkeeperZone() {
    std::ifstream sample(std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt");
    std::string zoneText;
    for (std::string line; std::getline(sample, line);) {
        if (line.rfind("map ", 0) == 0)
            zoneText += line + "\npatrol 100000\n";
        else if (line.rfind("npc 5070 ", 0) == 0)
            zoneText += line + "\n";
    }
    return zoneText;
}

// After the login: start, walk to the shopkeeper, take the mail line of his
// talk, shoot the mailbox, read the newest letter and shoot it.
constexpr const char* kScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
wait at 20 24
npc 55 5070
wait log NpcTalk : open kind(55) page(20)
frames 5
point 300 416
wait log NpcTalk : page(31)
frames 5
point 300 431
wait window 49
frames 5
shot
click 49 8
wait window 51
frames 5
shot
close
)";

bool Blue(uint32_t p) {
    return (p & 0xFF) > 0x70 && (p >> 8 & 0xFF) < 0x40 && (p >> 16 & 0xFF) < 0x40;
}
bool Green(uint32_t p) {
    return (p >> 8 & 0xFF) > 0x70 && (p & 0xFF) < 0x40 && (p >> 16 & 0xFF) < 0x40;
}
bool Dark(uint32_t p) {
    return (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
}

TEST(MailboxE2eTest, TheMailboxShowsTheServersLetters) {
    e2e::SampleRoad road{"verholt-e2e-mailbox"};
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << ShopkeeperZone();
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(LoginAs("servicemail") + kScript));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(road.client.WaitForExit(3 * e2e::kStartTimeoutMs)) << "the client did not end\n"
                                                                   << ReadText(log);
    EXPECT_EQ(road.client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);
    const std::string served = ReadText(road.serverOut);
    EXPECT_NE(served.find("mailbox of 12 letters"), std::string::npos) << served;
    EXPECT_NE(served.find("CM_457 2 letter 912"), std::string::npos) << served;

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const Shot box = ReadShot(shots[0]), letter = ReadShot(shots[1]);
    ASSERT_EQ(box.w, 1024);
    ASSERT_EQ(letter.w, 1024);

    // Window 49 at (3, 140): row r from y 170 + 22 r shows letter 11 - r
    // (901 + i holds, by i % 3, an item, money or both; even letters are
    // unread): the sender from x 13, the title from x 107, the days left
    // from x 239, the item mark at x 291 and the money mark at x 311.
    for (int r = 0; r < 10; ++r) {
        const int i = 11 - r, y = 170 + 22 * r;
        const bool unread = i % 2 == 0;
        EXPECT_GE(box.CountIf(13, y, 93, y + 18, Blue), 10) << "row " << r;
        if (unread) {
            EXPECT_GE(box.CountIf(107, y, 237, y + 18, Green), 10) << "row " << r;
            EXPECT_EQ(box.CountIf(239, y + 2, 262, y + 16, Dark), 0) << "row " << r;
        } else {
            EXPECT_EQ(box.CountIf(107, y, 237, y + 18, Green), 0) << "row " << r;
            EXPECT_GE(box.CountIf(107, y, 237, y + 18, Dark), 10) << "row " << r;
            EXPECT_GE(box.CountIf(239, y + 2, 262, y + 16, Dark), 5) << "row " << r;
        }
        const int kind = i % 3 + 1;
        EXPECT_EQ(box.Count(291, y, 307, y + 18, 0x8090C0) > 0, kind != 2) << "row " << r;
        EXPECT_EQ(box.Count(311, y, 327, y + 18, 0xE0C040) > 0, kind != 1) << "row " << r;
    }

    // Window 51 at (3, 140): the newest letter's sender, title, text and
    // money in black.
    EXPECT_GE(letter.CountIf(66, 195, 316, 208, Dark), 10);
    EXPECT_GE(letter.CountIf(66, 216, 316, 229, Dark), 10);
    EXPECT_GE(letter.CountIf(66, 236, 380, 250, Dark), 20);
    EXPECT_GE(letter.CountIf(205, 422, 279, 436, Dark), 5);
    // Its item (the sample's green potion) in the attachment's frame at (123, 402).
    const auto greenish = [](uint32_t p) {
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        return g > r + 40 && g > b + 40;
    };
    EXPECT_GE(letter.CountIf(123, 402, 156, 435, greenish), 100);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace mailboxe2etest
