// Charm making at the sample's charm maker, end to end: the client
// (headless) enters as Charmer, talks to the charm maker, opens the charm
// window by the conversation's line, chooses a product, fills its
// materials from the inventory by a click and makes it (e2e::kCharmRun).
#include "NpcRuns.h"
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace charmmakere2etest {

using e2e::ReadText;
using e2e::WaitForText;

TEST(CharmMakerE2eTest, TheCharmMakerMakesAStoneOfThreeCrystals) {
    e2e::SampleRoad road("verholt-e2e-charm-maker");
    const std::string zone = std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt";
    ASSERT_TRUE(road.StartServer({"--zone", zone}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(e2e::ToCharacterSelectAs("charm", "charm") + e2e::kCharmRun, "none",
                                 {e2e::kNullGfx}));
    const auto out = [&road] { return ReadText(road.clientLog) + ReadText(road.serverOut); };
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << out();
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << out();

    // The conversation's action opened the window; one request named the
    // stone (0x10009F1B = 268476187) and took the three crystals.
    EXPECT_NE(ReadText(road.clientLog).find("NpcTalk : action(31,-1)"), std::string::npos) << out();
    const std::string served = ReadText(road.serverOut);
    const size_t request = served.find("recv CM_435");
    ASSERT_NE(request, std::string::npos) << served;
    EXPECT_EQ(served.find("recv CM_435", request + 1), std::string::npos) << served;
    size_t gone = 0;
    for (size_t at = served.find("send SM_404", request); at != std::string::npos;
         at = served.find("send SM_404", at + 1))
        ++gone;
    EXPECT_EQ(gone, 3u) << served;
    EXPECT_NE(served.find("CM_435 makes item 268476187 serial 1000000003 at position 2", request),
              std::string::npos)
        << served;

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace charmmakere2etest
