// The background worker: its request slot, its purge cadence on the frame
// clock, and its thread.
#include "app/BackgroundLoader.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ImageFiles.h"
#include "platform/Clock.h"

#include <chrono>
#include <thread>

using namespace restest;

namespace {

class BackgroundLoaderTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        plat::SetClock(&clock); // sleeping costs no time
        const std::string image = imagefiles::Tga(imagefiles::Pixels4x4(), 4, 4, 2, 24, false, 0);
        UseArchive({{"chr\\data\\0003.fnx_tex", image},
                    {"chr\\data\\0005.fnx_tex", image},
                    {"Npc\\Data\\0007.fnx_tex", image}});
        g_App.m_nGameMode = CClientApp::kModeWorld;
        StoreFrameTime(0);
    }
    void TearDown() override {
        loader.SetWorldActive(false);
        plat::SetClock(nullptr);
        ResFixture::TearDown();
    }
    std::pair<int, int> Slot() {
        int kind = 0, key = 0;
        loader.GetRequest(kind, key);
        return {kind, key};
    }

    plat::ManualClock clock;
    CBackgroundLoader loader;
};

TEST_F(BackgroundLoaderTest, TheSlotHoldsOneRequest) {
    EXPECT_EQ(Slot(), std::make_pair(255, -1));
    EXPECT_TRUE(loader.PostRequest(1, 5));
    EXPECT_TRUE(loader.PostRequest(1, 5)); // the same again: kept
    EXPECT_TRUE(loader.PostRequest(1, 3)); // another: dropped, ask again later
    EXPECT_TRUE(loader.PostRequest(2, 5));
    EXPECT_EQ(Slot(), std::make_pair(1, 5));
    loader.ServeRequest();
    EXPECT_EQ(Slot(), std::make_pair(255, -1));
    EXPECT_TRUE(g_Player_Manager.m_Textures[5].IsLoaded());
    EXPECT_FALSE(g_Player_Manager.m_Textures[3].IsLoaded());
    EXPECT_TRUE(loader.PostRequest(1, 3)); // now it fits
    EXPECT_EQ(Slot(), std::make_pair(1, 3));
    // An NPC texture by its table index, and an object texture (nothing to
    // load yet), both taken out of the slot.
    loader.ServeRequest();
    EXPECT_TRUE(loader.PostRequest(0, 1007));
    loader.ServeRequest();
    EXPECT_TRUE(g_Player_Manager.m_Textures[1007].IsLoaded());
    EXPECT_TRUE(loader.PostRequest(2, 40));
    loader.ServeRequest();
    EXPECT_EQ(Slot(), std::make_pair(255, -1));
}

TEST_F(BackgroundLoaderTest, NothingIsStoredWhileQuitting) {
    g_App.m_bQuitting = 1;
    EXPECT_FALSE(loader.PostRequest(1, 5));
    EXPECT_EQ(Slot(), std::make_pair(255, -1));
}

TEST_F(BackgroundLoaderTest, PurgeStepsEveryFiveSecondsOfFrameTime) {
    // Texture 3 loaded at 0 and never used again; purge class 1.
    g_Player_Manager.LoadTexture(1, 3);
    ASSERT_TRUE(g_Player_Manager.m_Textures[3].IsLoaded());
    const struct {
        uint32_t now;
        int index; // purge position after the step
    } steps[] = {{4999, 0}, {5000, 1}, {9999, 1}, {10000, 2}, {15000, 3}, {15001, 3}};
    for (const auto& s : steps) {
        StoreFrameTime(s.now);
        loader.PurgeStep();
        EXPECT_EQ(loader.GetPurgeIndex(), s.index) << s.now;
    }
    // Index 3 comes up at 20000: used 20 s ago, it stays.
    StoreFrameTime(20000);
    loader.PurgeStep();
    EXPECT_TRUE(g_Player_Manager.m_Textures[3].IsLoaded());
    // The whole pass visits 4 .. 1000, then 0 .. 3: texture 3 goes on the
    // next visit, 1001 steps (5005 s) later.
    uint32_t now = 20000;
    for (int i = 0; i < 1001; ++i) {
        EXPECT_TRUE(g_Player_Manager.m_Textures[3].IsLoaded());
        now += 5000;
        StoreFrameTime(now);
        loader.PurgeStep();
    }
    EXPECT_EQ(loader.GetPurgeIndex(), 4);
    EXPECT_EQ(loader.GetLastPurgeTime(), now);
    EXPECT_FALSE(g_Player_Manager.m_Textures[3].IsLoaded());
}

TEST_F(BackgroundLoaderTest, WorldStartResetsAndTouchesEverything) {
    g_Player_Manager.LoadTexture(1, 3);
    EXPECT_TRUE(loader.PostRequest(1, 5));
    StoreFrameTime(5000);
    loader.PurgeStep();
    StoreFrameTime(900000);
    loader.OnWorldStart();
    EXPECT_EQ(Slot(), std::make_pair(255, -1));
    EXPECT_EQ(loader.GetPurgeIndex(), 0);
    EXPECT_EQ(g_Player_Manager.m_Textures[3].GetLastUse(), 900000u);
    EXPECT_EQ(g_Player_Manager.m_Textures[1449].GetLastUse(), 900000u);
}

TEST_F(BackgroundLoaderTest, OutsideTheWorldTheWorkerOnlySleeps) {
    EXPECT_TRUE(loader.PostRequest(1, 5));
    loader.RunOnce();
    EXPECT_EQ(Slot(), std::make_pair(1, 5));
    loader.SetWorldActive(true);
    loader.RunOnce();
    EXPECT_EQ(Slot(), std::make_pair(255, -1));
    EXPECT_TRUE(g_Player_Manager.m_Textures[5].IsLoaded());
}

TEST_F(BackgroundLoaderTest, TheThreadWaitsForTheWorldServesAndStopsWhenAsked) {
    plat::Thread thread;
    StoreFrameTime(5000); // a purge step is due once in the world
    ASSERT_TRUE(loader.Start(thread));
    EXPECT_FALSE(loader.IsVideoMemoryFromDriver()); // the null device does not tell
    EXPECT_EQ(loader.GetVideoMemoryTotal(), CBackgroundLoader::kDefaultVideoMemoryKiB);
    EXPECT_TRUE(loader.PostRequest(1, 5));
    EXPECT_EQ(Slot(), std::make_pair(1, 5)); // outside the world it waits

    // Entering the world wakes it: the request is served, the step taken.
    loader.SetWorldActive(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!g_Player_Manager.m_Textures[5].IsLoaded() || loader.GetPurgeIndex() != 1) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(g_Player_Manager.m_Textures[5].IsLoaded());
    EXPECT_EQ(loader.GetPurgeIndex(), 1);
    EXPECT_EQ(loader.GetLastPurgeTime(), 5000u);

    // Out of the world again, a request waits until the stop.
    loader.SetWorldActive(false);
    EXPECT_TRUE(loader.PostRequest(1, 3));
    thread.RequestStop();
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(Slot(), std::make_pair(1, 3));
    EXPECT_FALSE(g_Player_Manager.m_Textures[3].IsLoaded());
}

} // namespace
