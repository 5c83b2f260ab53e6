// The test server's answers to the horse requests, driven by two scripted
// connections: the three horse actions by state, naming with the refused
// names, sending a horse away, the gear request, and the riding bot's
// mount on arrival and its horse change as a step.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int32_t kHero = 1001, kTrio = 1101;

constexpr const char* kHorseRulesZone = R"(map 1 64
patrol 100000
horse 1001 Dun 4 3 80 1 2 0xC007,0xD009
horse 1001 Bay 0 1 10 0 5
horse 1101 Ash 2 1 0 0 3
refusedhorsename Badname Rude
bot 9001 Rider 0 0 30 22,22 riding
ridebot 9001 Nightmane 6 0xE007,0xF007
ridestep 300 9001 Mistmane 7 0x333,0x444
)";

Msg Request(uint16_t type, size_t size) {
    Msg m(size, 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}

// 369: +8 the kind, +9 the name; 427: +8 the name, +20 the kind.
bool SendAction(ScriptedZoneClient& c, int kind, const char* name) {
    Msg m = Request(369, 24);
    m[8] = static_cast<uint8_t>(kind);
    std::memcpy(m.data() + 9, name, std::strlen(name));
    return c.SendBytes(m.data(), static_cast<int>(m.size()));
}

bool SendName(ScriptedZoneClient& c, const char* name) {
    Msg m = Request(427, 24);
    std::memcpy(m.data() + 8, name, std::strlen(name));
    return c.SendBytes(m.data(), static_cast<int>(m.size()));
}

std::string NameAt(const Msg& m, size_t at) {
    return m.size() < at + 12 ? ""
                              : std::string(reinterpret_cast<const char*>(m.data() + at),
                                            strnlen(reinterpret_cast<const char*>(m.data() + at), 12));
}

size_t CountOf(const ScriptedZoneClient& c, uint16_t type) {
    return static_cast<size_t>(std::count_if(c.Seen().begin(), c.Seen().end(),
                                             [type](const Msg& m) { return (m[0] | m[1] << 8) == type; }));
}

class TestServerHorseRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kHorseRulesZone;
        uint16_t loginPort = 0;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
        ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), kHero) << e2e::ReadText(out);
        ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), kTrio) << e2e::ReadText(out);
        // Both have arrived once the riding bot mounted for them.
        for (ScriptedZoneClient* c : {&a, &b})
            ASSERT_FALSE(
                c->WaitFor(370, [](const Msg& r) { return ScriptedZoneClient::IntAt(r, 8) == 9001; }).empty())
                << e2e::ReadText(out);
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // The next message of the type about a rider.
    static Msg NextAbout(ScriptedZoneClient& c, uint16_t type, int32_t id) {
        return c.WaitFor(type, [id](const Msg& m) { return ScriptedZoneClient::IntAt(m, 8) == id; });
    }

    e2e::TempFolder dir{"verholt-e2e-horse-rules"};
    e2e::Child server;
    std::filesystem::path out = dir.path / "server.out"; // the server's log
    ScriptedZoneClient a, b;
};

TEST_F(TestServerHorseRulesTest, ActionsByTheHorsesState) {
    struct Step {
        const char* what;
        ScriptedZoneClient* from;
        int32_t id;
        int kind;
        const char* name;
        uint16_t answer; // 370 or 368 to both connections, 0 none
        int mode;
    };
    const Step steps[] = {
        {"kind 1 on state 4: mounted", &a, kHero, 1, "Dun", 370, 3},
        {"kind 1 again (state 0): nothing", &a, kHero, 1, "Dun", 0, 0},
        {"kind 2 on state 0: nothing", &a, kHero, 2, "Dun", 0, 0},
        {"kind 0 on state 0: left", &a, kHero, 0, "Dun", 368, 0},
        {"an unknown horse: nothing", &a, kHero, 0, "Nobody", 0, 0},
        {"another owner's horse: nothing", &a, kHero, 2, "Ash", 0, 0},
        {"kind 2 on state 2: mounted", &b, kTrio, 2, "Ash", 370, 2},
        {"kind 1 on state 8 (4 + 4): mounted", &a, kHero, 1, "Dun", 370, 3},
    };
    size_t seen370 = CountOf(a, 370), seen368 = CountOf(a, 368);
    for (const Step& s : steps) {
        ASSERT_TRUE(SendAction(*s.from, s.kind, s.name)) << s.what;
        if (s.answer == 0)
            continue;
        for (ScriptedZoneClient* c : {&a, &b}) {
            const Msg m = NextAbout(*c, s.answer, s.id);
            ASSERT_FALSE(m.empty()) << s.what << e2e::ReadText(out);
            if (s.answer == 370) {
                EXPECT_EQ(NameAt(m, 12), s.name) << s.what;
                EXPECT_EQ(m[25], s.mode) << s.what;
            }
        }
        // The steps without an answer sent nothing in between.
        (s.answer == 370 ? seen370 : seen368) += 1;
        EXPECT_EQ(CountOf(a, 370), seen370) << s.what;
        EXPECT_EQ(CountOf(a, 368), seen368) << s.what;
    }
    // The mount carries the look and the gear (+32 the first item, +28 the second).
    const auto mount = std::find_if(a.Seen().begin(), a.Seen().end(), [](const Msg& m) {
        return (m[0] | m[1] << 8) == 370 && ScriptedZoneClient::IntAt(m, 8) == kHero;
    });
    ASSERT_NE(mount, a.Seen().end());
    EXPECT_EQ((*mount)[24], 1 << 5 | 2);
    EXPECT_EQ(ScriptedZoneClient::IntAt(*mount, 32), 0xC007);
    EXPECT_EQ(ScriptedZoneClient::IntAt(*mount, 28), 0xD009);
}

TEST_F(TestServerHorseRulesTest, NamingDismissAndGear) {
    struct Naming {
        const char* name;
        int state; // the answer's record state
        const char* recordName;
    };
    // The current horse is the first, "Dun" in state 4.
    for (const Naming& n :
         {Naming{"Badname", 255, "Dun"}, Naming{"Swift", 4, "Swift"}, Naming{"Rude", 255, "Swift"}}) {
        ASSERT_TRUE(SendName(a, n.name));
        const Msg m = a.WaitFor(427);
        ASSERT_EQ(m.size(), 144u) << n.name << e2e::ReadText(out);
        EXPECT_EQ(ScriptedZoneClient::IntAt(m, 8), kHero) << n.name;
        EXPECT_EQ(NameAt(m, 12), n.recordName) << n.name;
        EXPECT_EQ(m[24], n.state) << n.name;
        EXPECT_EQ(m[31], 1 << 5 | 2) << n.name << ": the whole look byte";
    }
    // The new name is the horse's name for the actions.
    ASSERT_TRUE(SendAction(a, 1, "Swift"));
    ASSERT_FALSE(NextAbout(b, 370, kHero).empty()) << e2e::ReadText(out);

    // The gear request: the inventory item of the serial (the sample's first
    // inventory item, code 3010), with the current horse's kind.
    ASSERT_TRUE(a.SendInts(338, 12, {{8, 1234567}}));
    ASSERT_TRUE(a.SendInts(338, 12, {{8, kHero * 100 + 9}}));
    const Msg gear = NextAbout(b, 338, kHero);
    ASSERT_EQ(gear.size(), 24u) << e2e::ReadText(out);
    EXPECT_EQ(gear[12], 0);
    EXPECT_EQ(ScriptedZoneClient::IntAt(gear, 16), 3010);
    EXPECT_EQ(gear[20], 2);
    EXPECT_EQ(CountOf(b, 338), 1u) << "an unknown serial is not answered";

    // Sent away: both hear it.
    ASSERT_TRUE(a.SendInts(429, 8, {}));
    for (ScriptedZoneClient* c : {&a, &b})
        ASSERT_FALSE(NextAbout(*c, 429, kHero).empty()) << e2e::ReadText(out);
}

TEST_F(TestServerHorseRulesTest, TheRidingBotMountsAndChangesItsHorse) {
    const auto bot = std::find_if(a.Seen().begin(), a.Seen().end(), [](const Msg& m) {
        return (m[0] | m[1] << 8) == 370 && ScriptedZoneClient::IntAt(m, 8) == 9001;
    });
    ASSERT_NE(bot, a.Seen().end());
    EXPECT_EQ(NameAt(*bot, 12), "Nightmane");
    EXPECT_EQ((*bot)[24], 6);
    EXPECT_EQ((*bot)[25], 1);
    EXPECT_EQ(ScriptedZoneClient::IntAt(*bot, 32), 0xE007);
    EXPECT_EQ(ScriptedZoneClient::IntAt(*bot, 28), 0xF007);
    const Msg change = NextAbout(a, 428, 9001);
    ASSERT_EQ(change.size(), 36u) << e2e::ReadText(out);
    EXPECT_EQ(NameAt(change, 12), "Mistmane");
    EXPECT_EQ(change[24], 7);
    EXPECT_EQ(ScriptedZoneClient::IntAt(change, 28), 0x333);
    EXPECT_EQ(ScriptedZoneClient::IntAt(change, 32), 0x444);
}

} // namespace
