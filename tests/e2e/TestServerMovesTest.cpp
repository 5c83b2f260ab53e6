// The test server's zone players, driven by scripted connections: the move
// rules (accepted, refused), and two connections seeing each other: arrival,
// relayed moves and head turns, the answer to a request and the leave; the
// zone file's player lines.
#include "ChildProcess.h"
#include "ScriptedZoneClient.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

namespace fs = std::filesystem;
using e2e::ScriptedZoneClient;
using Msg = ScriptedZoneClient::Msg;

// Cells go over the wire as row * W + column, so W has to match the 64 on the zone text's map
// line.
constexpr int W = 64;
constexpr int kStart = 24 * W + 20; // where the sample characters stand

// Pairs are column,row: 21,25 is cell 25 * 64 + 21 = 1621, the one the blocked-cell move aims at.
constexpr const char* kZone = R"(map 1 64
patrol 100000
block 21,25 40,40
)";

class TestServerMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the server starts.
        std::ofstream(dir.path / "zone.txt") << kZone;
        ASSERT_TRUE(server.Start(
            {std::string(VERHOLT_BINARY_DIR) + "/testserver", "--port", "0", "--web-port", "0", "--accounts",
             std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--config",
             (dir.path / "none.ini").string(), "--zone", (dir.path / "zone.txt").string()},
            {}, out, dir.path / "server.err"));
        // Port 0 lets the system pick free ports, so the real login port is known only from the
        // server's output, once it is up.
        ASSERT_TRUE(e2e::WaitForText(out, "zone 127.0.0.1:", server, e2e::kStartTimeoutMs))
            << e2e::ReadText(out);
        std::smatch m;
        // The match results point into this string, so it needs a name and must outlive the use of
        // m[1] below.
        const std::string banner = e2e::ReadText(out);
        ASSERT_TRUE(std::regex_search(banner, m, std::regex("login 127\\.0\\.0\\.1:([0-9]+)"))) << banner;
        loginPort = static_cast<uint16_t>(std::stoi(m[1]));
    }
    // Runs even when SetUp failed half way.
    void TearDown() override { server.Stop(SIGTERM, e2e::kStopTimeoutMs); }

    // The next SM_257 about id.
    static Msg Next257(ScriptedZoneClient& c, int32_t id) {
        // The id filter matters because a connection gets 257 both for its own moves and for other
        // players'. An empty result means none came.
        return c.WaitFor(257, [id](const Msg& m) { return ScriptedZoneClient::IntAt(m, 8) == id; });
    }

    // Declared first: out is built from dir.path, and the folder is destroyed only after the
    // server object.
    e2e::TempFolder dir{"verholt-e2e-moves"};
    e2e::Child server;
    fs::path out = dir.path / "server.out";
    uint16_t loginPort = 0;
};

TEST_F(TestServerMovesTest, MovesAreCheckedAndAnswered) {
    ScriptedZoneClient a;
    const int32_t id = a.Enter(loginPort, "hero", "secret", 0);
    ASSERT_EQ(id, 1001) << e2e::ReadText(out);

    struct Move {
        const char* what;
        int destination, waypoint;
        int cell, to; // the answer's +12 and +16
    };
    // The rows depend on their order, as each starts from the last accepted cell. From 1556 the
    // first goes to 1558; 1562 is then four cells off, so the answer repeats 1558 with 0. The
    // sixth reaches 1558 + 195 = 1753, and its waypoint 0 comes back as 1.
    const Move moves[] = {
        {"two cells", kStart + 2, kStart + 1, kStart + 2, kStart + 1},
        {"four cells from the last accepted", kStart + 6, 0, kStart + 2, 0},
        {"a blocked cell", 25 * W + 21, 0, kStart + 2, 0},
        {"below the map", -1, 0, kStart + 2, 0},
        {"past the map", W * W, 0, kStart + 2, 0},
        {"three cells both ways, waypoint 0", kStart + 2 + 3 * W + 3, 0, kStart + 2 + 3 * W + 3, 1},
        {"back three rows", kStart + 5, kStart + 5, kStart + 5, kStart + 5},
    };
    for (const Move& mv : moves) {
        ASSERT_TRUE(a.SendInts(256, 16, {{8, mv.destination}, {12, mv.waypoint}})) << mv.what;
        const Msg answer = Next257(a, id);
        // Stops the test on a missing or short answer, before the reads at +12 and +16.
        ASSERT_EQ(answer.size(), 20u) << mv.what << e2e::ReadText(out);
        EXPECT_EQ(ScriptedZoneClient::IntAt(answer, 12), mv.cell) << mv.what;
        EXPECT_EQ(ScriptedZoneClient::IntAt(answer, 16), mv.to) << mv.what;
    }
}

TEST_F(TestServerMovesTest, TwoConnectionsSeeEachOther) {
    ScriptedZoneClient a, b;
    ASSERT_EQ(a.Enter(loginPort, "hero", "secret", 0), 1001) << e2e::ReadText(out);
    // A leaves the start cell first, so B's view of A must show the current cell 1557, not 1556
    // where the character entered.
    ASSERT_TRUE(a.SendInts(256, 16, {{8, kStart + 1}, {12, kStart + 1}}));
    // Waiting for the answer makes sure the move is done before B enters.
    ASSERT_FALSE(Next257(a, 1001).empty());
    ASSERT_EQ(b.Enter(loginPort, "trio", "trio", 0), 1101) << e2e::ReadText(out);

    // Each learns the other where it stands.
    const Msg seenByA = a.WaitFor(260);
    ASSERT_EQ(seenByA.size(), 164u) << e2e::ReadText(out);
    EXPECT_EQ(ScriptedZoneClient::IntAt(seenByA, 8), 1101);
    EXPECT_EQ(ScriptedZoneClient::IntAt(seenByA, 12), kStart);
    EXPECT_EQ(seenByA[153], 100) << "the standard variant";
    const Msg seenByB = b.WaitFor(260);
    EXPECT_EQ(ScriptedZoneClient::IntAt(seenByB, 8), 1001);
    EXPECT_EQ(ScriptedZoneClient::IntAt(seenByB, 12), kStart + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seenByB.data() + 20)), "Aria");
    EXPECT_EQ(ScriptedZoneClient::IntAt(seenByB, 140), 7) << "the guild";

    // B's accepted move reaches A as a walk; a refused one does not.
    ASSERT_TRUE(b.SendInts(256, 16, {{8, kStart + W}, {12, 0}}));
    // Cell 2196 is nine rows from the 1620 just accepted. Its absence at A is checked at the end,
    // over everything A received.
    ASSERT_TRUE(b.SendInts(256, 16, {{8, kStart + 10 * W}, {12, 0}}));
    const Msg relayed = Next257(a, 1101);
    EXPECT_EQ(ScriptedZoneClient::IntAt(relayed, 12), kStart + W);
    // The walk carries its destination here although B sent waypoint 0; a mover's own answer has 1
    // in that case.
    EXPECT_EQ(ScriptedZoneClient::IntAt(relayed, 16), kStart + W);

    // A head turn is relayed; A's request for B is answered with B's arrival.
    uint8_t turn[12] = {static_cast<uint8_t>(392 & 0xFF), static_cast<uint8_t>(392 >> 8)};
    // The direction is a single byte, at +8 in the request and at +12 in the relayed 393, after
    // the player's id.
    turn[8] = 14;
    ASSERT_TRUE(b.SendBytes(turn, sizeof(turn)));
    const Msg head = a.WaitFor(393);
    EXPECT_EQ(ScriptedZoneClient::IntAt(head, 8), 1101);
    EXPECT_EQ(head[12], 14);
    ASSERT_TRUE(a.SendInts(391, 20, {{12, 1101}, {16, 0}}));
    const Msg answer = a.WaitFor(260);
    // B's first arrival showed 1556, so 1620 proves this is a fresh answer and not the earlier
    // message.
    EXPECT_EQ(ScriptedZoneClient::IntAt(answer, 12), kStart + W) << "where B stands now";

    // B leaves.
    b.Close();
    const Msg gone = a.WaitFor(262);
    EXPECT_EQ(ScriptedZoneClient::IntAt(gone, 8), 1101) << e2e::ReadText(out);
    // B sent the refused move before closing, so once the leave has arrived a relay of it would
    // already be among these. The type is the first two bytes, low byte first.
    for (const Msg& m : a.Seen())
        EXPECT_FALSE((m[0] | m[1] << 8) == 257 && ScriptedZoneClient::IntAt(m, 8) == 1101 &&
                     ScriptedZoneClient::IntAt(m, 12) == kStart + 10 * W)
            << "the refused move was relayed";
}

TEST(TestServerZonePlayersFile, TheSampleLoadsAndBadPlayerLinesAreRefused) {
    e2e::TempFolder dir{"verholt-e2e-bots"};
    // Returns "started" if the server comes up with this zone text, otherwise what it wrote to its
    // error output.
    const auto run = [&](const std::string& zone) {
        const fs::path path = dir.path / "zone.txt";
        std::ofstream(path, std::ios::binary) << zone;
        e2e::Child server;
        // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a lambda that
        // returns a string.
        EXPECT_TRUE(server.Start(
            {std::string(VERHOLT_BINARY_DIR) + "/testserver", "--port", "0", "--web-port", "0", "--accounts",
             std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--zone", path.string()},
            {}, dir.path / "out", dir.path / "err"));
        if (e2e::WaitForText(dir.path / "out", "zone 127.0.0.1:", server, e2e::kStartTimeoutMs)) {
            server.Stop(SIGTERM, e2e::kStopTimeoutMs);
            return std::string("started");
        }
        // The error text is read only after the wait for the exit, so that it is complete.
        server.WaitForExit(e2e::kStopTimeoutMs);
        return e2e::ReadText(dir.path / "err");
    };
    EXPECT_EQ(run(e2e::ReadText(fs::path(VERHOLT_SOURCE_DIR) / "tools/testserver/zone.txt")), "started");
    // Each line is put after a map line, hence ":2:" in the messages; the unknown bot is expected
    // without a line number. Columns and rows end at 63, which rules out 64,1 and 64,64.
    const struct {
        const char* line;
        const char* says;
    } bad[] = {
        {"bot 1 Name 0 0 10 64,1", ":2: bot <id>"},
        {"bot 1 Name 0 0 10 1,1 flying", ":2: unknown word flying"},
        {"bot 1 Name 0 0 10 1,1 route 1,99", ":2: route point 1,99"},
        {"bot 1 Name 0 0 10 1,1 items 1,2,3,4,5,6,7", ":2: items"},
        {"bot 1 Name 0 0 10 1,1 guild -2", ":2: unknown word guild"},
        {"bot 1 ThirteenBytes 0 0 10 1,1", ":2: the name ThirteenBytes"},
        {"block 64,64", ":2: block"},
        {"botstep 100 state 1", ":2: botstep"},
        {"botstep 100 reset 77", "unknown bot 77"},
    };
    for (const auto& b : bad) {
        // A server that accepts the line gives "started", which contains none of the expected
        // texts, so that fails too.
        const std::string said = run(std::string("map 1 64\n") + b.line + "\n");
        EXPECT_NE(said.find(b.says), std::string::npos) << b.line << ": " << said;
    }
}

} // namespace
