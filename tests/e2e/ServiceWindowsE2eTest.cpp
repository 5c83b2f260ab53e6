// The mail and the area-map teleport against the test server's zone: the
// client (headless, OpenGL) enters by script. The mail account's character
// opens the mailbox through the shopkeeper's talk, reads the newest of its
// twelve letters (CM_457 2, answered by SM_461), takes its attachment
// (CM_457 4) and answers it (CM_459). With the shopkeeper's service set to
// a map kind, a marker of the area map (window 13) sends CM_TELEPORTER and
// the server warps the character. The shopkeeper's code option opens the
// code window (window 33), whose OK sends request 150; the horse keeper's
// option opens the own horse list (window 29), whose horse calls the horse.
// The shopkeeper's repair option opens the item choice (window 31): a chosen
// bag item shows its repair cost (window 32), whose OK sends request 337.
#include "SampleRoad.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// The login road of e2e::kToCharacterSelect for another account.
std::string LoginAs(const std::string& account) {
    std::string script = e2e::kToCharacterSelect;
    for (const char* word : {"type hero\n", "type secret\n"}) {
        const size_t at = script.find(word);
        if (at != std::string::npos)
            script.replace(at, std::strlen(word), "type " + account + "\n");
    }
    return script;
}

// The sample zone's map and the shopkeeper, with the service lines given.
std::string ShopkeeperZone(const std::string& services) {
    std::ifstream sample(std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt");
    std::string zoneText;
    for (std::string line; std::getline(sample, line);) {
        if (line.rfind("map ", 0) == 0)
            zoneText += line + "\npatrol 100000\n";
        else if (line.rfind("npc 5070 ", 0) == 0)
            zoneText += line + "\n";
    }
    return zoneText + services;
}

// At 1024 x 768 the conversation window's corner is (257, 240): option 1
// is the line from y 409, option 2 the one from y 424. After the login.
constexpr const char* kToShopkeeper = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
wait at 20 24
npc 55 5070
wait log NpcTalk : open kind(55) page(20)
frames 5
)";

constexpr const char* kMailScript = R"(point 300 416
wait log NpcTalk : page(31)
frames 5
point 300 431
wait window 49
frames 5
click 49 8
wait window 51
frames 5
click 51 3
wait notice 첨부된 물건을 받았습니다.
click 51 5
wait window 48
frames 5
type Thanks
click 48 3
wait notice 편지를 보냈습니다.
mark mailed
)";

constexpr const char* kTeleportScript = R"(point 300 431
wait window 13
frames 5
click 13 5
wait log RecvMsg : SM_WARP, MAP_ID(2)
mark warped
)";

TEST(ServiceWindowsE2eTest, TheMailboxReadsTakesAndAnswersALetter) {
    e2e::SampleRoad road{"verholt-e2e-mail"};
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << ShopkeeperZone("");
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(
        road.StartClient(LoginAs("servicemail") + kToShopkeeper + kMailScript, "none", {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    const fs::path& server = road.serverOut;
    ASSERT_TRUE(WaitForText(server, "CM_459 to", road.server, e2e::kStartTimeoutMs)) << ReadText(server);
    const std::string text = ReadText(server);
    const size_t box = text.find("mailbox of 12 letters");
    const size_t read = text.find("CM_457 2 letter 912");
    const size_t detail = text.find("SM_461", read);
    const size_t take = text.find("CM_457 4 letter 912");
    const size_t sent = text.find("CM_459 to Sender12 title Thanks", take);
    ASSERT_NE(box, std::string::npos) << text;
    ASSERT_NE(read, std::string::npos) << text;
    EXPECT_LT(box, read);
    ASSERT_NE(detail, std::string::npos) << text;
    ASSERT_NE(take, std::string::npos) << text;
    EXPECT_LT(detail, take);
    EXPECT_NE(sent, std::string::npos) << text;

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

TEST(ServiceWindowsE2eTest, AnAreaMapMarkerTeleports) {
    e2e::SampleRoad road{"verholt-e2e-area-map"};
    // Service kind 0 marks its places on the area map; its first place
    // (the sample's marker 4, highlighted as control 5) warps to map 2.
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << ShopkeeperZone("service 55 kind 0\nteleport 0 0 2 528\n");
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kToShopkeeper + kTeleportScript,
                                 "none", {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    const std::string text = ReadText(road.serverOut);
    const size_t teleport = text.find("teleporter kind 0 line 0 npc 5070");
    ASSERT_NE(teleport, std::string::npos) << text;
    EXPECT_NE(text.find("warp to map 2 cell 528", teleport), std::string::npos) << text;
    // The service ended with the click.
    EXPECT_NE(ReadText(log).find("NpcTalk : service kind(0)"), std::string::npos);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Option 6 of the shopkeeper opens window 33 with its first box focused. A
// short code is refused in the message box before anything is sent, a click on the window's
// ground clears the boxes; a code of 16 letters and
// digits is taken (the server's 94 closes the window, 160 the coupon notice);
// the same code again is refused by the server (90, a chat line) and the
// window stays open for another try.
constexpr const char* kCodeScript = R"(point 300 476
wait window 33
frames 5
type SHORT
click 33 1
wait window 12
frames 2
click 12 0
wait window 12 0
wpoint 33 8 66
type ABCD1234EFGH5678
click 33 1
wait window 33 0
wait notice 할인쿠폰을 받았습니다
mark taken
npc 55 5070
wait log NpcTalk : open kind(55) page(20)
frames 5
point 300 476
wait window 33
frames 5
type ABCD1234EFGH5678
key Return
wait chat 등록할 수 없는 쿠폰 번호입니다.
frames 5
wait window 33
mark refused
)";

TEST(ServiceWindowsE2eTest, TheCodeWindowSendsItsCodeAndTheServerAnswers) {
    e2e::SampleRoad road{"verholt-e2e-code"};
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << ShopkeeperZone("");
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kToShopkeeper + kCodeScript, "none",
                                 {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);
    const fs::path& server = road.serverOut;
    ASSERT_TRUE(WaitForText(server, "code \"ABCD1234EFGH5678\" refused", road.server, e2e::kStartTimeoutMs))
        << ReadText(server);
    const std::string text = ReadText(server);
    // The short code never left the client: the first request is the good one.
    const size_t first = text.find("recv CM_150");
    const size_t taken = text.find("code \"ABCD1234EFGH5678\" taken");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(taken, std::string::npos) << text;
    EXPECT_LT(first, taken);
    EXPECT_EQ(text.find("code \"?\""), std::string::npos) << text;
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// The horse keeper stands beyond talking reach of the start cell: the hero
// walks up, and the keeper's second option opens the own horse list, which
// shows the own name and the horse; a click on the horse calls it out.
constexpr const char* kHorseListScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
wait at 20 24
cell 21 28
wait at 21 28
npc 57 5071
wait log NpcTalk : open kind(57)
frames 5
point 300 416
wait window 29
wait drawnin 29 Aria
frames 5
click 29 1
mark called
)";

TEST(ServiceWindowsE2eTest, TheHorseKeeperOpensTheHorseListAndItsHorseIsCalled) {
    e2e::SampleRoad road{"verholt-e2e-horse-list"};
    std::ifstream sample(std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt");
    std::string zoneText;
    for (std::string line; std::getline(sample, line);) {
        if (line.rfind("map ", 0) == 0)
            zoneText += line + "\npatrol 100000\n";
        else if (line.rfind("npc 5071 ", 0) == 0 || line.rfind("horse 1001 ", 0) == 0)
            zoneText += line + "\n";
    }
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << zoneText;
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kHorseListScript));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);
    const fs::path& server = road.serverOut;
    ASSERT_TRUE(WaitForText(server, "horse action kind 0 name \"Dun\"", road.server, e2e::kStartTimeoutMs))
        << ReadText(server);
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Option 7 of the shopkeeper opens window 31. CHOOSE, then a click on the
// worn helmet (bag position 37: the fifth cell of the fifth row) opens
// window 32 with its cost, 2700; OK mends it (durability 20) for that
// money. The worn axe beside it (position 38) costs 81000, more than the
// 7300 left: the server refuses, the chat says so, nothing changes. ALL
// shows the worn items' cost, 0 (the start set is not worn down), and the
// server says there is nothing to mend.
constexpr const char* kRepairScript = R"(point 300 491
wait window 31
key i
wait window 6
frames 5
click 31 2
wpoint 6 163 441
wait window 32
wait drawnin 32 2700
click 32 5
wait window 32 0
wait durability 37 20
wait money 7300
mark mended
click 31 2
wpoint 6 191 441
wait window 32
wait drawnin 32 81000
click 32 5
wait chat 수리할 돈이 부족합니다.
wait durability 38 10
wait money 7300
mark refused
click 31 3
wait window 32
wait drawnin 32 0
click 32 5
wait chat 수리할 곳이 없습니다.
mark nothing-worn
)";

TEST(ServiceWindowsE2eTest, TheRepairWindowMendsWhatTheMoneyCoversAndSaysWhenItIsShort) {
    e2e::SampleRoad road{"verholt-e2e-repair"};
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << ShopkeeperZone("");
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(LoginAs("repair") + kToShopkeeper + kRepairScript));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);
    // What the server holds is what the player saw: the helmet mended for
    // 2700, the axe refused for its 81000.
    const fs::path& server = road.serverOut;
    ASSERT_TRUE(WaitForText(server, "CM_337 refused: serial 118315 costs 81000, the character has 7300",
                            road.server, e2e::kStartTimeoutMs))
        << ReadText(server);
    const std::string text = ReadText(server);
    EXPECT_NE(text.find("CM_337 mends item 268517633 serial 118314 to durability 20"), std::string::npos)
        << text;
    EXPECT_NE(text.find("money of 1183 is 7300"), std::string::npos) << text;
    EXPECT_EQ(text.find("CM_337 mends item 268505345"), std::string::npos) << text;
    EXPECT_NE(text.find("CM_337 refused: serial -1, nothing is worn down"), std::string::npos) << text;
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
