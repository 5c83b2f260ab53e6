// Chat in the world on the sample: the client (headless, OpenGL) enters by
// script; a bot of the test server says a line and the server shouts to the
// whole server; both lines show in the chat window's rows of the client's
// screenshot in the colours of their types.
#include "SampleRoad.h"
#include "ServerClock.h"

#include <algorithm>
#include <csignal>
#include <cstring>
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

// A 24-bit BMP screenshot: its pixels as 0xRRGGBB, rows top-down.
struct ChatShot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};

ChatShot ReadChatShot(const fs::path& path) {
    const std::string b = ReadText(path);
    ChatShot s;
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return s;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    const int rows = h < 0 ? -h : h;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    if (w <= 0 || rows <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return s;
    s.w = w;
    s.h = rows;
    s.px.resize(static_cast<size_t>(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const int src = h > 0 ? rows - 1 - y : y;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + offset + stride * src);
        for (int x = 0; x < w; ++x)
            s.px[static_cast<size_t>(y * w + x)] = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    }
    return s;
}

// Pixels of exactly the colour in the chat rows of a 1024 x 768 screen:
// eight rows, the last ending at 723, the text from x 21 on (the panel
// ends at 400).
int CountInRows(const ChatShot& s, uint32_t rgb) {
    int n = 0;
    for (int y = 620; y < 724 && y < s.h; ++y)
        for (int x = 21; x < 400 && x < s.w; ++x)
            n += s.px[static_cast<size_t>(y * s.w + x)] == rgb ? 1 : 0;
    return n;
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
    // Twenty seconds after the arrival the bot speaks; then the server shouts.
    e2e::ServerClock clock(server, serverOut);
    ASSERT_TRUE(clock.Advance(20000));
    ASSERT_TRUE(WaitForText(serverOut, "send SM_266", server, e2e::kStartTimeoutMs)) << ReadText(serverOut);
    ASSERT_TRUE(server.Write("shout 1 점검 안내\n"));
    ASSERT_TRUE(WaitForText(log, "script: done", client, 2 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(game / "Capture"))
        shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    ASSERT_EQ(shots.size(), 2u);
    const ChatShot before = ReadChatShot(shots[0]), after = ReadChatShot(shots[1]);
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
