// Talking with NPCs on the sample map against the test server's zone: the
// client (headless, OpenGL) enters by script; a click on the horse keeper
// just beyond talking reach opens nothing; a click on the shopkeeper nearby
// opens its conversation (portrait, text panel and options in the
// screenshot), an option shows its page and a click outside closes it.
#include "SampleRoad.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// At 1024 x 768 the window's corner is (257, 240); option 1 is the line
// from y 409.
// After e2e::kToCharacterSelect.
constexpr const char* kTalkScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
npc 57 5071
mark far
cell 20 24
wait at 20 24
npc 55 5070
wait log NpcTalk : open kind(55) page(20)
frames 5
shot
point 300 416
wait log NpcTalk : page(31)
point 1000 60
wait log NpcTalk : close
mark closed
)";

struct TalkShot {
    int w = 0, h = 0;
    std::vector<uint32_t> px; // 0xRRGGBB, rows top-down
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

TalkShot ReadTalkShot(const fs::path& path) {
    const std::string b = ReadText(path);
    TalkShot s;
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return s;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    const int rows = std::abs(h);
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    if (w <= 0 || rows <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return s;
    s.w = w;
    s.h = rows;
    s.px.resize(static_cast<size_t>(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const auto* p =
            reinterpret_cast<const unsigned char*>(b.data() + offset + stride * (h > 0 ? rows - 1 - y : y));
        for (int x = 0; x < w; ++x)
            s.px[static_cast<size_t>(y * w + x)] = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    }
    return s;
}

bool NearColour(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 12)
            return false;
    return true;
}

TEST(NpcTalkE2eTest, TheNearNpcTalksAndTheFarOneDoesNot) {
    e2e::SampleRoad road{"verholt-e2e-npc-talk"};
    // The sample zone's map and its three NPCs of the conversation (ids
    // 5070..5072), without the others that could stand in the way.
    std::ifstream sample(std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt");
    std::string mapLine, npcLines;
    for (std::string line; std::getline(sample, line);) {
        if (line.rfind("map ", 0) == 0)
            mapLine = line + "\npatrol 100000\n";
        else if (line.rfind("npc 507", 0) == 0)
            npcLines += line + "\n";
    }
    const std::string zoneText = mapLine + npcLines;
    ASSERT_EQ(std::count(zoneText.begin(), zoneText.end(), '\n'), 5) << zoneText;
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << zoneText;
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kTalkScript));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    const std::string text = ReadText(log);
    EXPECT_EQ(text.find("script: line"), std::string::npos) << text;
    // Nothing opened before the mark after the far click; one conversation after.
    const size_t far = text.find("script: mark far");
    ASSERT_NE(far, std::string::npos) << text;
    EXPECT_EQ(text.rfind("NpcTalk : open", far), std::string::npos) << text;
    size_t opens = 0;
    for (size_t at = text.find("NpcTalk : open"); at != std::string::npos;
         at = text.find("NpcTalk : open", at + 1))
        ++opens;
    EXPECT_EQ(opens, 1u) << text;

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(road.game / "Capture"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    const TalkShot shot = ReadTalkShot(shots[0]);
    ASSERT_EQ(shot.w, 1024);
    ASSERT_EQ(shot.h, 768);
    // The shopkeeper's portrait (4: sheet 0, cell 4) above the window, the
    // text panel's right edge and the option panel's lower right.
    const int x = 257, y = 240;
    EXPECT_TRUE(NearColour(shot.At(x + 128, y - 65 + 60), 0xE8C8A8))
        << std::hex << shot.At(x + 128, y - 65 + 60);
    EXPECT_TRUE(NearColour(shot.At(x + 495, y + 130), 0xF0E6CC)) << std::hex << shot.At(x + 495, y + 130);
    EXPECT_TRUE(NearColour(shot.At(x + 480, y + 262), 0x303848)) << std::hex << shot.At(x + 480, y + 262);

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
