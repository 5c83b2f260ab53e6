// A whole game session played as a player plays it: two clients on the
// sample against the test server, every step through the script driver's
// clicks and keys at the controls' places, every step checked on what the
// client drew (the texts its fonts drew in a frame, the windows drawn, pixel
// regions of the drawn frame), never on the state a window reads.
// The steps (each starts with "mark step-NAME"; a failure names its step,
// the script line and what the last frame showed):
//   login, create, delete    the login road; a character created (its name
//                            drawn on its slot) and deleted with the password
//                            and the question (the name gone)
//   enter                    Rover enters: the main bar and the quest panels drawn
//   walk                     a click on a cell: the scene redrawn from there
//   attack-click, attack-key a wolf killed by a click on it (its cry drawn), a
//                            second two cells away hovered, walked up to and
//                            struck by one D
//   pick-up                  the backquote key twice: the gained notices of the
//                            coins and of the sword drawn
//   inventory, lift, equip   I: the money with the coins (its field as
//                            pictured: blue on light); the worn armour's
//                            icon in its slot and its name; an item moved (the
//                            icon in the new cell), the sword worn
//   take-off                 the armour lifted from its slot and put into the
//                            bag: its icon in the bag cell
//   booster                  key 1: booster counter A drawn with 250
//   shop                     a click on the shopkeeper, his line "물건을 산다":
//                            his shop; a sword bought and sold, the money after each
//   warehouse                an item stored and taken back, 500 put and taken
//   options                  the music level and the game type
//   quick-bar                a skill dragged onto the quick bar (its icon in the
//                            slot), chosen by F1 (the current skill's box drawn),
//                            used by F1 and by two right clicks (the use's log)
//   chat, whisper            a line said (drawn); a whisper to Mate, drawn in
//                            Mate's chat
//   party, guild, friends    O: a party made (Rover's row); Mate invited by a
//                            Ctrl-click and PARTY, accepts (his party window
//                            drawn), his row drawn in Rover's; the tabs switched
//   trade                    a Ctrl-click on Mate, TRADE; Mate accepts; each
//                            offers an item and money, both lock and confirm;
//                            each side's money drawn after the trade, and the
//                            gained item's line with its name
//   mailbox                  the shopkeeper's mailbox option: the letters, one read
//   quest-hand-in            the guard's quest line, "report done": the reward
//                            notice drawn
//   quest-accept             the guard's quest line again, now offering his
//                            guide quest, and its accept line: the accepted
//                            notice drawn
//   charm                    the charm maker's line: the charm window; a product,
//                            its three materials, MAKE and OK: the made notice
//                            and the money less the fee drawn
//   service-menu, area-map   the shopkeeper's travel list read and closed; then
//                            his area map (the service switched by the test
//                            server's standard input) and a journey by its
//                            marker: the money less its price
//   leave, log-in-again      MENU, SERVERS: the server list with no world
//                            window drawn; the server and Rover again, with the
//                            money of the server's record
//   close                    the window closed in the world: the countdown drawn
//                            while the server holds the logout (--logout-delay)
// Every amount of money the script waits for as drawn in the inventory is
// also checked against the test server's record of the character (its
// "money of" lines, in the same order), and every item the script waits for
// in a bag or storage cell against the place the server gave it.
// Left out, with the reason:
//   - the quest mark over an NPC: it is not drawn.
// The game folders' logs and the screenshots of the last run stay in the
// build folder (e2e-session/). VERHOLT_SESSION_WINDOW=1 (scripts/play-session)
// shows the player's client in a window, drawing every update. The session
// runs in the plain build: under the sanitizers its two clients take minutes.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace sessione2e {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// The sample's map with the shopkeeper (his "물건을 산다" asks for his shop,
// kind 1, the smith's goods; his travel option for his service), the guard
// (quests), the charm maker, two
// wolves beside the start cell (20, 24), each killed by two blows, the
// second leaving 120 coins and a sword.
constexpr const char* kZone = R"(map 1 64
patrol 100000
npc 5070 55 22,28 300 passive
npc 5051 1 16,19 400 passive
npc 5092 137 16,22 300 passive
npc 5090 0 18,22 50 passive
npc 5091 0 17,24 50 passive
loot 5091 120 0x10001000
service 55 shop 1
teleport 0 0 2 528
teleport 5 0 2 528
)";

// The login road of an account, ending on the character select screen
// with its characters' names drawn on their slots.
std::string LogIn(const std::string& account, const std::string& password, const std::string& name) {
    return "mark step-login\n"
           "wait mode 3\n"
           "wait shown 0\n"
           "click 0 5\n"
           "type " +
           account +
           "\n"
           "click 0 6\n"
           "type " +
           password +
           "\n"
           "key Return\n"
           "wait shown 1\n"
           "click 1 3\n"
           "wait shown 47\n"
           "click 47 1\n"
           "click 1 1\n"
           "wait shown 2\n"
           "wait drawnin 2 " +
           name + "\n";
}

// Rover's session. The sample's windows at 1024 x 768: the inventory (6)
// at (779, 120), its bag cell p at (9 + 28 (p % 8), 315 + 28 (p / 8)), the
// equipment from (10, 20) (the armour's slot 0 at (92, 69)); the shop's
// first goods cell at (24, 23) of window 9; the warehouse cell (3, 4) at
// (118, 196) of window 21; the conversation's option k at (300, 401 + 15 k)
// of the screen. Money: 30000 at level 30, 120 picked up, the sword bought
// for 150 and sold for 60, 500 stored and taken back, 300 given and 200
// taken in the trade, the charm's fee of 1000, the journey's 100. The
// pictures of the money field and of the worn and the taken-off armour are
// in tests/e2e/session (VERHOLT_UPDATE_GOLDEN=1 writes them again).
constexpr const char* kPlayer = R"(mark step-create
click 2 6
wait shown 3
click 3 9
click 3 13
click 3 17
click 3 12
type Newcomer
click 3 20
wait shown 2
wait drawnin 2 Newcomer
mark step-delete
click 2 1
click 2 7
wait shown 18
click 18 3
type tour
click 18 1
wait shown 12
wait drawn 캐릭터를 삭제
click 12 1
wait undrawn Newcomer
wait drawnin 2 Rover
mark step-enter
click 2 0
click 2 9
wait mode 2
wait shown 5
wait drawn 견습의 길
frames 20
mark step-walk
keep -1 0 0 1024 600
cell 20 22
wait at 20 22
wait changed 100000
mark step-attack-click
npc 0 5090
wait action 294
wait drawn 깨갱
mark step-attack-key
npchover 0 5091
key D
wait drop 268439552
mark step-pick-up
key `
wait drawn [Rover]
key `
wait item inventory 2 1000000003
wait drawn [낡은 검] 을(를) 얻었습니다
mark step-inventory
key I
wait shown 6
wait drawnin 6 30120
wait region 949 386 60 15 @GOLDEN@/money-field.bmp 20
wait region 871 189 61 61 @GOLDEN@/worn-armour.bmp 40
wmove 6 122 99
wait drawn 수련생의 옷
mark step-lift
keep 6 149 315 28 28
wpoint 6 107 329
wpoint 6 163 329
wait item inventory 5 119010
wait changed 150
mark step-equip
keep 6 10 20 230 260
wpoint 6 79 329
wpoint 6 27 118
wait item equip1 1 1000000003
wait changed 150
mark step-take-off
wpoint 6 122 99
wpoint 6 135 357
wait item inventory 12 119001
wait region 900 463 28 28 @GOLDEN@/bag-armour.bmp 40
mark step-booster
key 1
wait drawn 0000250
mark step-shop
cell 20 24
wait at 20 24
npc 55 5070
wait drawn 어서 오세요
point 300 401
wait shown 9
keep 6 121 315 28 28
wpoint 9 24 23
wpoint 6 135 329
wait drawn 낡은 검 을(를) 샀습니다
wait drawnin 6 29970
wait changed 150
wpoint 6 135 329
wpoint 9 24 23
wait drawn 물건을 팔았습니다
wait drawnin 6 30030
click 9 4
wait shown 9 0
mark step-warehouse
click 6 24
wait shown 21
keep 21 104 182 28 28
wpoint 6 163 329
wpoint 21 118 196
wait item warehouse 35 119010
wait changed 150
wpoint 21 118 196
wpoint 6 191 329
wait item inventory 6 119010
click 21 6
wait shown 20
type 500
click 20 2
wait drawnin 6 29530
click 21 7
wait shown 20
type 500
click 20 2
wait drawnin 6 30030
click 21 8
wait shown 21 0
mark step-options
click 5 49
wait shown 11
click 11 2
wait shown 40
keep 40 100 140 400 20
click 40 22
wait changed 20
keep 40 100 228 400 20
click 40 41
wait changed 20
click 40 44
wait shown 40 0
mark step-quick-bar
key S
wait shown 17
keep 5 452 19 28 28
wpoint 17 31 76
wpoint 5 466 33
wait quick 2
wait changed 100
click 17 1
wait shown 17 0
keep 5 409 9 40 36
key F1
wait changed 100
key F1
wait log skill  2  Level 1
wrpoint 5 466 33
wrpoint 5 466 33
wait log skill  2  Level 1
mark step-chat
wait crowd 1 0
key Return
type 안녕하세요 여러분
key Return
wait drawn Rover : 안녕하세요 여러분
mark step-whisper
key Return
type /귓 Mate 반가워요
key Return
mark step-party
cell 22 24
wait at 22 24
key O
wait shown 14
click 14 3
click 14 15
wait shown 7
wait drawnin 14 Rover
hold Left Ctrl
pc 1191
wait shown 23
click 23 2
wait drawnin 14 Mate
mark step-guild
keep 14 0 60 300 220
click 14 4
wait changed 500
mark step-friends
keep 14 0 290 300 90
click 14 5
wait changed 500
click 14 2
wait shown 14 0
mark step-trade
hold Left Ctrl
pc 1191
wait shown 23
click 23 1
wait shown 10
keep 10 6 27 28 28
wpoint 6 191 329
wpoint 10 20 41
wait item trade 0 119010
wait changed 150
click 10 2
wait shown 20
type 300
click 20 2
wait drawnin 10 300
wait drawnin 10 200
click 10 3
wait drawn 상대방이 거래 물품을 확정했습니다
click 10 1
wait drawn 거래가 끝났습니다
wait shown 10 0
wait drawnin 6 29930
wait drawn 낡은 활 을(를) 얻었습니다
mark step-mailbox
npc 55 5070
wait drawn 어서 오세요
point 300 416
wait drawn 이 마을 사람들은
point 300 431
wait shown 49
wait drawnin 49 Letter 12
click 49 8
wait shown 51
wait drawnin 51 A letter of the test server.
click 51 2
wait shown 51 0
mark step-quest-hand-in
cell 18 21
wait at 18 21
cell 15 20
wait at 15 20
npc 1 5051
wait drawn 어서 오게
point 300 461
wait log NpcTalk : page(
point 300 416
wait drawn 보상 아이템을 받았습니다
point 300 401
wait log NpcTalk : close
mark step-quest-accept
npc 1 5051
wait drawn 어서 오게
point 300 461
wait log NpcTalk : page(
wait drawn 받아들인다
point 300 401
wait drawn 마을 안내 퀘스트를 받았습니다
# from 18,21 the guard, turned to the player, stands before the charm maker
cell 15 23
wait at 15 23
mark step-charm
npc 137 5092
wait drawn 부적을 만든다
point 300 401
wait shown 35
wait shown 6
click 35 21
click 35 14
click 35 7
wait shown 12
click 12 1
wait drawn 부적을 만들었습니다
wait drawnin 6 28930
key Escape
wait shown 35 0
key Escape
wait shown 6 0
cell 20 24
wait at 20 24
mark step-service-menu
npc 55 5070
wait drawn 어서 오세요
point 300 431
wait log NpcTalk : service kind(5)
wait drawn 옛 회관
wait drawn 닫기
point 300 490
wait undrawn 옛 회관
mark step-area-map
wait drawn Travel by map
npc 55 5070
wait drawn 어서 오세요
point 300 431
wait shown 13
click 13 5
wait log RecvMsg : SM_WARP, MAP_ID(2)
wait mode 2
wait shown 5
wait drawn 북쪽 숲 지역에 도착했습니다
open 6
wait shown 6
wait drawnin 6 28830
mark step-leave
click 5 49
wait shown 11
click 11 4
wait shown 12
click 12 1
wait shown 1
wait shown 5 0
wait undrawn 견습의 길
wait log CM_NORMAL_LOGOUT
wait log LSM_GROUPSERV_INFO
mark step-log-in-again
click 1 3
wait shown 47
click 47 1
click 1 1
wait shown 2
wait drawnin 2 Rover
click 2 0
click 2 9
wait mode 2
wait shown 5
wait drawn 주 퀘스트
open 6
wait shown 6
wait drawnin 6 28830
frames 20
mark step-close
close
wait drawn 4...
wait drawn 3...
mark step-end
)";

// Mate's side: in the world, the whisper drawn in the chat.
constexpr const char* kPartner = R"(mark step-partner-enter
click 2 0
click 2 9
wait mode 2
wait shown 5
mark step-partner-whisper
wait drawn Rover : 반가워요
mark step-partner-party
wait shown 16
click 16 5
wait shown 16 0
wait shown 7
wait drawnin 7 Mate
mark step-partner-trade
key I
wait shown 6
wait shown 16
click 16 5
wait shown 10
wpoint 6 107 329
wpoint 10 20 41
wait item trade 0 119110
click 10 2
wait shown 20
type 200
click 20 2
wait drawnin 10 300
wait drawn 상대방이 거래 물품을 확정했습니다
click 10 3
wait drawn 상대방이 거래를 승인했습니다
click 10 1
wait drawn 거래가 끝났습니다
wait shown 10 0
wait drawnin 6 30100
mark step-partner-end
close
)";

// The amounts a script waits for as drawn in the inventory window, in order.
std::vector<std::string> DrawnMoney(const std::string& script) {
    std::vector<std::string> amounts;
    std::istringstream lines(script);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, std::regex("wait drawnin 6 ([0-9]+)")))
            amounts.push_back(m[1].str());
    return amounts;
}

// Empty when every drawn amount is, in the same order, an amount the test
// server's record of the character held, and its last one the record's
// last; else what differs.
std::string MoneyAgainstRecord(const std::string& server, int nCharacter,
                               const std::vector<std::string>& drawn) {
    std::vector<std::string> record;
    const std::regex line("money of " + std::to_string(nCharacter) + " is ([0-9]+)");
    for (auto it = std::sregex_iterator(server.begin(), server.end(), line); it != std::sregex_iterator();
         ++it)
        record.push_back((*it)[1].str());
    std::string all;
    for (const std::string& r : record)
        all += " " + r;
    size_t at = 0;
    for (const std::string& amount : drawn) {
        while (at < record.size() && record[at] != amount)
            ++at;
        if (at == record.size())
            return "drawn " + amount + " is not the server's record next (its amounts:" + all + ")";
    }
    if (!drawn.empty() && (record.empty() || record.back() != drawn.back()))
        return "the server's record ends at" +
               (record.empty() ? std::string(" nothing") : " " + record.back()) + ", the client drew " +
               drawn.back() + " last";
    return {};
}

// Empty when every bag and storage cell a script waits for holds the serial
// the server put there; else the first that the server's log does not place.
std::string ItemsAgainstRecord(const std::string& server, const std::string& script) {
    std::istringstream lines(script);
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, m, std::regex("wait item (inventory|warehouse) ([0-9]+) ([1-9][0-9]*)")))
            continue;
        const int cell = std::stoi(m[2].str());
        const std::string serial = m[3].str();
        const std::string placed =
            m[1].str() == "inventory"
                ? "serial " + serial + " (at|to) position " + std::to_string(cell) + "([^0-9]|$)"
                : "serial " + serial + " at page " + std::to_string(cell / 96) + " cell " +
                      std::to_string(cell % 96) + "([^0-9]|$)";
        if (!std::regex_search(server, std::regex(placed)))
            return "the server placed no " + line;
    }
    return {};
}

// The step a failed run stopped in: the last "mark step-..." before the
// script's failure line, and that line; empty when the script did not fail.
std::string FailedStep(const std::string& err) {
    const size_t failure = err.find("script: line ");
    if (failure == std::string::npos)
        return {};
    const size_t mark = err.rfind("script: mark step-", failure);
    const std::string step = mark == std::string::npos
                                 ? "(before the first step)"
                                 : err.substr(mark + 18, err.find(' ', mark + 18) - mark - 18);
    return "step " + step + " failed: " + err.substr(failure, err.find('\n', failure) - failure);
}

// The client's window for scripts/play-session: the desktop's video driver.
std::vector<std::string> ClientEnvironment(bool bWindow) {
    // VERHOLT_UPDATE_GOLDEN=1 writes the session's pictures again.
    const char* golden = std::getenv("VERHOLT_UPDATE_GOLDEN");
    std::vector<std::string> env;
    if (golden != nullptr)
        env.push_back(std::string("VERHOLT_UPDATE_GOLDEN=") + golden);
    if (!bWindow)
        return env;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    const std::string driver = x11 != nullptr && x11[0] != '\0' ? "x11"
                               : wayland != nullptr             ? "wayland"
                                                                : "x11";
    env.insert(env.end(), {"SDL_VIDEODRIVER=" + driver, "VERHOLT_DRAW_EVERY=1"});
    return env;
}

// Copies what a run leaves (the client's log and screenshots, the server's
// log) into the build folder, replacing the last run's.
void KeepRecords(const e2e::SampleRoad& road, const fs::path& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to, ec);
    fs::copy(road.clientLog, to / "client.err", ec);
    fs::copy(road.serverOut, to / "server.out", ec);
    fs::copy(road.game / "Capture", to / "Capture", fs::copy_options::recursive, ec);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VERHOLT_SESSION_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VERHOLT_SESSION_SANITIZED 1
#endif

#ifndef VERHOLT_SESSION_SANITIZED
TEST(SessionE2eTest, TheWholeGamePlayedThroughItsInput) {
    const char* window = std::getenv("VERHOLT_SESSION_WINDOW");
    const bool bWindow = window != nullptr && std::string(window) == "1";
    const auto start = std::chrono::steady_clock::now();
    e2e::SampleRoad player("verholt-e2e-session-player"), partner("verholt-e2e-session-partner");
    const fs::path zone = player.dir.path / "zone.txt";
    std::ofstream(zone) << kZone;
    // The logout is answered after four seconds: the countdown shows.
    ASSERT_TRUE(player.StartServer({"--zone", zone.string(), "--logout-delay", "4000"}, {"screen=2"}, true));
    ASSERT_TRUE(partner.JoinServerOf(player, {"screen=2"}));
    std::string player1 = kPlayer;
    for (size_t at = player1.find("@GOLDEN@"); at != std::string::npos; at = player1.find("@GOLDEN@"))
        player1.replace(at, 8, std::string(VERHOLT_SOURCE_DIR) + "/tests/e2e/session");
    const std::string playerScript = "timeout 120000\n" + LogIn("servicetour", "tour", "Rover") + player1;
    ASSERT_TRUE(player.StartClient(playerScript, "none", ClientEnvironment(bWindow)));

    const fs::path records = fs::path(VERHOLT_BINARY_DIR) / "e2e-session";
    const auto report = [&] {
        KeepRecords(player, records / "player");
        KeepRecords(partner, records / "partner");
        return "player: " + FailedStep(ReadText(player.clientLog)) +
               "\npartner: " + FailedStep(ReadText(partner.clientLog)) + "\n(records in " + records.string() +
               ")\n";
    };
    // The partner comes once the player's items are done: its own storage
    // takes no serials before the player's pick-up.
    ASSERT_TRUE(
        WaitForText(player.clientLog, "script: mark step-chat", player.client, 10 * e2e::kStartTimeoutMs))
        << report();
    const std::string partnerScript = "timeout 120000\n" + LogIn("tourmate", "mate", "Mate") + kPartner;
    ASSERT_TRUE(partner.StartClient(partnerScript, "none", {e2e::kNullGfx}));
    // The shop is done: the shopkeeper's service becomes the travel list.
    ASSERT_TRUE(player.server.Write("service 55 kind 5\n"));

    // The service menu is seen: the shopkeeper marks his places on the area
    // map instead; the shout tells the script.
    ASSERT_TRUE(
        WaitForText(player.clientLog, "script: mark step-area-map", player.client, 10 * e2e::kStartTimeoutMs))
        << report();
    ASSERT_TRUE(player.server.Write("service 55 kind 0\nshout 1 Travel by map\n"));

    for (e2e::SampleRoad* road : {&player, &partner}) {
        ASSERT_TRUE(road->client.WaitForExit(10 * e2e::kStartTimeoutMs)) << "a client did not end\n"
                                                                         << report();
        EXPECT_EQ(road->client.ExitCode(), 0) << report();
        EXPECT_NE(ReadText(road->clientLog).find("script: done"), std::string::npos) << report();
    }
    // What was drawn is what the server holds: the money of both characters
    // after each change, and the cells of the items moved.
    const std::string server = ReadText(player.serverOut);
    EXPECT_EQ(MoneyAgainstRecord(server, 1190, DrawnMoney(kPlayer)), "") << report();
    EXPECT_EQ(MoneyAgainstRecord(server, 1191, DrawnMoney(kPartner)), "") << report();
    EXPECT_EQ(ItemsAgainstRecord(server, kPlayer), "") << report();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("the session took %lld s\n", static_cast<long long>(seconds));
    report();
    player.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}
#endif

} // namespace sessione2e
