// The login road as a player walks it: the sample folder, the test server on
// a free port and the client headless on OpenGL without the automatic login.
// A script (VERHOLT_SCRIPT) types the account, chooses the server, creates a
// character with a Korean name, starts it and closes the window in the
// world. The server's record, the client's error log and its screenshots are
// checked.
#include "SampleRoad.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

// The road: login (0), server select (1 with its list 47), character select
// (2), creation (3); screenshots at each screen.
constexpr const char* kRoad = R"(timeout 120000
wait mode 3
wait window 0
shot
click 0 5
type hero
click 0 6
type secret
key Return
wait screen 1
wait window 1
shot
click 1 3
wait window 47
click 47 1
click 1 1
wait screen 2
wait window 2
shot
click 2 6
wait window 3
click 3 9
click 3 13
click 3 17
click 3 12
type 새용사
click 3 20
wait log LSM_CHARACTER_INFO
wait log LSM_CHARACTER_INFO
wait log LSM_CHARACTER_INFO
wait window 2
frames 5
shot
click 2 2
mark start
click 2 9
wait fade 3
shot
wait mode 4
shot
wait log SendMsg : CM_WARP_READY
mark ready
wait mode 2
frames 10
close
)";

// A 24-bit BMP screenshot: its pixels as 0xRRGGBB, rows top-down.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

Shot ReadShot(const fs::path& path) {
    const std::string b = ReadText(path);
    Shot s;
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return s;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    const int rows = h < 0 ? -h : h;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    if (w <= 0 || rows <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return s;
    s.w = w;
    s.h = rows;
    s.px.resize(static_cast<size_t>(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const int src = h > 0 ? rows - 1 - y : y;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + offset + stride * src);
        for (int x = 0; x < w; ++x)
            s.px[static_cast<size_t>(y * w + x)] = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    }
    return s;
}

size_t CountColour(const Shot& s, uint32_t colour) {
    return static_cast<size_t>(std::count(s.px.begin(), s.px.end(), colour));
}

size_t CountDifferent(const Shot& a, const Shot& b) {
    if (a.px.size() != b.px.size())
        return a.px.size() + b.px.size();
    size_t n = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        n += a.px[i] != b.px[i] ? 1 : 0;
    return n;
}

// The received messages of the server's record, in order ("login X", "zone X").
std::vector<std::string> Received(const std::string& record) {
    std::vector<std::string> out;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" recv ");
        if (at != std::string::npos)
            out.push_back(line.substr(0, at) + " " + line.substr(at + 6));
    }
    return out;
}

// The tick count of a script mark in the client's standard error, -1 when absent.
long long MarkAt(const std::string& err, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(err, m, std::regex("script: mark " + name + " ([0-9]+)")))
        return -1;
    return std::stoll(m[1]);
}

class LoginRoadE2eTest : public ::testing::Test {
protected:
    e2e::SampleRoad road{"verholt-e2e-road"};
    const fs::path& dir = road.dir.path;
    const fs::path& game = road.game;
};

TEST_F(LoginRoadE2eTest, FromTheLoginWindowIntoTheWorldAndOut) {
    // A window of 1024 x 768 (screen index 2) on the server's port, the server's record kept.
    ASSERT_TRUE(road.StartServer({"--record", (dir / "record.txt").string()}, {"screen=2"}));
    ASSERT_TRUE(road.StartClient(kRoad));
    Child& client = road.client;
    Child& server = road.server;
    const fs::path log = road.clientLog;
    ASSERT_TRUE(client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    const std::string err = ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << err;
    EXPECT_NE(err.find("script: done"), std::string::npos) << err;
    const long long start = MarkAt(err, "start"), ready = MarkAt(err, "ready");
    ASSERT_GE(start, 0) << err;
    ASSERT_GE(ready, start) << err;
    std::printf("Start to CM_WARP_READY: %lld ms\n", ready - start);

    // What the server received, in order.
    ASSERT_TRUE(WaitForText(dir / "record.txt", "send SM_KILL_CLIENT", server, e2e::kStopTimeoutMs))
        << ReadText(dir / "record.txt");
    const std::string record = ReadText(dir / "record.txt");
    const std::vector<std::string> wanted = {
        "login LCP_Account_Check",    "login LCM_GROUPSERV_SELECT", "login LCM_CHARACTER_CREATE",
        "login LCM_GROUPSERV_SELECT", "login LCM_CHARACTER_SELECT", "zone CM_LOGINZONE",
        "zone ClientSystemInfo",      "zone CM_WARP_READY",         "zone CM_NORMAL_LOGOUT"};
    const std::vector<std::string> received = Received(record);
    auto at = received.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, received.end(), w);
        ASSERT_NE(at, received.end()) << w << "\n" << record;
        ++at;
    }
    // The typed Korean name with the chosen class (1, body 1) and hair style 1; the new
    // character (the next id of the accounts file) enters the zone.
    const std::string created =
        "character 1202 \"" + plat::Cp949FromUtf8("새용사") + "\" created (job 0, body 0, style 0x0020)";
    EXPECT_NE(record.find(created), std::string::npos) << record;
    EXPECT_NE(record.find("character 1202 enters the zone"), std::string::npos) << record;

    // The screen modes of the road and no data error.
    EXPECT_EQ(ReadText(game / "error.log"),
              "\n\nMenu Mode Value:5\n\nMenu Mode Value:1\n\nMenu Mode Value:2"
              "\n\nMenu Mode Value:2\n\nMenu Mode Value:7\n\nMenu Mode Value:6");

    // The screenshots in the order they were taken.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(game / "Capture"))
        if (entry.path().extension() == ".bmp")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    ASSERT_EQ(files.size(), 6u);
    std::vector<Shot> shots;
    for (const fs::path& f : files) {
        shots.push_back(ReadShot(f));
        ASSERT_EQ(shots.back().w, 1024) << f;
        ASSERT_EQ(shots.back().h, 768) << f;
    }
    const Shot &login = shots[0], &servers = shots[1], &select = shots[2], &three = shots[3],
               &fade = shots[4], &loading = shots[5];
    // The sample windows' panels have a gold outline; the login and server windows show it.
    constexpr uint32_t kOutline = 0xC8B070u;
    EXPECT_GT(CountColour(login, kOutline), 500u);
    EXPECT_GT(CountColour(servers, kOutline), 500u);
    // Each screen shows something else; the list of three differs from that of two.
    EXPECT_GT(CountDifferent(login, servers), 10000u);
    EXPECT_GT(CountDifferent(servers, select), 10000u);
    EXPECT_GT(CountDifferent(select, three), 0u);
    // The fade darkens the whole scene.
    EXPECT_GT(CountDifferent(three, fade), 1024u * 768u / 2);
    // The loading picture covers the screen in mode 4.
    EXPECT_GT(CountDifferent(fade, loading), 1024u * 768u / 2);
    EXPECT_LT(CountColour(loading, 0x000000u), 1024u * 768u / 10);

    ASSERT_TRUE(server.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

} // namespace
