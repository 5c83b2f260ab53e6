// Founding a guild and uploading its mark on the sample: the client
// (headless, OpenGL) enters by script, founds a guild from window 64, opens
// the mark list (65) and a new mark in the editor (66), picks a colour from
// the gradient, paints the canvas's middle cell and uploads the mark. The
// test server answers the founding and sends the mark back to every client
// as SM_433, which the client writes to its guild folder.
#include "SampleRoad.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace guildmarke2etest {

using e2e::Child;
using e2e::ReadText;
namespace fs = std::filesystem;

// After e2e::kToCharacterSelect: the first character; window 64's name box,
// the name, found; then the mark list, a new mark, the gradient's middle,
// the canvas's middle cell, upload.
constexpr const char* kGuildScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
open 64
wait window 64
click 64 6
type Heroes
click 64 7
wait notice 길드를 만들었습니다.
frames 10
open 65
wait window 65
click 65 7
wait window 66
click 66 3
click 66 1
frames 5
shot
click 66 10
frames 30
close
)";

// The 16 x 16 mark bitmap (24 bits, rows bottom-up): pixel (x, y) as 0xRRGGBB.
uint32_t MarkPixel(const std::string& bmp, int x, int y) {
    const size_t at = 54 + static_cast<size_t>((15 - y) * 48 + x * 3);
    if (bmp.size() < at + 3)
        return 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const unsigned char*>(bmp.data() + at);
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

int CountColour(const std::string& bmp, uint32_t rgb) {
    if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0)
        return -1;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, bmp.data() + 10, 4);
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    const int rows = h < 0 ? -h : h;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    if (w <= 0 || offset < 54 ||
        bmp.size() < static_cast<size_t>(offset) + stride * static_cast<size_t>(rows))
        return -1;
    int n = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bmp.data() + offset + stride * y + 3 * x);
            n += (static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]) == rgb ? 1 : 0;
        }
    return n;
}

TEST(GuildMarkE2eTest, AFoundedGuildsPaintedMarkComesBackAsSm433) {
    e2e::SampleRoad road{"verholt-e2e-guild-mark"};
    ASSERT_TRUE(road.StartServer({}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + kGuildScript));
    Child& client = road.client;
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("script: done"), std::string::npos) << ReadText(log);

    const std::string served = ReadText(road.serverOut);
    for (const char* line : {"recv CM_353", "found guild 100 colour", "send SM_353", "send SM_442",
                             "recv CM_432", "guild 100 mark version 2", "send SM_433"})
        EXPECT_NE(served.find(line), std::string::npos) << line << "\n" << served;

    // The yellow gradient's middle (64, 64) is (126, 126, 63): the painted
    // cell (8, 8); every other pixel of the new mark is white.
    constexpr uint32_t kPicked = 0x7E7E3F;
    const std::string mark = ReadText(road.game / "NGuild" / "0" / "100.bmp");
    ASSERT_EQ(mark.size(), 824u);
    EXPECT_EQ(MarkPixel(mark, 8, 8), kPicked);
    EXPECT_EQ(MarkPixel(mark, 7, 8), 0xFFFFFFu);
    EXPECT_EQ(MarkPixel(mark, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(CountColour(mark, 0xFFFFFF), 255);

    // The editor before the upload: the painted 9 x 9 cell, its pixel in the
    // mark's preview, the swatch and the colour under the cursor.
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(road.game / "Capture"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_GE(CountColour(ReadText(shots[0]), kPicked), 81 + 1 + 20 * 20);
}

} // namespace guildmarke2etest
