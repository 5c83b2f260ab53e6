// Chat in the world on the sample: the client (headless, OpenGL) enters by
// script; a bot of the test server says a line and the server shouts to the
// whole server; both lines show in the chat window's rows of the client's
// screenshot in the colours of their types.
#include "SampleRoad.h"
#include "Screenshots.h"
#include "ServerClock.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// After e2e::kToCharacterSelect.
constexpr const char* kChatScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 10
shot
mark inworld
wait chat 좋은 아침입니다
wait chat 점검 안내
frames 3
shot
close
)";

// A bot two cells from the start cell (20, 24).
constexpr const char* kChatE2eZone = R"(map 1 64
patrol 100000
bot 5001 Chatty 0 0 10 22,24
)";

// Pixels of exactly the colour in the chat rows of a 1024 x 768 screen:
// eight rows, the last ending at 723, the text from x 21 on (the panel
// ends at 400).
int CountInRows(const e2e::Shot& s, uint32_t rgb) {
    return s.Count(21, 620, 400, 724, rgb);
}

TEST(ChatE2eTest, ABotsLineAndAServerShoutShowInTheChatWindow) {
    e2e::SampleRoad road{"verholt-e2e-chat-window"};
    const fs::path& dir = road.dir.path;
    const fs::path& game = road.game;
    std::ofstream(dir / "zone.txt") << kChatE2eZone;
    ASSERT_TRUE(
        road.StartServer({"--zone", (dir / "zone.txt").string(), "--stepped-clock"}, {"screen=2"}, true));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kChatScript));
    Child& server = road.server;
    Child& client = road.client;
    const fs::path& serverOut = road.serverOut;
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: mark inworld", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    // A minute after the arrival the bot speaks; then the server shouts.
    e2e::ServerClock clock(server, serverOut);
    ASSERT_TRUE(clock.Advance(60000));
    ASSERT_TRUE(WaitForText(serverOut, "send SM_266", server, e2e::kStartTimeoutMs)) << ReadText(serverOut);
    ASSERT_TRUE(server.Write("shout 1 점검 안내\n"));
    ASSERT_TRUE(WaitForText(log, "script: done", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    const std::vector<fs::path> shots = e2e::Screenshots(game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const e2e::Shot before = e2e::ReadShot(shots[0]), after = e2e::ReadShot(shots[1]);
    ASSERT_EQ(after.w, 1024);
    ASSERT_EQ(after.h, 768);
    // The bot's line is white (normal chat), the shout light blue (type 1).
    EXPECT_GE(CountInRows(after, 0xFFFFFF) - CountInRows(before, 0xFFFFFF), 30);
    EXPECT_EQ(CountInRows(before, 0x64FAFA), 0);
    EXPECT_GE(CountInRows(after, 0x64FAFA), 30);

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
