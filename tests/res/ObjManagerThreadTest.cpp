// The object set changes on the map loader while the main thread requests
// and binds object textures and the background worker loads them.
#include "EngineLibs/OBJ/ObjManager.h"
#include "ResFixture.h"
#include "app/BackgroundLoader.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/ObjectFiles.h"
#include "fixtures/ObservedCalls.h"
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace restest;

namespace {

TEST_F(ResFixture, ObjectSetsSwapWhileTexturesAreRequestedBoundAndLoaded) {
    const std::string image = imagefiles::Tga(imagefiles::Pixels4x4(), 4, 4, 2, 24, false, 0);
    Members members = {{"Map\\1.mif", fixtures::MifFile({{1, 2}, {10, 11, 12, 13}, {}})},
                       {"Map\\2.mif", fixtures::MifFile({{2}, {12, 13, 14}, {}})},
                       {"Obj\\Data\\0001.msh", Msh(4, 2, 0, 0)},
                       {"Obj\\Data\\0002.msh", Msh(5, 3, 1, 2)}};
    for (int n = 10; n <= 14; ++n)
        members.push_back({"Obj\\Data\\00" + std::to_string(n) + ".fnx_tex", image});
    UseArchive(members);
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_ObjManager.ReleaseSet();
    g_ObjManager.m_nLastMifMap = -1;
    StoreFrameTime(0);

    plat::Thread worker;
    ASSERT_TRUE(g_BackgroundLoader.Start(worker));
    g_BackgroundLoader.SetWorldActive(true);

    // The world lock as the loader and the main thread share it.
    std::mutex world;
    std::atomic<bool> bLoaderDone{false};
    std::thread loader([&] {
        for (int nMap : {1, 2, 1}) {
            MapResourceStaging staging;
            g_ObjManager.StageMapResources(nMap, staging);
            {
                std::lock_guard lock(world);
                g_ObjManager.ApplyMapResources(staging);
            }
        } // the previous set goes here, without the lock
        bLoaderDone = true;
    });

    // The main thread's frames: every frame ages the textures past their
    // purge time, so the worker has loads to make.
    uint32_t dwFrame = 0;
    const auto frame = [&] {
        std::lock_guard lock(world);
        dwFrame += 60000;
        StoreFrameTime(dwFrame);
        g_ObjManager.PurgeTextures();
        for (int n = 10; n <= 14; ++n) {
            g_ObjManager.RequestTexture(n);
            if (n % 2 == 0)
                g_ObjManager.BindTexture(n);
        }
        (void)g_ObjManager.GetMeshVertexCount(2);
    };
    while (!bLoaderDone)
        frame();
    loader.join();
    EXPECT_EQ(g_ObjManager.m_nLastMifMap, 1);
    ASSERT_EQ(g_ObjManager.m_nTextureCount, 4);

    // The worker brings back what the draw path asks for.
    std::lock_guard lock(world);
    for (CResTexture* p = g_ObjManager.m_pTextures.get(); p != g_ObjManager.m_pTextures.get() + 4; ++p)
        p->Unload();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool bAll = false;
    while (!bAll && std::chrono::steady_clock::now() < deadline) {
        bAll = true;
        for (int n = 10; n <= 13; ++n)
            bAll = g_ObjManager.RequestTexture(n) && bAll;
        if (!bAll)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(bAll);

    g_BackgroundLoader.SetWorldActive(false);
    worker.RequestStop();
    worker.Join();
    g_ObjManager.ReleaseSet();
    g_ObjManager.m_nLastMifMap = -1;
    g_App.m_nGameMode = CClientApp::kModeStartup;
    TakeObservedCalls();
}

} // namespace
