// The map loader thread loads maps while the main thread runs its frames:
// under the world lock the main thread sees the map either not ready or
// whole (and draws it and marks cells on it), and a map that is already
// loaded is not read again.
#include "app/AppFixture.h"
#include "app/LoaderThreads.h"
#include "app/WorldLock.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/TestPack.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "world/Map.h"
#include "world/MapFixture.h"
#include "world/SkyDome.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Map 1: 8 blocks, map 2: 4 blocks; cell (x, z) of map m has height
// 1000 m + 10 z + x and cell (1, 1) is blocked.
int SizeOf(int nMap) {
    return nMap == 1 ? 8 : 4;
}

std::string MapBytes(int nMap) {
    const int n = SizeOf(nMap), cells = 2 * n;
    MapFileData map = BlankMapFile(n);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            map.cells[static_cast<size_t>(z * cells + x)].height =
                static_cast<int16_t>(1000 * nMap + 10 * z + x);
    map.cells[static_cast<size_t>(cells + 1)].kind = 1;
    return WriteMapFile(map, 0, 0);
}

class MapLoaderThreadTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=2\r\n");
        plat::NullDevice::KeepCallLogs(false); // frames run for as long as a load takes
        app = std::make_unique<CClientApp>(dir.string());
        ASSERT_EQ(app->Create(), plat::kOk);
        WaitForStartupLoader();
        app->m_OnLoadingStep = [this](int nStep) { nLoadsEnded += nStep == 20; };
        fixtures::PackMembers members;
        for (int nMap : {1, 2})
            mapfixture::AddMap(members, nMap, MapBytes(nMap));
        fixtures::OpenPackArchive((dir / "maps.cvf").string(), members);
        g_Map.m_nLoadedMap = -1;
        app->m_nGameMode = CClientApp::kModeMapLoading;
        app->m_bWorldStart = 0;
        TakeObservedCalls();
    }
    void TearDown() override {
        app->Shutdown();
        // Nothing the loaders set up keeps the device that goes with the app.
        EXPECT_EQ(g_SkyDome.m_pDevice, nullptr);
        EXPECT_EQ(g_SkyDome.m_pVB, nullptr);
        app.reset();
        plat::NullDevice::KeepCallLogs(true);
        g_FileManager.CloseAll();
        g_Map.FreeMap();
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nRequestedMap = -1;
        g_Map.m_nMapSize = 0;
        g_Pc.m_nMapWidth = 512;
        AppTest::TearDown();
    }

    // What the main thread sees under the world lock: nothing ready, or the
    // whole loaded map. Counts the map files read.
    void CheckUnderLock() {
        std::lock_guard world(g_csWorld);
        TakeObservedCalls();
        // Each map file applied gets its object tree.
        nFilesApplied = g_Map.m_nQuadTreeBuilds - nBuildsBefore;
        if (!g_Map.m_bLoaded || !g_bTerrainReady) {
            ++nNotReady;
            return;
        }
        ++nWhole;
        const int nMap = g_Map.m_nLoadedMap;
        ASSERT_TRUE(nMap == 1 || nMap == 2) << nMap;
        const int cells = 2 * SizeOf(nMap);
        ASSERT_EQ(g_Map.m_nMapSize, SizeOf(nMap));
        for (int i = 0; i < cells; i += 3)
            ASSERT_EQ(g_Map.GetTerrainHeight(i, cells - 1 - i), 1000 * nMap + 10 * (cells - 1 - i) + i);
        ASSERT_EQ(g_Map.m_OccupancyGrid[1][1].type, 1);
        ASSERT_NE(g_Map.m_pFarTerrainTexture, nullptr);
        // The world drawn and a player marked and cleared on the loaded map.
        ASSERT_EQ(g_Map.m_pDevice->BeginScene(), plat::kOk);
        g_Map.Render();
        g_Map.m_pDevice->EndScene();
        ASSERT_TRUE(g_Map.MarkActorCellsAt(13, CPcManager::kOwnIndex, 3, 2, 1));
        ASSERT_EQ(g_Map.GetCellType(3, 2), 13);
        ASSERT_TRUE(g_Map.MarkActorCellsAt(0, CPcManager::kOwnIndex, 3, 2, 1));
    }

    // A warp as the dispatcher asks for it, then frames until its loader ended.
    void WarpAndRunFrames(int nMap) {
        {
            std::lock_guard world(g_csWorld);
            g_Map.m_nRequestedMap = nMap;
            app->m_nGameMode = CClientApp::kModeMapLoading;
            StartMapLoader(*app);
        }
        ++nLoadsStarted;
        while (nLoadsEnded < nLoadsStarted) {
            app->FrameUpdate();
            app->RenderScene();
            CheckUnderLock();
        }
        g_ThreadTable[kThreadMapLoader].thread.Join();
        app->FrameUpdate();
        CheckUnderLock();
        EXPECT_EQ(g_Map.m_nLoadedMap, nMap);
        EXPECT_EQ(g_Pc.m_nMapWidth, 2 * SizeOf(nMap));
    }

    std::unique_ptr<CClientApp> app;
    int nNotReady = 0, nWhole = 0, nFilesApplied = 0, nLoadsStarted = 0;
    const int nBuildsBefore = g_Map.m_nQuadTreeBuilds;
    std::atomic<int> nLoadsEnded{0};
};

TEST_F(MapLoaderThreadTest, MapsLoadBesideTheMainThreadsFrames) {
    for (int nMap : {1, 2, 1})
        WarpAndRunFrames(nMap);
    EXPECT_EQ(nFilesApplied, 3) << "A, B, A reads three times";
    EXPECT_GT(nWhole, 0);
    WarpAndRunFrames(1);
    EXPECT_EQ(nFilesApplied, 3) << "A while A is loaded reads nothing";
    EXPECT_EQ(app->GetLoadingStep(), 20);
}

} // namespace
