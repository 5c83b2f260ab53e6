// The resets that the dispatcher adds to some messages: the game cursor
// after an item or service reply, the loading bar before a loader starts.
#include "SessionFixture.h"

#include "app/ClientApp.h"
#include "platform/GfxDevice.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace sessiontest;

// Keeps the size and header of the type and zeroes the body, so the fields a test leaves out read
// as 0.
Bytes Message(uint16_t type) {
    Bytes m = PatternMessage(type);
    std::fill(m.begin() + 8, m.end(), 0);
    return m;
}

class DispatcherResetsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        savedSysMouse = g_App.m_Settings.bySysMouse;
        savedMode = g_App.m_nGameMode;
    }
    void TearDown() override {
        // Loader threads come to an end first, since they may still use the device and the globals
        // that are put back below.
        JoinLoaders();
        g_App.AdoptDevice(nullptr);
        g_App.m_Settings.bySysMouse = savedSysMouse;
        g_App.m_nGameMode = savedMode;
        g_App.m_nCursorKind = 0;
        SessionTest::TearDown();
    }

    uint8_t savedSysMouse = 1;
    int savedMode = 0;
};

TEST_F(DispatcherResetsTest, ItemAndServiceRepliesSetCursorKindZeroWithTheSystemCursor) {
    // The null backend supplies a device without needing a real window.
    g_App.AdoptDevice(plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600}));
    ASSERT_NE(g_App.Device(), nullptr);
    for (uint16_t type : {281, 283, 380, 413}) {
        // The value 0 is the counter-check: without the system cursor the kind 6 must survive the
        // same message.
        for (uint8_t sysMouse : {1, 0}) {
            g_App.m_Settings.bySysMouse = sysMouse;
            g_App.m_nCursorKind = 6;
            Dispatch(Message(type));
            EXPECT_EQ(g_App.m_nCursorKind, sysMouse == 1 ? 0 : 6) << type << " sysmouse " << int(sysMouse);
        }
    }
    // A message without the reset leaves the kind alone.
    g_App.m_Settings.bySysMouse = 1;
    g_App.m_nCursorKind = 6;
    Dispatch(Message(317));
    EXPECT_EQ(g_App.m_nCursorKind, 6);
}

TEST_F(DispatcherResetsTest, EnteringTheZoneAndAWarpStartTheLoadingBarAgain) {
    Bytes warp = Message(278);
    // In a zeroed body byte 28 means a refused warp, which would start no loader, so it is set
    // along with the map.
    warp[16] = 7; // map 7
    warp[28] = 1; // accepted
    for (const Bytes& m : {Message(264), warp}) {
        const int type = m[0] | m[1] << 8;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // Both rounds start with no map loaded, so the second does not depend on what the first
        // one loaded.
        g_Map.m_nLoadedMap = -1;
        g_App.m_LoadingBar.Reset(0);
        // Fifty steps of 10 ms move the bar off zero. The asserts confirm it, because a bar still
        // at 0 would pass the checks below without any reset.
        for (uint32_t t = 10; t <= 500; t += 10)
            g_App.m_LoadingBar.Step(20, t, 1.0f);
        ASSERT_GT(g_App.m_LoadingBar.Shown(), 0);
        ASSERT_GT(g_App.m_LoadingBar.Width(), 0.0f);
        Dispatch(m);
        JoinLoaders();
        EXPECT_EQ(g_App.m_LoadingBar.Shown(), 0) << type;
        EXPECT_EQ(g_App.m_LoadingBar.Target(), 0) << type;
        EXPECT_EQ(g_App.m_LoadingBar.Width(), 0.0f) << type;
    }
}

} // namespace
