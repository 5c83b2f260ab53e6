// The test server's item billing lists, item service and the item mall's
// stand-in site, driven by scripted connections and plain HTTP requests.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"
#include "fixtures/LocalHttp.h"
#include "net/ZoneEntry.h"

#include <gtest/gtest.h>
#include <regex>

namespace serverbillingtest {

using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

constexpr int32_t kAria = 1001;
// The site's login form takes the digest and not the password, and it belongs to the same "secret"
// that hero uses to enter the zone.
constexpr const char* kSecretDigest = "5eb65d433a752f20d1da4eb86c784c8a"; // MD5 of "secret"

class TestServerBillingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path / "zone.txt") << "map 1 64\n";
        // Port 0 lets the system choose a free port, so parallel runs don't collide. The number is
        // then taken from the banner, which is read once without waiting and so must be in the
        // output when StartServer returns.
        ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort,
                                           false, {"--web-port", "0"}));
        std::smatch m;
        const std::string banner = Out();
        ASSERT_TRUE(std::regex_search(banner, m, std::regex("web 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
        webPort = static_cast<uint16_t>(std::stoi(m[1]));
    }
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    std::string Out() { return e2e::ReadText(dir.path / "server.out"); }
    bool Logged(const std::string& text) {
        return e2e::WaitForText(dir.path / "server.out", text, server, e2e::kStartTimeoutMs);
    }
    // The billing replies to a list request: (accCnt, acc, code) each.
    static std::vector<std::tuple<int, int32_t, int32_t>> List(ScriptedZoneClient& c) {
        std::vector<std::tuple<int, int32_t, int32_t>> out;
        if (!c.SendInts(445, 16, {{8, 0}}))
            return out;
        for (;;) {
            const Msg m = c.WaitFor(445);
            if (m.size() != 24)
                return out;
            out.emplace_back(m[9], ScriptedZoneClient::IntAt(m, 12), ScriptedZoneClient::IntAt(m, 16));
            if (m[9] == 0 || static_cast<int>(out.size()) >= m[9])
                return out;
        }
    }
    // An empty message means that the request could not be sent or was not answered. The callers
    // check for 24 bytes before they read a field.
    static Msg Billing(ScriptedZoneClient& c, uint8_t cmd, int32_t acc) {
        if (!c.SendInts(445, 16, {{8, cmd}, {12, acc}}))
            return {};
        return c.WaitFor(445);
    }

    e2e::TempFolder dir{"verholt-testserver-billing"};
    e2e::Child server;
    uint16_t loginPort = 0;
    uint16_t webPort = 0;
};

TEST_F(TestServerBillingTest, BillingListsAreTakenOutOrRefused) {
    using Entry = std::tuple<int, int32_t, int32_t>;
    {
        // The block ends this connection's life before the same account logs in again below.
        ScriptedZoneClient hero;
        ASSERT_EQ(hero.Enter(loginPort, "hero", "secret", 0), kAria) << Out();
        EXPECT_EQ(List(hero),
                  (std::vector<Entry>{{3, 5001, 0x10001000}, {3, 5002, 0x10009D00}, {3, 5003, 0x10009C00}}));

        // The cases build on each other. Command 1 takes 5002 out and gets answer 1 with the
        // item's code; the same request again finds nothing and gets 3 with code 0, as does the
        // unknown 9999. Command 2 on 5001 gets answer 2.
        const struct {
            uint8_t cmd;
            int32_t acc;
            int answer;
            int32_t code;
        } kCases[] = {{1, 5002, 1, 0x10009D00}, {1, 5002, 3, 0}, {2, 5001, 2, 0x10001000}, {1, 9999, 3, 0}};
        for (const auto& c : kCases) {
            const Msg m = Billing(hero, c.cmd, c.acc);
            ASSERT_EQ(m.size(), 24u) << Out();
            EXPECT_EQ(m[8], c.answer) << int(c.cmd) << " " << c.acc;
            EXPECT_EQ(m[9], 0);
            EXPECT_EQ(ScriptedZoneClient::IntAt(m, 16), c.code) << int(c.cmd) << " " << c.acc;
        }
    }
    // The list is the account's: the next log-in sees it without the entry.
    ScriptedZoneClient again;
    ASSERT_EQ(again.Enter(loginPort, "hero", "secret", 0), kAria) << Out();
    // Only 5002 is gone, so the total falls from 3 to 2. Entry 5001 is still there, which shows
    // that command 2 doesn't remove it.
    EXPECT_EQ(List(again), (std::vector<Entry>{{2, 5001, 0x10001000}, {2, 5003, 0x10009C00}}));

    ScriptedZoneClient trio, twin;
    ASSERT_GT(trio.Enter(loginPort, "trio", "trio", 0), 0) << Out();
    EXPECT_EQ(List(trio), (std::vector<Entry>{{1, 5001, 0x10009D01}}));
    ASSERT_GT(twin.Enter(loginPort, "twin", "twin", 0), 0) << Out();
    // An account without entries still gets one reply, and List turns it into this entry of zeros.
    EXPECT_EQ(List(twin), (std::vector<Entry>{{0, 0, 0}}));
}

TEST_F(TestServerBillingTest, ItemServicePutsTakesAndCloses) {
    ScriptedZoneClient c;
    ASSERT_EQ(c.Enter(loginPort, "hero", "secret", 0), kAria) << Out();
    // Kind goes into byte 8 and the cell into byte 10, because the shift by 16 skips byte 9. Kind
    // 2 with cell 95 is 2 + 95 * 65536 = 6225922.
    const auto request = [&](uint8_t kind, uint8_t cell, int32_t code, int32_t serial) {
        return c.SendInts(449, 20, {{8, kind | cell << 16}, {12, code}, {16, serial}});
    };
    ASSERT_TRUE(request(2, 95, 0x10009D00, 777));
    Msg m = c.WaitFor(449);
    ASSERT_EQ(m.size(), 1180u) << Out();
    // The answer's code is 5 above the request's kind in all three cases here: 2 brings 7, 3
    // brings 8 and 5 brings 10.
    EXPECT_EQ(m[8], 7);
    EXPECT_EQ(ScriptedZoneClient::IntAt(m, 12), 777);
    EXPECT_EQ(ScriptedZoneClient::IntAt(m, 16), 0x10009D00);
    // Entries start at offset 12 and are 12 bytes long, with the serial first, the code 4 bytes in
    // and the cell in the last byte. The second entry has 255 as its cell, which marks it as
    // unused.
    EXPECT_EQ(m[12 + 11], 95);
    EXPECT_EQ(m[24 + 11], 255);

    // A cell past the grid and a taken cell are refused without an answer;
    // taking the item back empties the list.
    ASSERT_TRUE(request(2, 96, 0x10009D00, 778));
    ASSERT_TRUE(Logged("CM_449 put refused")) << Out();
    // The item is found by code and serial: the request says cell 0 although it was put in cell
    // 95.
    ASSERT_TRUE(request(3, 0, 0x10009D00, 777));
    m = c.WaitFor(449);
    ASSERT_EQ(m.size(), 1180u);
    EXPECT_EQ(m[8], 8);
    EXPECT_EQ(m[12 + 11], 255);
    ASSERT_TRUE(request(5, 0, 0, 0));
    m = c.WaitFor(449);
    ASSERT_EQ(m.size(), 1180u);
    EXPECT_EQ(m[8], 10);
}

TEST_F(TestServerBillingTest, StandInSiteChecksTheMallLoginAndServesItsPages) {
    const auto post = [&](const std::string& body) {
        return LocalHttpExchange(webPort,
                                 "POST /mall/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(webPort) +
                                     "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                     "Content-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    // Calling rfind with position 0 looks only at the very start, so a result of 0 means that the
    // reply begins with this status line.
    EXPECT_EQ(post(std::string("user_id=hero&user_pw=") + kSecretDigest).rfind("HTTP/1.1 200 ", 0), 0u);
    EXPECT_TRUE(Logged("mall login hero ok")) << Out();
    EXPECT_EQ(post("user_id=hero&user_pw=00000000000000000000000000000000").rfind("HTTP/1.1 403 ", 0), 0u);
    EXPECT_TRUE(Logged("mall login hero refused")) << Out();
    // The escape %3C is decoded to a "<", which the log then shows as "?". The expected line
    // checks both steps.
    EXPECT_EQ(post("user_id=nobody%3C&user_pw=x").rfind("HTTP/1.1 403 ", 0), 0u);
    EXPECT_TRUE(Logged("mall login nobody? refused")) << Out();

    for (const char* path : {"/billing", "/mall/page0", "/mall/page1"})
        EXPECT_EQ(LocalHttpGet(webPort, path).rfind("HTTP/1.1 200 ", 0), 0u) << path;
    EXPECT_EQ(LocalHttpGet(webPort, "/other").rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_TRUE(Logged("web GET /other")) << Out();
    // This has to come after the logins, so that the whole output they caused is searched. The
    // digest may not appear in it, even though the log names the user.
    EXPECT_EQ(Out().find(kSecretDigest), std::string::npos);
}

} // namespace serverbillingtest

namespace serverbillingtest {

// The four steps are sent without any request from the client. The two 448 messages are told apart
// only by their order, so step 20 must come before step 30.
TEST(TestServerItemSteps, ZoneStepsSendTheBillingNoticeTheServiceAndTheDungeonNames) {
    e2e::TempFolder dir{"verholt-testserver-item-steps"};
    std::ofstream(dir.path / "zone.txt") << "map 1 64\n"
                                            "step 0 billing 0x100DA111\n"
                                            "step 10 service 6 5000 0x10001000:0 0x10009D00:95\n"
                                            "step 20 itemservice 6 0 - - Cave - - XXXXXXXXXXXX\n"
                                            "step 30 itemservice 1 11\n";
    e2e::Child server;
    uint16_t loginPort = 0;
    ASSERT_TRUE(zoneentry::StartServer(server, dir.path, (dir.path / "zone.txt").string(), loginPort));
    ScriptedZoneClient c;
    ASSERT_EQ(c.Enter(loginPort, "hero", "secret", 0), kAria) << e2e::ReadText(dir.path / "server.out");

    const Msg billing = c.WaitFor(445);
    ASSERT_EQ(billing.size(), 24u);
    EXPECT_EQ(billing[8], 4);
    EXPECT_EQ(ScriptedZoneClient::IntAt(billing, 16), 0x100DA111);

    // In the service step 6 lands in byte 9 and 5000 in the last four bytes, at 1176. The pairs
    // are item code and cell and fill the entries in the order written; the third entry keeps 255,
    // as only two were given.
    const Msg service = c.WaitFor(449);
    ASSERT_EQ(service.size(), 1180u);
    EXPECT_EQ(service[8], 0);
    EXPECT_EQ(service[9], 6);
    EXPECT_EQ(ScriptedZoneClient::IntAt(service, 16), 0x10001000);
    EXPECT_EQ(service[12 + 11], 0);
    EXPECT_EQ(ScriptedZoneClient::IntAt(service, 28), 0x10009D00);
    EXPECT_EQ(service[24 + 11], 95);
    EXPECT_EQ(service[36 + 11], 255);
    EXPECT_EQ(ScriptedZoneClient::IntAt(service, 1176), 5000);

    const Msg names = c.WaitFor(448);
    ASSERT_EQ(names.size(), 132u);
    EXPECT_EQ(names[8], 6);
    // Names are 12 bytes wide and start at offset 10. "Cave" is the third, so it begins at 10 + 2
    // * 12 = 34, and a "-" leaves its field empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.data() + 10 + 24), 4), "Cave");
    // The sixth name fills all 12 bytes and leaves no room for a terminating zero. The string is
    // therefore built with a fixed length, as reading on to a zero could run into the next field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.data() + 10 + 60), 12), std::string(12, 'X'));
    EXPECT_EQ(names[10], 0);
    const Msg result = c.WaitFor(448);
    ASSERT_EQ(result.size(), 132u);
    EXPECT_EQ(result[8], 1);
    EXPECT_EQ(result[9], 11);
    server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace serverbillingtest
