// The shopkeeper's travel service against the test server's zone: the
// client (headless, OpenGL) enters by script and talks to the shopkeeper;
// the option that asks for the service (the service NPC's request, sub-code
// 1 with his kind and id) sends CM_272 and the server's SM_272
// opens the list of seven destinations in the conversation window; a click
// on the first line sends CM_TELEPORTER, the server answers SM_273 and
// SM_WARP, and the client loads the indoor map and reports itself ready.
#include "SampleRoad.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// At 1024 x 768 the conversation window's corner is (257, 240): option 2
// is the line from y 424, the service list's line 0 the one from y 394.
// After e2e::kToCharacterSelect.
constexpr const char* kServiceScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
wait at 20 24
npc 55 5070
wait log NpcTalk : open kind(55) page(20)
frames 5
point 300 431
wait log NpcTalk : service kind(5)
frames 5
point 300 400
wait log RecvMsg : SM_WARP, MAP_ID(2)
mark warped
)";

size_t Count(const std::string& text, const std::string& what, size_t from = 0) {
    size_t n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(NpcServiceE2eTest, ATravelLineWarpsToItsMap) {
    e2e::SampleRoad road{"verholt-e2e-npc-service"};
    // The sample zone's map, the shopkeeper and the service lines.
    std::ifstream sample(std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt");
    std::string zoneText;
    for (std::string line; std::getline(sample, line);) {
        if (line.rfind("map ", 0) == 0)
            zoneText += line + "\npatrol 100000\n";
        else if (line.rfind("npc 5070 ", 0) == 0 || line.rfind("service ", 0) == 0 ||
                 line.rfind("teleport ", 0) == 0)
            zoneText += line + "\n";
    }
    ASSERT_NE(zoneText.find("teleport 5 0 2 528"), std::string::npos) << zoneText;
    const fs::path zone = road.dir.path / "zone.txt";
    std::ofstream(zone) << zoneText;
    ASSERT_TRUE(road.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(
        road.StartClient(std::string(e2e::kToCharacterSelect) + kServiceScript, "none", {e2e::kNullGfx}));
    const fs::path& log = road.clientLog;
    ASSERT_TRUE(WaitForText(log, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << ReadText(log);
    EXPECT_EQ(ReadText(log).find("script: line"), std::string::npos) << ReadText(log);
    // The new map loaded: the client reports itself ready a second time.
    const fs::path& server = road.serverOut;
    ASSERT_TRUE(WaitForText(server, "warp to map 2 cell 528", road.server, e2e::kStartTimeoutMs))
        << ReadText(server);
    const size_t warp = ReadText(server).find("warp to map 2 cell 528");
    ASSERT_TRUE(e2e::WaitInFolder(
        server.parent_path(), [&] { return Count(ReadText(server), "recv CM_WARP_READY", warp) >= 1; },
        e2e::kStartTimeoutMs))
        << ReadText(server);

    const std::string text = ReadText(server);
    const size_t request = text.find("npc service sub-code 1 first 55 second 5070");
    const size_t answer = text.find("SM_272", request);
    const size_t teleport = text.find("teleporter kind 5 line 0 npc 5070");
    const size_t reply = text.find("SM_273", teleport);
    ASSERT_NE(request, std::string::npos) << text;
    ASSERT_NE(answer, std::string::npos) << text;
    ASSERT_NE(teleport, std::string::npos) << text;
    EXPECT_LT(answer, teleport);
    ASSERT_NE(reply, std::string::npos) << text;
    EXPECT_LT(reply, warp);
    // The conversation closed for the request; the service ended with the reply.
    const std::string client = ReadText(log);
    EXPECT_NE(client.find("NpcTalk : action(12,-1)"), std::string::npos) << client;
    EXPECT_LT(client.find("NpcTalk : close"), client.find("NpcTalk : service kind(5)"));

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace
