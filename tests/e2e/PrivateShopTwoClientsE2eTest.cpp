// A private shop between two clients end to end (both headless, OpenGL, on
// one test server): Vendor uses his shop licence, puts two items on sale
// through the shop window and the price window and opens the shop; Patron
// sees the sign over Vendor (a screenshot), clicks it, and buys one item.
// Both inventories and the server agree; Vendor closes the shop and the
// sign goes from both screens.
#include "SampleRoad.h"
#include "Screenshots.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace privateshoptwoclientse2etest {

using e2e::ReadText;
namespace fs = std::filesystem;

// accounts.txt: Vendor 1137 (level 30, 30000 money) holds item 3020 at
// inventory position 3 (serial 113710), item 3010 at 5 (113715) and the
// licence at 7 (113714); Patron 1138 (level 20, 20000 money) has position 2
// as his first free one. Inventory position p lies at (23 + 28 * (p % 8),
// 329 + 28 * (p / 8)) of window 6; shop cell c at (20 + 28 * (c % 6),
// 79 + 28 * (c / 6)) of window 37.
constexpr const char* kVendorScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait item inventory 7 113714
key I
wait window 6
frames 20
# The licence's use: window 37 in set-up; the title and message boxes.
wrpoint 6 219 329
wait window 37
click 37 4
type 싸게 팝니다
click 37 4
type Cheap today
# Two items into cells 0 and 1, each priced in window 38.
wpoint 6 107 329
wpoint 37 20 79
wait window 38
click 38 1
type 40
click 38 2
wpoint 6 163 329
wpoint 37 48 79
wait window 38
click 38 1
type 60
click 38 2
mark priced
# Opened once Patron is in the world: the question, yes.
wait crowd 1 0
click 37 3
wait window 12
click 12 1
wait window 39
wait sign 1137
mark opened
wait log SM__PRIVATESHOPCONNECT : cmd : 2
wait item inventory 3 0
wait item inventory 5 113715
mark sold
# Closed from window 39.
click 39 1
wait sign 1137 0
wait window 39 0
mark closed
close
)";

constexpr const char* kPatronScript = R"(frames 5
click 2 0
click 2 9
wait mode 2
wait crowd 1 0
mark inworld
wait sign 1137
frames 20
shot
mark seen
sign 1137
wait log SM__PRIVATESHOPCONNECT : cmd : 0
wait window 37
frames 5
wpoint 37 20 79
wait window 12
click 12 1
wait item inventory 2 113710
wait log SM__PRIVATESHOPCONNECT : cmd : 1
mark bought
wait sign 1137 0
wait window 37 0
frames 5
shot
close
)";

TEST(PrivateShopTwoClientsE2eTest, OneClientOpensAShopTheOtherBuysFromIt) {
    e2e::SampleRoad vendor("verholt-e2e-shop-vendor"), patron("verholt-e2e-shop-patron");
    const fs::path zone = vendor.dir.path / "zone.txt";
    std::ofstream(zone) << "map 1 64\n";
    ASSERT_TRUE(vendor.StartServer({"--zone", zone.string()}, {"screen=2"}));
    ASSERT_TRUE(patron.JoinServerOf(vendor, {"screen=2"}));
    ASSERT_TRUE(patron.StartClient(e2e::ToCharacterSelectAs("shops2buyer", "shops2buyer") + kPatronScript));
    ASSERT_TRUE(vendor.StartClient(e2e::ToCharacterSelectAs("shops2seller", "shops2seller") + kVendorScript));
    const auto out = [&] {
        return "vendor:\n" + ReadText(vendor.clientLog) + "patron:\n" + ReadText(patron.clientLog) +
               "server:\n" + ReadText(vendor.serverOut);
    };

    for (e2e::SampleRoad* road : {&vendor, &patron}) {
        ASSERT_TRUE(road->client.WaitForExit(4 * e2e::kStartTimeoutMs)) << "a client did not end\n" << out();
        EXPECT_EQ(road->client.ExitCode(), 0) << out();
    }
    const std::string server = ReadText(vendor.serverOut);
    // The shop opened with both items and the typed texts; one item moved
    // with its price.
    for (const char* line : {"private shop opened with 2 items: \"싸게 팝니다\", \"Cheap today\"",
                             "visits the private shop of 1137",
                             "buys item 3020 serial 113710 from 1137 for 40; money 19960, the seller's 30040",
                             "private shop of 1137 closed"})
        EXPECT_NE(server.find(line), std::string::npos) << line << "\n" << out();
    EXPECT_EQ(server.find("refused"), std::string::npos) << out();
    vendor.server.Stop(SIGTERM, e2e::kStopTimeoutMs);

    // Patron's screen: the sign over Vendor, then none. The sample's sign
    // board has a rim of 0xE0C080, drawn unblended.
    const std::vector<fs::path> shots = e2e::Screenshots(patron.game / "Capture");
    ASSERT_EQ(shots.size(), 2u);
    const e2e::Shot seen = e2e::ReadShot(shots[0]), gone = e2e::ReadShot(shots[1]);
    ASSERT_EQ(seen.w, 1024);
    ASSERT_EQ(gone.w, 1024);
    const int rim = seen.Count(0, 0, seen.w, seen.h, 0xE0C080u);
    EXPECT_GT(rim, 300) << "the sign over Vendor";
    EXPECT_LT(gone.Count(0, 0, gone.w, gone.h, 0xE0C080u), rim / 10) << "the sign is gone";
}

} // namespace privateshoptwoclientse2etest
