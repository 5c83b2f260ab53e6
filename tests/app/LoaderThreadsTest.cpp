// The world entry's loaders: the map loader's branches, a second warp while
// a map loader runs, the world lock shared with the main thread, and the
// shut-down of every thread.
#include "AppFixture.h"

#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "app/LoaderThreads.h"
#include "app/WorldLock.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/ObjectFiles.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/TestPack.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "player/PcManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Calls = std::vector<std::string>;

bool Has(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The quest requests (434) queued since the last call, as "cmd,class,idx".
Calls TakeQuestRequests() {
    Calls out;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        if (slot.nLength == 12 && (slot.data[0] | slot.data[1] << 8) == 434)
            out.push_back(std::to_string(slot.data[8]) + "," + std::to_string(slot.data[9]) + "," +
                          std::to_string(slot.data[10] | slot.data[11] << 8));
    }
    return out;
}

// A map's NPC list names item model 500 + the map number, outside the NPC
// range: its error line shows that the lists reached the NPC resources.
std::string MapNpcListsLine(int nMap) {
    return "NPC item model " + std::to_string(500 + nMap) + " out of range";
}

class LoaderThreadsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=2\r\n");
        // Resource lists of the maps the tests enter (the maps themselves are missing).
        {
            CPackArchive archive;
            ASSERT_EQ(archive.Create((dir / "main.cvf").c_str()), 1);
            ASSERT_EQ(archive.Open((dir / "main.cvf").c_str()), 1);
            for (int nMap : {7, 8, 12, 39})
                ASSERT_TRUE(fixtures::AddPackMember(
                    archive, "Map\\" + std::to_string(nMap) + ".mif",
                    fixtures::MifFile({{}, {}, {}}, {{}, {}, {}, {int16_t(500 + nMap)}})));
        }
        g_ObjManager.ReleaseSet();
        g_ObjManager.m_nLastMifMap = -1;
        app = std::make_unique<CClientApp>(dir.string());
        ASSERT_EQ(app->Create(), plat::kOk);
        WaitForStartupLoader();
        app->m_OnLoadingStep = [this](int nStep) {
            std::lock_guard guard(stepsLock);
            steps.push_back(nStep);
        };
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nMapSize = 256;
        TakeObservedCalls();
    }
    void TearDown() override {
        app->Shutdown();
        app.reset();
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nRequestedMap = -1;
        g_Pc.m_nMapWidth = 512;
        g_ObjManager.ReleaseSet();
        g_ObjManager.m_nLastMifMap = -1;
        AppTest::TearDown();
    }
    // A warp as the dispatcher asks for it: under the world lock.
    void Warp(int nMap) {
        std::lock_guard world(g_csWorld);
        g_Map.m_nRequestedMap = nMap;
        StartMapLoader(*app);
    }
    std::vector<int> Steps() {
        std::lock_guard guard(stepsLock);
        return steps;
    }

    std::unique_ptr<CClientApp> app;
    std::mutex stepsLock;
    std::vector<int> steps;
};

TEST_F(LoaderThreadsTest, TheMapLoaderLoadsANewMapOrKeepsTheSameOne) {
    struct Case {
        int loaded, requested;
        bool bNewMap, bOwnFlag;
    } cases[] = {
        {-1, 12, true, false},
        {12, 12, false, false}, // a warp within the map keeps it
        {12, 39, true, true},   // the castle map builds the own guild flag
    };
    for (const Case& c : cases) {
        g_Map.m_nLoadedMap = c.loaded;
        g_Map.m_nRequestedMap = c.requested;
        g_Map.m_nMapSize = 300;
        g_Pc.m_nMapWidth = 512;
        g_GuildFlag.m_bBuilt = 1;
        app->m_bQuestListPending = 1;
        {
            std::lock_guard guard(stepsLock);
            steps.clear();
        }
        const size_t logBefore = ReadFile("error.log").size();
        g_BillboardManager.m_vecBillboard.push_back(std::make_unique<CBillboard>());
        g_ParticleManager.m_vecParticleSystem.push_back(std::make_unique<CParticleSystem>());
        TakeQuestRequests();
        g_NpcTalk.m_bServiceOpen = 1;
        app->LoadWorldMap();
        const Calls calls = TakeObservedCalls();
        EXPECT_TRUE(g_ParticleManager.m_vecParticleSystem.empty()) << "the particle systems are gone";
        const std::string what = std::to_string(c.loaded) + " -> " + std::to_string(c.requested);
        EXPECT_EQ(Steps(), (std::vector<int>{19, 20})) << what;
        EXPECT_EQ(g_Map.m_nLoadedMap, c.requested) << what;
        // The map is not in the pack: its load fails with one line.
        const std::string tried =
            "map\\" + std::to_string(c.requested) + ".cdm -> " + std::to_string(c.requested);
        EXPECT_EQ(ReadFile("error.log").find(tried, logBefore) != std::string::npos, c.bNewMap) << what;
        EXPECT_EQ(ReadFile("error.log").find(MapNpcListsLine(c.requested), logBefore) != std::string::npos,
                  c.bNewMap)
            << what;
        EXPECT_EQ(g_ObjManager.m_nLastMifMap, c.requested) << what;
        // A new map releases the flag; the castle map builds it again.
        EXPECT_EQ(g_GuildFlag.m_bBuilt, c.bOwnFlag || !c.bNewMap) << what;
        EXPECT_EQ(g_Pc.m_nMapWidth, c.bNewMap ? 600 : 512) << what;
        EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0) << what << ": the service menu ends";
        EXPECT_TRUE(Has(TakeQuestRequests(), "4,0,0")) << what << ": the quest request of the map change";
        EXPECT_TRUE(g_BillboardManager.m_vecBillboard.empty()) << what;
        EXPECT_EQ(app->m_bQuestListPending, 0);
        EXPECT_EQ(ReadFile("loading_log.txt"), "Loading Complete\n");
    }
}

TEST_F(LoaderThreadsTest, TheObjectLoaderEndsAtStepEight) {
    StartObjectLoader(*app);
    g_ThreadTable[kThreadObjectLoader].thread.Join();
    EXPECT_EQ(Steps(), (std::vector<int>{1, 5, 8}));
    EXPECT_EQ(ReadFile("loading_log.txt"), "Obj Created\n");
}

TEST_F(LoaderThreadsTest, ALoadingJobRunsOneStageOnTheJobEntry) {
    EXPECT_FALSE(StartLoadingJob(*app, 4)) << "no such job";
    EXPECT_FALSE(StartLoadingJob(*app, -1));
    {
        // The stage waits for the world the main thread holds: the job stays
        // busy and a second job is refused meanwhile.
        std::lock_guard world(g_csWorld);
        ASSERT_TRUE(StartLoadingJob(*app, kJobWorldObjects));
        EXPECT_TRUE(IsLoadingJobBusy());
        EXPECT_FALSE(StartLoadingJob(*app, kJobWorldMap));
    }
    g_ThreadTable[kThreadJobWorker].thread.Join();
    EXPECT_FALSE(IsLoadingJobBusy());
    EXPECT_EQ(Steps(), (std::vector<int>{1, 5, 8}));
    EXPECT_FALSE(g_ThreadTable[kThreadObjectLoader].thread.IsRunning()) << "only the job entry ran";

    // Once it ended, the next job starts: the map stage.
    g_Map.m_nRequestedMap = 12;
    ASSERT_TRUE(StartLoadingJob(*app, kJobWorldMap));
    g_ThreadTable[kThreadJobWorker].thread.Join();
    EXPECT_EQ(g_Map.m_nLoadedMap, 12);
    EXPECT_EQ(app->GetLoadingStep(), 20);
    EXPECT_FALSE(IsLoadingJobBusy());

    std::stop_source stop;
    EXPECT_EQ(EmptyStageThreadProc(*app, stop.get_token()), 1);
    EXPECT_EQ(IdleThreadProc(*app, stop.get_token()), 1);
    EXPECT_EQ(app->GetLoadingStep(), 20) << "neither routine loads anything";
}

TEST_F(LoaderThreadsTest, ASecondWarpIsTakenByTheRunningLoader) {
    {
        // The main thread is busy: the first loader waits for the world.
        std::lock_guard world(g_csWorld);
        Warp(7);
        Warp(8);
    }
    g_ThreadTable[kThreadMapLoader].thread.Join();
    const std::string log = ReadFile("error.log");
    EXPECT_EQ(log.find("map\\7.cdm -> 7"), std::string::npos) << "a superseded map is never loaded";
    EXPECT_NE(log.find("map\\8.cdm -> 8"), std::string::npos);
    EXPECT_EQ(log.find(MapNpcListsLine(7)), std::string::npos);
    const size_t npcLine = log.find(MapNpcListsLine(8));
    ASSERT_NE(npcLine, std::string::npos);
    EXPECT_EQ(log.find(MapNpcListsLine(8), npcLine + 1), std::string::npos) << "once";
    EXPECT_EQ(g_ObjManager.m_nLastMifMap, 8);
    EXPECT_EQ(g_Map.m_nLoadedMap, 8);
    const std::vector<int> seen = Steps();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 20), 1) << "step 20 only for the last request";
    EXPECT_EQ(seen.back(), 20);
    EXPECT_EQ(app->GetLoadingStep(), 20);
}

TEST_F(LoaderThreadsTest, WarpsWhileTheMainThreadRunsItsFrames) {
    app->m_nGameMode = CClientApp::kModeMapLoading;
    app->m_bWorldStart = 0; // the loaded world waits for the server's start flag
    for (int map : {3, 4, 4, 5, 6}) {
        Warp(map);
        // The frames go on meanwhile, each under the world lock.
        for (int i = 0; i < 20; ++i) {
            app->FrameUpdate();
            app->RenderScene();
        }
    }
    // The loader serves the newest request and ends; the next frame sees it.
    g_ThreadTable[kThreadMapLoader].thread.Join();
    app->FrameUpdate();
    EXPECT_EQ(g_Map.m_nLoadedMap, 6);
    EXPECT_EQ(app->GetLoadingStep(), 20);
    EXPECT_EQ(app->m_nGameMode, CClientApp::kModeWorldLoaded);
}

TEST_F(LoaderThreadsTest, ShutdownStopsAndJoinsEveryThread) {
    // Loaders waiting for the world lock that the shutting-down thread holds
    // give up instead of blocking it.
    {
        std::lock_guard world(g_csWorld);
        Warp(9);
        StartObjectLoader(*app);
        EXPECT_TRUE(g_ThreadTable[kThreadBackgroundWorker].thread.IsRunning());
        app->Shutdown();
    }
    for (int i = 0; i < kThreadTableSize; ++i)
        EXPECT_FALSE(g_ThreadTable[i].thread.IsRunning()) << "thread " << i;
    EXPECT_NE(app->GetLoadingStep(), 20) << "the stopped map load did not report an end";

    // A new map load after the stop starts a new loader.
    app->m_bQuitting = 0;
    Warp(10);
    g_ThreadTable[kThreadMapLoader].thread.Join();
    EXPECT_EQ(app->GetLoadingStep(), 20);
}

} // namespace
