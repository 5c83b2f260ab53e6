// The test server's chat, driven by scripted connections: whispers to a
// named character, shouts to all, party and guild lines back to the
// speaker, the server's shout from its standard input and a bot's line on
// the stepped clock.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "ServerClock.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// A bot two cells from where the sample characters stand.
constexpr const char* kChatZone = R"(map 1 64
patrol 100000
bot 5001 Chatty 0 0 10 22,24
)";

std::string ChatTextAt(const Msg& m, size_t at, size_t n) {
    if (m.size() < at + n)
        return {};
    const char* p = reinterpret_cast<const char*>(m.data() + at);
    return std::string(p, strnlen(p, n));
}

class TestServerChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << kChatZone;
        ASSERT_TRUE(server.Start(
            {std::string(VERHOLT_BINARY_DIR) + "/testserver", "--port", "0", "--web-port", "0", "--accounts",
             std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--config",
             (dir.path / "none.ini").string(), "--zone", (dir.path / "zone.txt").string(), "--stepped-clock"},
            {}, out, dir.path / "server.err", true));
        ASSERT_TRUE(e2e::WaitForText(out, "zone 127.0.0.1:", server, e2e::kStartTimeoutMs))
            << e2e::ReadText(out);
        std::smatch m;
        const std::string banner = e2e::ReadText(out);
        ASSERT_TRUE(std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
        loginPort = static_cast<uint16_t>(std::stoi(m[1]));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // A chat message of the client: the text at +8, more fields after it.
    static Msg ChatMessage(uint16_t wType, int nSize, const std::string& text) {
        Msg m(static_cast<size_t>(nSize), 0);
        m[0] = static_cast<uint8_t>(wType & 0xFF);
        m[1] = static_cast<uint8_t>(wType >> 8);
        std::memcpy(m.data() + 8, text.data(), std::min<size_t>(text.size(), 63));
        return m;
    }

    e2e::TempFolder dir{"verholt-e2e-chat"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerChatTest, WhispersShoutsAndGroupLines) {
    ScriptedZoneClient aria, hero;
    ASSERT_EQ(aria.Enter(loginPort, "hero", "secret", 0), 1001) << e2e::ReadText(out);
    ASSERT_EQ(hero.Enter(loginPort, "trio", "trio", 0), 1101) << e2e::ReadText(out);
    const std::string heroName = plat::Cp949FromUtf8("용사");
    // Both have arrived once each has learnt the other.
    const auto arrivalOf = [](int32_t id) {
        return [id](const Msg& m) { return ScriptedZoneClient::IntAt(m, 8) == id; };
    };
    ASSERT_FALSE(aria.WaitFor(260, arrivalOf(1101)).empty()) << e2e::ReadText(out);
    ASSERT_FALSE(hero.WaitFor(260, arrivalOf(1001)).empty()) << e2e::ReadText(out);

    // A whisper reaches the named character as "name : text".
    Msg whisper = ChatMessage(267, 88, "psst");
    std::memcpy(whisper.data() + 72, heroName.data(), heroName.size());
    ASSERT_TRUE(aria.SendBytes(whisper.data(), 88));
    const Msg heard = hero.WaitFor(267);
    ASSERT_EQ(heard.size(), 72u) << e2e::ReadText(out);
    EXPECT_EQ(ChatTextAt(heard, 8, 64), "Aria : psst");

    // A shout reaches both, on the channel.
    Msg shout = ChatMessage(268, 76, "hello all");
    ASSERT_TRUE(hero.SendBytes(shout.data(), 76));
    for (ScriptedZoneClient* c : {&aria, &hero}) {
        const Msg m = c->WaitFor(268);
        ASSERT_EQ(m.size(), 76u) << e2e::ReadText(out);
        EXPECT_EQ(ChatTextAt(m, 8, 64), heroName + " : hello all");
        EXPECT_EQ(m[72], 0);
    }

    // Party and guild lines come back to the speaker alone.
    Msg party = ChatMessage(269, 72, "ready");
    ASSERT_TRUE(aria.SendBytes(party.data(), 72));
    const Msg partyLine = aria.WaitFor(269);
    ASSERT_EQ(partyLine.size(), 76u) << e2e::ReadText(out);
    EXPECT_EQ(ScriptedZoneClient::IntAt(partyLine, 8), 1001);
    EXPECT_EQ(ChatTextAt(partyLine, 12, 64), "ready");
    Msg guild = ChatMessage(270, 72, "news");
    ASSERT_TRUE(aria.SendBytes(guild.data(), 72));
    const Msg guildLine = aria.WaitFor(270);
    ASSERT_EQ(guildLine.size(), 88u) << e2e::ReadText(out);
    EXPECT_EQ(ChatTextAt(guildLine, 8, 80), "Aria : news");

    // The server's shout from its standard input, with the scope given.
    ASSERT_TRUE(server.Write("shout 1 점검 안내\n"));
    for (ScriptedZoneClient* c : {&aria, &hero}) {
        const Msg m = c->WaitFor(268, [](const Msg& msg) { return msg.size() == 76 && msg[72] == 1; });
        ASSERT_EQ(m.size(), 76u) << e2e::ReadText(out);
        EXPECT_EQ(ChatTextAt(m, 8, 64), plat::Cp949FromUtf8("점검 안내"));
    }
    // Nothing else came to the hero: no party or guild line.
    for (const Msg& m : hero.Seen())
        EXPECT_TRUE((m[0] | m[1] << 8) != 269 && (m[0] | m[1] << 8) != 270);
}

// Once a minute at most, and not in the first minute after the arrival: the
// chat log is not to scroll by itself.
TEST_F(TestServerChatTest, ABotSaysALineNowAndThen) {
    e2e::ServerClock clock(server, out);
    ScriptedZoneClient aria;
    ASSERT_EQ(aria.Enter(loginPort, "hero", "secret", 0), 1001) << e2e::ReadText(out);
    ASSERT_FALSE(aria.WaitFor(260).empty()) << e2e::ReadText(out); // the bot is known
    ASSERT_TRUE(clock.Advance(59000));
    EXPECT_EQ(e2e::ReadText(out).find("send SM_266"), std::string::npos) << "a line in the first minute";
    ASSERT_TRUE(clock.Advance(1000));
    const Msg line = aria.WaitFor(266);
    ASSERT_EQ(line.size(), 76u) << e2e::ReadText(out);
    EXPECT_EQ(ScriptedZoneClient::IntAt(line, 8), 5001);
    EXPECT_FALSE(ChatTextAt(line, 12, 64).empty());
    // The next one a minute later.
    ASSERT_TRUE(clock.Advance(59000));
    const std::string text = e2e::ReadText(out);
    EXPECT_EQ(text.find("send SM_266"), text.rfind("send SM_266")) << "a second line within the minute";
    ASSERT_TRUE(clock.Advance(1000));
    EXPECT_EQ(aria.WaitFor(266).size(), 76u) << e2e::ReadText(out);
}

} // namespace
