// The test server's mail and NPC learning, driven by a scripted connection:
// the mail account's twelve letters at arrival, a letter read, its
// attachment taken (and marked taken when read again), a letter deleted and
// one sent; learning at the NPC answered with the skill learned.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "net/ZoneEntry.h"

#include <cstring>
#include <gtest/gtest.h>

namespace testservermail {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr const char* kMailZone = "map 1 64\npatrol 100000\n";

class TestServerMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kMailZone;
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    static Msg Command(ScriptedZoneClient& c, int nCommand, int nLetter, uint16_t wAnswer) {
        if (!c.SendInts(457, 24, {{8, nCommand}, {12, nLetter}}))
            return {};
        return c.WaitFor(wAnswer);
    }

    e2e::TempFolder dir{"verholt-e2e-mail-server"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerMailTest, LettersAreReadTakenDeletedAndSent) {
    ScriptedZoneClient a;
    ASSERT_EQ(a.Enter(loginPort, "servicemail", "servicemail", 0), 1162) << e2e::ReadText(out);
    std::vector<int32_t> ids;
    for (int i = 0; i < 12; ++i) {
        const Msg letter = a.WaitFor(460);
        ASSERT_EQ(letter.size(), 56u) << i;
        ids.push_back(ScriptedZoneClient::IntAt(letter, 8));
        // Even letters unread, odd ones read; the marks name what a letter
        // holds (1 an item, 2 money, 3 both); the days left count down.
        EXPECT_EQ(ScriptedZoneClient::IntAt(letter, 48), i % 2) << i;
        EXPECT_EQ(letter[52], i % 3 + 1) << i;
        EXPECT_EQ(letter[53], 30 - i) << i;
    }
    EXPECT_EQ(ids.front(), 901);
    EXPECT_EQ(ids.back(), 912);

    // The twelfth letter holds an item and money, not yet taken.
    struct Read {
        int32_t nItem;
        int32_t nMoney;
        uint8_t byTaken;
    };
    const auto read = [&](int nLetter) {
        const Msg m = Command(a, 2, nLetter, 461);
        if (m.size() != 464 || ScriptedZoneClient::IntAt(m, 8) != nLetter)
            return Read{-1, -1, 255};
        return Read{ScriptedZoneClient::IntAt(m, 444), ScriptedZoneClient::IntAt(m, 448), m[452]};
    };
    Read r = read(912);
    EXPECT_EQ(r.nItem, 0x10009D00);
    EXPECT_EQ(r.nMoney, 5000);
    EXPECT_EQ(r.byTaken, 0);
    const Msg taken = Command(a, 4, 912, 457);
    EXPECT_EQ(ScriptedZoneClient::IntAt(taken, 8), 4);
    EXPECT_EQ(ScriptedZoneClient::IntAt(taken, 12), 912);
    EXPECT_EQ(read(912).byTaken, 1);
    // Letters 3k + 2 hold money alone.
    r = read(902);
    EXPECT_EQ(r.nItem, 0);
    EXPECT_EQ(r.nMoney, 5000);

    const Msg deleted = Command(a, 3, 902, 457);
    EXPECT_EQ(ScriptedZoneClient::IntAt(deleted, 8), 3);
    EXPECT_EQ(ScriptedZoneClient::IntAt(deleted, 12), 902);
    // A deleted letter is no longer read.
    ASSERT_TRUE(a.SendInts(457, 24, {{8, 2}, {12, 902}}));

    std::vector<uint8_t> letter(492, 0);
    letter[0] = 459 & 0xFF;
    letter[1] = 459 >> 8;
    std::memcpy(letter.data() + 8, "Sender12", 8);
    std::memcpy(letter.data() + 20, "Thanks", 6);
    ASSERT_TRUE(a.SendBytes(letter.data(), 492));
    const Msg sent = a.WaitFor(457);
    EXPECT_EQ(ScriptedZoneClient::IntAt(sent, 8), 0);
    // A letter whose money the character lacks is refused with sub-code 7,
    // which the client tells as the money being short.
    const int32_t tooMuch = 2000000000;
    std::vector<uint8_t> costly(492, 0); // a sent buffer is ciphered in place
    costly[0] = 459 & 0xFF;
    costly[1] = 459 >> 8;
    std::memcpy(costly.data() + 8, "Sender12", 8);
    std::memcpy(costly.data() + 488, &tooMuch, sizeof(tooMuch));
    ASSERT_TRUE(a.SendBytes(costly.data(), 492));
    const Msg refused = a.WaitFor(457);
    EXPECT_EQ(ScriptedZoneClient::IntAt(refused, 8), 7);

    // Learning at the NPC (253) answers with the skill learned.
    std::vector<uint8_t> learn(16, 0);
    learn[0] = 356 & 0xFF;
    learn[1] = 356 >> 8;
    learn[8] = 253;
    learn[12] = 39;
    ASSERT_TRUE(a.SendBytes(learn.data(), 16));
    const Msg learned = a.WaitFor(378);
    EXPECT_EQ(ScriptedZoneClient::IntAt(learned, 8), 39);
    ASSERT_TRUE(a.SendInts(319, 16, {{8, 282}, {12, 4242}}));
    ASSERT_TRUE(e2e::WaitForText(out, "CM_319 kind 282 value 4242", server, e2e::kStartTimeoutMs))
        << e2e::ReadText(out);
    const std::string text = e2e::ReadText(out);
    EXPECT_NE(text.find("CM_459 to Sender12 title Thanks"), std::string::npos) << text;
    EXPECT_EQ(text.find("SM_461", text.find("CM_457 2 letter 902", text.find("CM_457 3 letter 902"))),
              std::string::npos)
        << text;
}

} // namespace testservermail
