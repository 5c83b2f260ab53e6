// Handing quests in at the village guard on the sample zone, end to end: the
// client (headless) enters as Handa, clicks the guard who fights the young
// wolf and reports its ready quest, hands in the repeatable one by action
// 102 and accepts the quest that the guard's letter leads to
// (e2e::kHandInRun). The server answers each request by its quest rules.
#include "NpcRuns.h"
#include "SampleRoad.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace questhandine2etest {

using e2e::ReadText;
using e2e::WaitForText;

TEST(QuestHandInE2eTest, TheGuardTakesBothReadyQuestsAndTheLetter) {
    e2e::SampleRoad road("verholt-e2e-quest-hand-in");
    const std::string zone = std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/zone.txt";
    ASSERT_TRUE(road.StartServer({"--zone", zone}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(e2e::ToCharacterSelectAs("handin", "handin") + e2e::kHandInRun, "none",
                                 {e2e::kNullGfx}));
    const auto out = [&road] { return ReadText(road.clientLog) + ReadText(road.serverOut); };
    ASSERT_TRUE(WaitForText(road.clientLog, "script: done", road.client, 3 * e2e::kStartTimeoutMs)) << out();
    EXPECT_EQ(ReadText(road.clientLog).find("script: line"), std::string::npos) << out();

    // The requests in order, each answered by the server's rules: the
    // report of 101 by its class 1, the repeatable 502 by class 3 (action
    // 102), and the accept of 121 (action 100).
    const std::string served = ReadText(road.serverOut);
    size_t at = 0;
    for (const char* line : {"quest request cmd 3 class 1 quest 101", "quest 101: handed in",
                             "quest request cmd 3 class 3 quest 502", "quest 502: handed in",
                             "quest request cmd 1 class 1 quest 121", "quest 121: accepted"}) {
        at = served.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << served;
    }
    // Each talk opened at the guard's first page, three times.
    const std::string log = ReadText(road.clientLog);
    size_t opens = 0;
    for (size_t i = log.find("NpcTalk : open kind(1) page(0)"); i != std::string::npos;
         i = log.find("NpcTalk : open kind(1) page(0)", i + 1))
        ++opens;
    EXPECT_EQ(opens, 3u) << log;

    road.client.Stop(SIGTERM, e2e::kStopTimeoutMs);
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace questhandine2etest
