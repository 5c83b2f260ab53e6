// The road into the world on the sample game folder against the local test
// server: the entry loads sample map 1 and the server's SM_WARP takes the
// character to map 2 (modes 6, 1, 2 again, CM_WARP_READY in the server's
// log), each map with its terrain heights.
#include <gtest/gtest.h>

namespace {

TEST(MapWarpRoadTest, EntryLoadsMapOneAndTheWarpMapTwo) {
    // TODO: the world entry (CClientApp::EnterWorld placing the own
    // character) and the test server's warp option are not in this tree yet;
    // the road test follows them.
    GTEST_SKIP() << "needs the world entry and the test server's --warp option";
}

} // namespace
