// The friend list on the sample, end to end (the client headless, on the null
// graphics backend: nothing here reads pixels):
// Amica (account friends) is given fifteen friends by the server at her
// arrival; the community window's friend tab shows ten of them and its
// arrows, held, scroll the list to the last and back. The client keeps the
// list in the server group's friend list file: a later run on the same game
// folder, as Aria (account hero, who has no friends on the server), lists
// the fifteen as soon as the server is chosen and the tab opened.
#include "SampleRoad.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace friendliste2etest {

using e2e::ReadText;
using e2e::WaitForText;

// Window 14's arrows: control 43 (up) at (290, 77) of the window's place,
// control 44 (down) at (290, 265); ten rows are shown. After the login road.
constexpr const char* kFriendTab = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 10
key O
wait shown 14
click 14 5
wait drawnin 14 Friend10
wait drawnin 14 Friend19
wait undrawn Friend24
mark listed
)";

constexpr const char* kScroll = R"(wdown 14 290 265
wait drawnin 14 Friend24
wup 14 290 265
wait undrawn Friend10
mark down
wdown 14 290 77
wait drawnin 14 Friend10
wup 14 290 77
wait undrawn Friend24
mark up
close
)";

TEST(FriendListE2eTest, FifteenFriendsScrollAndComeBackFromTheFile) {
    e2e::SampleRoad road("verholt-e2e-friend-list");
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(e2e::ToCharacterSelectAs("friends", "friends") + kFriendTab + kScroll,
                                 "none", {e2e::kNullGfx}));
    const auto out = [&road] { return ReadText(road.clientLog) + ReadText(road.serverOut); };
    ASSERT_TRUE(WaitForText(road.clientLog, "script: mark up", road.client, 3 * e2e::kStartTimeoutMs))
        << out();
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << out();
    EXPECT_NE(ReadText(road.serverOut).find("friend list of 15"), std::string::npos) << out();
    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);

    // The second run, on a folder that holds the first run's guild folders
    // (the friend list file among them): Aria's server sends no friends.
    e2e::SampleRoad later("verholt-e2e-friend-list-later");
    ASSERT_TRUE(later.JoinServerOf(road, {"screen=2"}));
    std::filesystem::copy(road.game / "NGuild", later.game / "NGuild",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(later.StartClient(e2e::kToCharacterSelect + std::string(kFriendTab) + "close\n", "none",
                                  {e2e::kNullGfx}));
    ASSERT_TRUE(WaitForText(later.clientLog, "script: mark listed", later.client, 3 * e2e::kStartTimeoutMs))
        << ReadText(later.clientLog);
    EXPECT_EQ(ReadText(later.clientLog).find("script: line"), std::string::npos) << ReadText(later.clientLog);
    const std::string served = ReadText(road.serverOut);
    EXPECT_EQ(served.find("friend list of"), served.rfind("friend list of")) << "sent to Amica alone";

    later.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace friendliste2etest
