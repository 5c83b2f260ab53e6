// Trade requests between two clients that end without a trade, end to end
// (both headless on the null graphics backend, nothing here reads pixels, on
// one test server): Trader asks Dealer by a Ctrl-click and TRADE four times;
// Dealer refuses, lets the question run out, refuses while talking to the
// shopkeeper (whose page stays until Escape), and accepts a trade that Trader
// then cancels. After each, Dealer's keys and clicks still act: I opens and
// closes the inventory, a click on a cell walks there. Then a trade that the
// asker leaves by leaving the world: the one left behind has his trade window
// closed (it kept him from walking) and is asked again by the returning
// asker, who chooses a server once the server list has come again. The
// scripts meet through chat lines that each waits for.
#include "SampleRoad.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace traderefusale2etest {

using e2e::ReadText;
namespace fs = std::filesystem;

// Server and character chosen, the world entered.
constexpr const char* kEnter = "click 2 0\nclick 2 9\nwait mode 2\nwait crowd 1 0\nwait shown 5\n";

// Into the world on the first server and character, a minute for each wait.
const std::string kStart = "frames 5\n" + std::string(kEnter) + "timeout 60000\n";

// Trader's Ctrl-click on Dealer and TRADE, once Trader's screen shows
// Dealer standing on his cell (x, 26): both start on Trader's cell, and a
// click on a body still walking off it may meet Trader's own.
std::string Ask(int x) {
    return "wait pc 1114 " + std::to_string(26 * 64 + x) +
           "\nhold Left Ctrl\npc 1114\nwait shown 23\nclick 23 1\n";
}

// Dealer stands at (22, 26) or (21, 26) for each question, off Trader's cell.
const std::string kAsker =
    kStart + "wait chat ready-refuse\n" + Ask(22) + "wait chat ready-run-out\n" + Ask(21) +
    "wait chat ready-talk\n" + Ask(22) + "wait chat ready-trade\n" + Ask(21) +
    "wait shown 10\nwait chat in-trade\nclick 10 4\nwait shown 10 0\nwait chat done\nclose\n";

// The probe after each question: both kinds of input act.
std::string Probe(int x) {
    const std::string cell = std::to_string(x) + " 26";
    return "key I\nwait window 6\nkey I\nwait window 6 0\ncell " + cell + "\nwait at " + cell + "\n";
}

// A chat line for Trader's script.
std::string Say(const std::string& text) {
    return "key Return\ntype " + text + "\nkey Return\n";
}

std::string AskedScript() {
    return kStart + "cell 22 26\nwait at 22 26\n" + Say("ready-refuse") +
           "mark refuse\nwait shown 16\nclick 16 6\nwait shown 16 0\n" + Probe(21) + Say("ready-run-out") +
           "mark run-out\nwait shown 16\nwait shown 16 0\n" + Probe(22) +
           "mark talk\nnpc 55 5070\nwait drawn 어서 오세요\n" + Say("ready-talk") +
           "wait shown 16\nclick 16 6\nwait shown 16 0\nwait drawn 어서 오세요\nkey Escape\nwait undrawn "
           "어서 오세요\n" +
           Probe(21) + Say("ready-trade") + "mark trade\nwait shown 16\nclick 16 5\nwait shown 10\n" +
           Say("in-trade") + "wait shown 10 0\n" + Probe(22) + Say("done") + "frames 20\nclose\n";
}

TEST(TradeRefusalE2eTest, TheAskedClientTakesInputAfterEveryUnansweredOrRefusedRequest) {
    e2e::SampleRoad asker("verholt-e2e-refuse-asker"), asked("verholt-e2e-refuse-asked");
    const fs::path zone = asker.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\npatrol 100000\nnpc 5070 55 22,28 300 passive\nservice 55 shop 1\n";
    ASSERT_TRUE(asker.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(asked.JoinServerOf(asker, {"screen=2"}));
    ASSERT_TRUE(asked.StartClient(e2e::ToCharacterSelectAs("itemstwo", "itemstwo") + AskedScript(), "none",
                                  {e2e::kNullGfx}));
    ASSERT_TRUE(asker.StartClient(e2e::ToCharacterSelectAs("itemsone", "itemsone") + kAsker, "none",
                                  {e2e::kNullGfx}));
    const auto out = [&] {
        return "asker:\n" + ReadText(asker.clientLog) + "asked:\n" + ReadText(asked.clientLog) + "server:\n" +
               ReadText(asker.serverOut);
    };
    for (e2e::SampleRoad* road : {&asked, &asker}) {
        ASSERT_TRUE(road->client.WaitForExit(4 * e2e::kStartTimeoutMs)) << "a client did not end\n" << out();
        EXPECT_EQ(road->client.ExitCode(), 0) << out();
    }
    const std::string server = ReadText(asker.serverOut);
    // Two refusals by the button, one by the question's own time, then a trade.
    for (const char* line :
         {"CM_271 sub 6 value 1113 byte 0", "CM_271 sub 6 value 1113 byte 1", "CM_271 sub 5 value -1"})
        EXPECT_NE(server.find(line), std::string::npos) << line << "\n" << out();
    size_t refusals = 0;
    for (size_t at = server.find("CM_271 sub 6 value 1113 byte 0"); at != std::string::npos;
         at = server.find("CM_271 sub 6 value 1113 byte 0", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 3u) << out();
    asker.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

// Trader asks, Dealer accepts; a click on the scene is refused with its
// line. Trader leaves the world for the server list in the trade: Dealer's
// trade window closes and he walks again. Trader comes back and asks again:
// the question reaches Dealer, who refuses it.
const std::string kLeaver =
    kStart + "wait chat ready-trade\n" + Ask(22) +
    "wait shown 10\nwait chat in-trade\nmark leave\nclick 5 49\nwait shown 11\nclick 11 4\nwait shown 12\n"
    "click 12 1\nwait shown 1\nwait shown 5 0\nwait log CM_NORMAL_LOGOUT\nwait log LSM_GROUPSERV_INFO\nmark "
    "back\n"
    "click 1 3\nwait shown 47\nclick 47 1\nclick 1 1\nwait shown 2\n" +
    kEnter + "key Return\ntype back\nkey Return\nwait chat ready-again\n" + Ask(21) +
    "wait chat done\nclose\n";

std::string StayerScript() {
    return kStart + "cell 22 26\nwait at 22 26\n" + Say("ready-trade") +
           "wait shown 16\nclick 16 5\nwait shown 10\ncell 21 26\nwait chat 거래 중에는 움직일 수 "
           "없습니다\n" +
           Say("in-trade") + "mark left\nwait shown 10 0\n" + Probe(21) + "wait chat back\n" +
           Say("ready-again") + "mark asked-again\nwait shown 16\nclick 16 6\nwait shown 16 0\n" + Probe(22) +
           Say("done") + "frames 20\nclose\n";
}

TEST(TradeRefusalE2eTest, LeavingTheWorldInATradeEndsItForBothSides) {
    e2e::SampleRoad leaver("verholt-e2e-leave-asker"), stayer("verholt-e2e-leave-stayer");
    const fs::path zone = leaver.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\npatrol 100000\n";
    ASSERT_TRUE(leaver.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(stayer.JoinServerOf(leaver, {"screen=2"}));
    ASSERT_TRUE(stayer.StartClient(e2e::ToCharacterSelectAs("itemstwo", "itemstwo") + StayerScript(), "none",
                                   {e2e::kNullGfx}));
    ASSERT_TRUE(leaver.StartClient(e2e::ToCharacterSelectAs("itemsone", "itemsone") + kLeaver, "none",
                                   {e2e::kNullGfx}));
    const auto out = [&] {
        return "leaver:\n" + ReadText(leaver.clientLog) + "stayer:\n" + ReadText(stayer.clientLog) +
               "server:\n" + ReadText(leaver.serverOut);
    };
    for (e2e::SampleRoad* road : {&stayer, &leaver}) {
        ASSERT_TRUE(road->client.WaitForExit(4 * e2e::kStartTimeoutMs)) << "a client did not end\n" << out();
        EXPECT_EQ(road->client.ExitCode(), 0) << out();
    }
    // The leaver's client left the trade itself before its logout; the
    // second question was asked and refused.
    const std::string server = ReadText(leaver.serverOut);
    const size_t left = server.find("CM_271 sub 5 value -1");
    EXPECT_NE(left, std::string::npos) << out();
    EXPECT_LT(left, server.find("recv CM_NORMAL_LOGOUT")) << out();
    EXPECT_NE(server.find("CM_271 sub 6 value 1113 byte 0"), std::string::npos) << out();
    leaver.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace traderefusale2etest
