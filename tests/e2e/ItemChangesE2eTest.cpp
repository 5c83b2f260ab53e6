// Item changes on the road into the world: the client (headless, OpenGL)
// logs in to the account whose two characters hold one sword, which its
// item-serial check reports once; in the world the potion key uses a
// recovery booster (CM_319) that the answer takes out of the inventory, and
// a pick-up posts the gained line over the world, seen in the screenshot.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace itemchangese2e {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// A guard kills a wolf beside the start (20, 24) at once: its sword lies
// within reach, west of it.
constexpr const char* kItemZone = R"(map 1 64
patrol 100000
npc 7001 1 10,10 400 passive
npc 7002 0 22,22 10 passive
loot 7002 0 0x10001000
step 0 fight 7001 7002 50
)";

// After the road to the select screen as "dupe": Gemma (slot 0) holds two
// recovery boosters at inventory positions 20 and 21 (serials 116012, 116013).
constexpr const char* kItemScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item inventory 20 116012
wait item inventory 21 116013
key 4
wait item inventory 20 0
wait drop 268439552
shot
key `
wait notice [Gemma]
shot
mark done
)";

// Pixels of the notice band (channel 0 is drawn from y 102, centred) that
// changed between two screenshots.
int ChangedInNoticeBand(const e2e::Shot& a, const e2e::Shot& b) {
    return a.CountChanged(b, a.w / 4, 100, a.w * 3 / 4, 122);
}

TEST(ItemChangesE2eTest, SerialCheckPotionKeyAndPickUpNotice) {
    e2e::SampleRoad road{"verholt-e2e-item-changes"};
    const fs::path& dir = road.dir.path;
    std::ofstream(dir / "zone.txt") << kItemZone;
    ASSERT_TRUE(road.StartServer({"--zone", (dir / "zone.txt").string()}, {"screen=2"}));
    std::string road2 = e2e::kToCharacterSelect;
    for (const char* word : {"type hero", "type secret"})
        road2.replace(road2.find(word), std::strlen(word), "type dupe");
    ASSERT_TRUE(road.StartClient(road2 + kItemScript));
    auto& client = road.client;
    auto& server = road.server;
    const fs::path& log = road.clientLog;
    const fs::path& serverOut = road.serverOut;
    ASSERT_TRUE(WaitForText(log, "script: done", client, 3 * e2e::kStartTimeoutMs))
        << ReadText(log) << ReadText(serverOut);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);

    const std::string out = ReadText(serverOut);
    // The list of two characters holding one sword: one report of one pair.
    const std::string report = "CM_132 item serial report total 2 entries 2";
    EXPECT_NE(out.find(report), std::string::npos) << out;
    EXPECT_EQ(out.find(report), out.rfind(report)) << "reported once";
    EXPECT_NE(out.find("recv CM_319"), std::string::npos);
    EXPECT_NE(out.find("CM_319 uses item 268475657 serial 116012"), std::string::npos) << out;
    EXPECT_NE(out.find("pick-up gains item 268439552"), std::string::npos) << out;

    const std::vector<fs::path> shots = e2e::Screenshots(road.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const e2e::Shot before = e2e::ReadShot(shots[0]), after = e2e::ReadShot(shots[1]);
    ASSERT_EQ(after.w, 1024);
    ASSERT_EQ(after.h, 768);
    ASSERT_EQ(before.px.size(), after.px.size());
    // The gained line's glyphs in the notice band.
    EXPECT_GE(ChangedInNoticeBand(before, after), 100);

    client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace itemchangese2e
