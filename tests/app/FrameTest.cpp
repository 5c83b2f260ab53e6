// The per-frame update by game mode, the scene render, the loading screen,
// the layout metrics, the software cursor, the remaining-time text and
// screenshots, on the null device with a fake clock.
#include "AppFixture.h"

#include "app/InputManager.h"
#include "app/LoadingBar.h"
#include "app/Mouse.h"
#include "app/RemainingTime.h"
#include "app/Screenshot.h"
#include "app/ServerSettings.h"
#include "app/SoftwareCursor.h"
#include "app/ThreadTable.h"
#include "fixtures/FileSizeLimit.h"
#include "net/ClientSession.h"
#include "net/MsgHeader.h"
#include "net/StreamCipher.h"
#include "platform/Clock.h"
#include "platform/DrawnFrame.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// A client on the null device whose clock the test moves.
class FrameTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        plat::SetClock(&clock);
        g_Session.m_nConnectState = 0;
        DrainSession();
        sentTypes.clear();
        g_Pc.Init();
        g_InterfaceManager.m_bInWorld = 0;
        g_InterfaceManager.m_bWaitingReply = 0;
        g_InterfaceManager.m_pHeldItemCursor = nullptr;
        // A window an earlier test showed would draw its texts on every screen.
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            g_InterfaceManager.m_pInterfaceMenu[n].m_bShown = 0;
        g_Map.m_bLoaded = 0;
        g_bTick = 0;
        g_dwNextTick = 0;
        g_bFirstWorldFrame = 0;
        g_dwFrameTime = 0;
    }
    void TearDown() override {
        if (app)
            app->Shutdown();
        app.reset();
        plat::SetClock(nullptr);
        AppTest::TearDown();
    }
    void Start(int nScreen = 2) {
        WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=" + std::to_string(nScreen) + "\r\n");
        app = std::make_unique<CClientApp>(dir.string());
        ASSERT_EQ(app->Create(), plat::kOk);
        WaitForStartupLoader();
        Null().ClearCallLog();
    }
    plat::NullDevice& Null() { return static_cast<plat::NullDevice&>(*app->Device()); }
    void SetStep(int nStep) {
        std::lock_guard<plat::CriticalSection> lock(app->m_csLoading);
        app->m_nLoadingStep = nStep;
    }
    void Update(uint32_t ms = 10) {
        clock.Advance(ms * 1000ull);
        app->FrameUpdate();
    }

    // Empties both rings of the session's socket client.
    static void DrainSession() {
        NetSlot slot;
        while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        }
        while (g_Session.m_NetClient.PopReceived()) {
        }
    }
    // Puts one echo request (type 136) into the receive ring: a dispatch pass
    // takes it out.
    static void QueueReceived() {
        uint8_t msg[8] = {136, 0};
        ASSERT_TRUE(g_Session.m_NetClient.InjectReceived(msg, sizeof(msg)));
    }
    static bool ReceivedWaiting() { return g_Session.m_NetClient.PopReceived() != nullptr; }
    // The types of every message queued for sending so far.
    const std::vector<uint16_t>& SentTypes() {
        NetSlot slot;
        while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
            MsgHeader header;
            std::memcpy(&header, slot.data, sizeof(header));
            g_StreamCipher.Decode(&header, sizeof(header));
            sentTypes.push_back(header.wType);
        }
        return sentTypes;
    }

    std::vector<uint16_t> sentTypes;
    plat::ManualClock clock{5000000}; // 5 s
    std::unique_ptr<CClientApp> app;
};

TEST_F(FrameTest, StartupLoadingDispatchesAndDrawsNothingButTheLoadingScreen) {
    Start();
    auto logo = app->Device()->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
    app->m_pLogoTextures[0] = app->m_pLogoTextures[1] = logo.get();
    app->m_nGameMode = CClientApp::kModeStartup;
    app->m_Settings.bySysMouse = 0;
    QueueReceived();
    for (int i = 0; i < 30; ++i)
        Update(40);
    EXPECT_EQ(g_dwFrameTime, 5000u + 30 * 40);
    EXPECT_TRUE(ReceivedWaiting()); // mode 7 dispatches nothing
    EXPECT_EQ(g_bTick, 0);
    EXPECT_EQ(g_dwNextTick, 0u);
    app->RenderScene();
    EXPECT_EQ(Null().CallLog(), (std::vector<std::string>{"Clear 7 ff000000", "BeginScene",
                                                          "DrawSprite 8x8 0,0,1920,1080 ffffffff",
                                                          "DrawSprite 8x8 2,2,3,4 ffffffff", "EndScene"}));
    EXPECT_EQ(app->m_nGameMode, CClientApp::kModeStartup);
}

// What the sky dome leaves open below the horizon (a small map's edge) is
// the cleared back buffer: white behind a day sky, black indoors and at
// night; black on the screens outside the world.
TEST_F(FrameTest, TheWorldIsClearedWhiteBehindADaySky) {
    Start();
    struct Row {
        int mode, map, mood;
        const char* clear;
    } rows[] = {
        {CClientApp::kModeWorld, 2, 1, "Clear 7 ffffffff"},
        {CClientApp::kModeWorld, 2, 5, "Clear 7 ff000000"},
        {CClientApp::kModeWorld, 8, 1, "Clear 7 ff000000"},
        {CClientApp::kModeLogin, 2, 1, "Clear 7 ff000000"},
        {CClientApp::kModeWorldLoaded, 2, 1, "Clear 7 ff000000"},
    };
    const int nGlobalMode = g_App.m_nGameMode;
    for (const Row& r : rows) {
        app->m_nGameMode = r.mode;
        g_App.m_nGameMode = r.mode; // the scene's mood reads the process-wide application
        g_Map.m_nLoadedMap = r.map;
        g_Map.m_nRequestedMap = r.map;
        g_SceneTint.m_nMood = r.mood;
        Null().ClearCallLog();
        app->RenderScene();
        ASSERT_FALSE(Null().CallLog().empty());
        EXPECT_EQ(Null().CallLog().front(), r.clear)
            << "mode " << r.mode << " map " << r.map << " mood " << r.mood;
    }
    g_App.m_nGameMode = nGlobalMode;
    g_SceneTint.m_nMood = 1;
    g_Map.m_nLoadedMap = g_Map.m_nRequestedMap = -1;
}

TEST_F(FrameTest, TheRoadIntoTheWorldAndAWarp) {
    Start();
    g_Pc.m_MyEntry.nGuild = 77;

    // Login screen and character selection read input and stay.
    for (int mode : {CClientApp::kModeLogin, CClientApp::kModeCharacterSelect}) {
        app->m_nGameMode = mode;
        QueueReceived();
        Update();
        EXPECT_EQ(app->m_nGameMode, mode);
        EXPECT_FALSE(ReceivedWaiting()) << "mode " << mode << " dispatches";
    }
    DrainSession(); // the echo answers

    struct Step {
        int mode, loadingStep, startFlag, expectMode;
    } steps[] = {
        {CClientApp::kModeZoneLoading, 5, 1, CClientApp::kModeZoneLoading},
        {CClientApp::kModeZoneLoading, 8, 1, CClientApp::kModeMapLoading}, // world entry
        {CClientApp::kModeMapLoading, 19, 1, CClientApp::kModeMapLoading},
        {CClientApp::kModeMapLoading, 20, 1, CClientApp::kModeWorldLoaded},
        {CClientApp::kModeWorldLoaded, 20, 0, CClientApp::kModeWorldLoaded}, // waits for the start flag
        {CClientApp::kModeWorldLoaded, 20, 1, CClientApp::kModeWorld},
    };
    // The character entering: level 3, its progress, and the progress the
    // next level needs.
    CharacterRecord record{};
    record.wLevel = 3;
    record.dwCounterLow = 1234;
    std::memcpy(g_Session.m_CharInfo[0], &record, sizeof(record));
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nPlaySlot = 0;
    ui.m_LevelTable[3] = 98765;
    ui.m_DigitCounters.m_C.Init(13);
    ui.m_DigitCounters.m_D.Init(13);
    for (const Step& s : steps) {
        app->m_nGameMode = s.mode;
        app->m_bWorldStart = static_cast<uint8_t>(s.startFlag);
        SetStep(s.loadingStep);
        Update();
        EXPECT_EQ(app->m_nGameMode, s.expectMode) << s.mode << " at step " << s.loadingStep;
        // The world entry started the map loader: let it finish (it places
        // the own character from its warp entry) before the test sets the
        // loading step itself.
        if (s.mode == CClientApp::kModeZoneLoading && s.expectMode == CClientApp::kModeMapLoading) {
            g_ThreadTable[kThreadMapLoader].thread.Join();
            g_Pc.m_MyEntry.nGuild = 77;
        }
    }
    // World entry set both progress counters.
    const auto targets = [](const CDigitCounter& counter) {
        std::string digits;
        for (int d : counter.m_Target)
            digits += static_cast<char>('0' + d);
        return digits;
    };
    EXPECT_EQ(targets(ui.m_DigitCounters.m_C), "0000000001234");
    EXPECT_EQ(targets(ui.m_DigitCounters.m_D), "0000000098765");
    ui.m_nPlaySlot = -1;
    ui.m_LevelTable[3] = 0;
    // Entering mode 2 armed the first world frame and reset the loading step.
    EXPECT_EQ(g_bFirstWorldFrame, 1);
    EXPECT_EQ(app->GetLoadingStep(), 0);
    EXPECT_EQ(g_Session.m_nConnectState, 3);
    EXPECT_EQ(g_InterfaceManager.m_bInWorld, 1);
    EXPECT_TRUE(SentTypes().empty());

    // The first world frame: message 413's world-entry form, CM_WARP_READY,
    // then the requests of the first warp (guild members, guild info,
    // dungeon list, the own guild's info) and the state request CM_401; the
    // cooldown limit becomes 2.
    app->m_nWorldCounters[3] = 9;
    g_InterfaceManager.m_byCooldownLimit = 0;
    Update();
    EXPECT_EQ(g_bFirstWorldFrame, 0);
    EXPECT_EQ(SentTypes(), (std::vector<uint16_t>{413, 303, 442, 391, 444, 391, 401}));
    EXPECT_EQ(g_InterfaceManager.m_byCooldownLimit, 2);
    EXPECT_EQ(app->m_bFirstWarpDone, 1);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.time, static_cast<float>(g_dwFrameTime));
    EXPECT_EQ(app->m_nWorldCounters[3], 0);
    Update();
    EXPECT_EQ(SentTypes().size(), 7u);

    // A warp: 2 -> 6 (by the dispatcher) -> 1 -> 2; only CM_WARP_READY again.
    app->m_nGameMode = CClientApp::kModeMapLoading;
    SetStep(20);
    Update();
    Update();
    EXPECT_EQ(app->m_nGameMode, CClientApp::kModeWorld);
    Update();
    EXPECT_EQ(SentTypes(), (std::vector<uint16_t>{413, 303, 442, 391, 444, 391, 401, 303}))
        << "message 413 once";

    // A character without a guild (-1) asks for no guild members.
    sentTypes.clear();
    app->m_bFirstWarpDone = 0;
    g_Pc.m_MyEntry.nGuild = -1;
    g_bFirstWorldFrame = 1;
    Update();
    const std::vector<uint16_t>& sent = SentTypes();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), uint16_t{442}), 0);
    EXPECT_EQ(sent.front(), 303);
}

TEST_F(FrameTest, TheTickComesEveryHundredMillisecondsAcrossTheClockWrap) {
    Start();
    app->m_nGameMode = CClientApp::kModeLogin; // nothing takes the tick here
    Update(0);
    EXPECT_EQ(g_bTick, 1);
    EXPECT_EQ(g_dwNextTick, 5100u);
    g_bTick = 0;
    Update(60);
    EXPECT_EQ(g_bTick, 0);
    Update(40);
    EXPECT_EQ(g_bTick, 1);
    EXPECT_EQ(g_dwNextTick, 5200u);

    // Close to the wrap of the millisecond clock the tick keeps coming.
    plat::ManualClock late((0xFFFFFFFFull - 150) * 1000);
    plat::SetClock(&late);
    g_dwNextTick = 0;
    int ticks = 0;
    for (int i = 0; i < 40; ++i) {
        g_bTick = 0;
        late.Advance(10000);
        app->FrameUpdate();
        ticks += g_bTick;
    }
    EXPECT_EQ(ticks, 4);
    plat::SetClock(&clock);
}

TEST(LoadingBar, FollowsTheLoadingStep) {
    CLoadingBar bar;
    bar.Reset(1000);
    const float sx = 0.7114f;
    uint32_t now = 1000;
    // Step 19 aims at 90 percent; the shown counter climbs once per 10 ms.
    bar.Step(19, now, sx);
    EXPECT_EQ(bar.Target(), 90);
    EXPECT_EQ(bar.Shown(), 0);
    bar.Step(19, now + 9, sx);
    EXPECT_EQ(bar.Shown(), 0);
    now += 10;
    bar.Step(19, now, sx);
    EXPECT_EQ(bar.Shown(), 1);
    float previous = bar.Width();
    for (int frame = 0; frame < 2000; ++frame) {
        now += 10;
        const float w = bar.Step(19, now, sx);
        ASSERT_LE(w - previous, 1.0f) << frame; // at most a pixel a frame
        ASSERT_LE(w, sx * 483.0f * 0.9f + 1.0f);
        previous = w;
    }
    EXPECT_EQ(bar.Shown(), 90);
    EXPECT_NEAR(bar.Width(), sx * 483.0f * 0.9f, 1.0f);
    // Step 20 jumps to the full width.
    EXPECT_FLOAT_EQ(bar.Step(20, now, sx), sx * 482.0f);
    // Odd steps aim at the percent of the step below.
    for (int step : {0, 1, 2, 7, 18}) {
        bar.Step(step, now, sx);
        EXPECT_EQ(bar.Target(), step / 2 * 10) << step;
    }
    bar.Step(99, now, sx); // out of range: treated as 20
    EXPECT_EQ(bar.Target(), 100);
}

TEST_F(FrameTest, TheLoadingPictureFillsTheClientAreaAndTheBarSitsOnIt) {
    Start(0); // 800 x 600: sx = sy = 0.6
    auto logo = app->Device()->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    app->m_pLogoTextures[0] = app->m_pLogoTextures[1] = logo.get();
    app->m_nGameMode = CClientApp::kModeStartup;
    app->ResetLoadingBar();
    SetStep(20);
    Null().BeginScene();
    app->RenderLoadingScreen(true);
    app->RenderLoadingScreen(false);
    Null().EndScene();
    const auto& draws = Null().SpriteDraws();
    ASSERT_EQ(draws.size(), 3u);
    // With the background the picture fills the client area and the bar
    // sits on it; without, the bar follows the layout metrics.
    const float sx = 800.0f / 1920, sy = 600.0f / 1080;
    EXPECT_FLOAT_EQ(draws[0].scaling.x, sx);
    EXPECT_FLOAT_EQ(draws[0].scaling.y, sy);
    EXPECT_FLOAT_EQ(draws[0].translation.x, 0.0f);
    EXPECT_FLOAT_EQ(draws[0].translation.y, 0.0f);
    EXPECT_FLOAT_EQ(draws[1].scaling.x, sx * 482);
    EXPECT_FLOAT_EQ(draws[1].scaling.y, sy * 4.8f);
    EXPECT_FLOAT_EQ(draws[1].translation.x, sx * 719);
    EXPECT_FLOAT_EQ(draws[1].translation.y, sy * 862);
    const float oy = (600 - 0.6f * 1080) / 2;
    EXPECT_FLOAT_EQ(draws[2].translation.x, 0.6f * 719 + (800 - 0.6f * 1920) / 2);
    EXPECT_FLOAT_EQ(draws[2].translation.y, 0.6f * 922 + oy);
    EXPECT_EQ(draws[2].texture, logo.get());
}

TEST(LayoutMetric, ScalesTheFullHdLayoutToTheScreen) {
    struct Case {
        int screen;
        float sx, sy, fix[6];
    } cases[] = {
        {0, 0.6f, 0.6f, {0, 0, 0, 0, 0, 0}},
        {2, 0.7114f, 0.711f, {0, 0, 0, 0, 0, 0}},
        {3, 0.7114f, 0.711f, {0, 0, 0, 0, 0, 0}},
        {4, 0.808f, 0.833f, {-1, -1, 5, 0, 0, 7}},
        {5, 0.808f, 0.833f, {-1.5f, -1.5f, 10, -0.8f, -1, 13}},
        {6, 0.666f, 0.666f, {-1, -1, 5, 0, 0, 2}},
        {7, 0.833f, 0.833f, {-1, -1.5f, 10, -1, -1, 16}},
        {8, 1, 1, {-1, -2, 15, -1.5f, -3, 29}},
        {9, 0.6f, 0.6f, {0, 0, 0, 0, 0, 0}},
    };
    char tmpl[] = "/tmp/verholt-layout-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    for (const Case& c : cases) {
        std::ofstream(dir + "/Verholt.ini") << "[Ruvo]\nscreen=" << c.screen << "\n";
        CClientApp app(dir);
        int w = 0, h = 0;
        CClientApp::GetCreationSize(c.screen, w, h);
        EXPECT_FLOAT_EQ(app.GetLayoutMetric(0), c.sx) << c.screen;
        EXPECT_FLOAT_EQ(app.GetLayoutMetric(1), c.sy) << c.screen;
        EXPECT_FLOAT_EQ(app.GetLayoutMetric(2), (w - c.sx * 1920) / 2) << c.screen;
        EXPECT_FLOAT_EQ(app.GetLayoutMetric(3), (h - c.sy * 1080) / 2) << c.screen;
        EXPECT_EQ(app.GetLayoutMetric(4), 1920.0f);
        EXPECT_EQ(app.GetLayoutMetric(5), 1080.0f);
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(app.GetLayoutMetric(6 + k), c.fix[k]) << c.screen << " kind " << 6 + k;
        EXPECT_EQ(app.GetLayoutMetric(12), -1.0f);
        EXPECT_EQ(app.GetLayoutMetric(-1), -1.0f);
    }
    // 1920 x 1080 needs no offset; 1024 x 768 a negative one.
    std::ofstream(dir + "/Verholt.ini") << "[Ruvo]\nscreen=2\n";
    EXPECT_FLOAT_EQ(CClientApp(dir).GetLayoutMetric(2), (1024 - 1365.888f) / 2);
    std::filesystem::remove_all(dir);
}

TEST(SoftwareCursor, CellsOfTheSheet) {
    struct Case {
        int kind, pressed, frame;
        plat::GfxRect cell;
    } cases[] = {
        {0, 0, 0, {0, 0, 64, 64}},      {0, 1, 0, {64, 0, 128, 64}},
        {1, 0, 0, {0, 64, 64, 128}},    {1, 1, 0, {64, 64, 128, 128}},
        {2, 1, 0, {0, 128, 64, 192}},   {3, 0, 0, {0, 192, 64, 256}},
        {4, 0, 0, {128, 0, 192, 64}},   {4, 1, 0, {192, 0, 256, 64}},
        {5, 0, 0, {64, 128, 128, 192}}, {6, 0, 0, {128, 64, 192, 128}},
        {6, 0, 1, {192, 64, 256, 128}}, {7, 1, 1, {128, 128, 192, 192}},
        {8, 0, 0, {64, 192, 128, 256}}, {9, 0, 0, {128, 192, 192, 256}},
        {4, 7, 0, {192, 0, 256, 64}}, // any pressed value stays on the sheet
    };
    const plat::GfxRect previous{1, 2, 3, 4};
    for (const Case& c : cases) {
        plat::GfxRect r = SoftwareCursorCell(c.kind, c.pressed, c.frame, previous);
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({c.cell.left, c.cell.top, c.cell.right, c.cell.bottom}))
            << c.kind << "/" << c.pressed << "/" << c.frame;
    }
    plat::GfxRect kept = SoftwareCursorCell(10, 0, 0, previous);
    EXPECT_EQ(kept.left, 1);
    EXPECT_EQ(kept.bottom, 4);
}

TEST_F(FrameTest, TheSoftwareCursorIsDrawnAtTheMouseAndAnimates) {
    Start();
    app->m_pSoftCursorTex = app->Device()->CreateTexture(256, 256, plat::GfxFormat::A8R8G8B8);
    app->m_Settings.bySysMouse = 0;
    app->m_nGameMode = CClientApp::kModeLogin;
    // The window has no focus: the mouse delivers nothing and the cursor
    // stays where it is put.
    ASSERT_TRUE(g_Input.m_pMouse);
    g_Input.m_pMouse->m_nCursorX = 100;
    g_Input.m_pMouse->m_nCursorY = 50;
    app->m_nSoftCursorKind = 6;
    std::vector<int> lefts;
    for (int i = 0; i < 6; ++i) {
        Null().ClearCallLog();
        Update(250);
        app->RenderScene();
        ASSERT_EQ(Null().SpriteDraws().size(), 1u);
        const plat::GfxSpriteDraw& d = Null().SpriteDraws()[0];
        EXPECT_EQ(d.translation.x, 95.0f);
        EXPECT_EQ(d.translation.y, 40.0f);
        lefts.push_back(d.source.left);
    }
    // The frame flips when more than 400 ms have passed since the last flip.
    EXPECT_EQ(lefts, (std::vector<int>{192, 192, 128, 128, 192, 192}));
    // With the system cursor nothing is drawn.
    app->m_Settings.bySysMouse = 1;
    Null().ClearCallLog();
    app->RenderScene();
    EXPECT_TRUE(Null().SpriteDraws().empty());
}

TEST_F(FrameTest, RemainingTime) {
    Start();
    const uint32_t now = plat::TickCount();
    EXPECT_STREQ(FormatRemainingTime(now + 60000), "Time left:60s");
    EXPECT_STREQ(FormatRemainingTime(now + 61000), "Time left:2min");
    EXPECT_STREQ(FormatRemainingTime(now + 59999), "Time left:59s");
    EXPECT_STREQ(FormatRemainingTime(now + 3600000), "Time left:61min");
    EXPECT_STREQ(FormatRemainingTime(now), "Time left:0s");
    EXPECT_STREQ(FormatRemainingTime(now - 1), "Time left:0s"); // already past
    EXPECT_STREQ(FormatRemainingTime(0), "Time left:0s");
}

TEST(ScreenshotName, NumbersAreNotPadded) {
    std::tm t{};
    t.tm_year = 120;
    t.tm_mon = 1;
    t.tm_mday = 1;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    EXPECT_EQ(ScreenshotFileName(t), "2020-2-1(9h.5m.3s).bmp");
    t.tm_mon = 4;
    t.tm_mday = 28;
    t.tm_hour = 13;
    t.tm_min = 28;
    t.tm_sec = 7;
    EXPECT_EQ(ScreenshotFileName(t), "2020-5-28(13h.28m.7s).bmp");
}

TEST_F(FrameTest, ScreenshotsGoIntoTheCaptureFolderAndAreCounted) {
    std::filesystem::create_directories(dir / "Capture");
    WriteFile("Capture/old.BMP", "x");
    WriteFile("Capture/note.txt", "x");
    Start();
    EXPECT_EQ(app->m_nScreenshotCount, 1); // the start counted the folder's pictures
    app->m_nGameMode = CClientApp::kModeLogin;
    app->m_bScreenshotRequested = 1;
    app->RenderScene();
    EXPECT_EQ(app->m_bScreenshotRequested, 0);
    EXPECT_EQ(app->m_nScreenshotCount, 2);
    app->InitCaptureFolder();
    EXPECT_EQ(app->m_nScreenshotCount, 2);

    // Two pictures of the same second keep both.
    const std::vector<uint32_t> px(6, 0xFF112233u);
    const std::string folder = (dir / "Capture").string();
    EXPECT_EQ(SaveScreenshotBmp(folder, "2020-2-1(9h.5m.3s).bmp", px, 3, 2), "2020-2-1(9h.5m.3s).bmp");
    EXPECT_EQ(SaveScreenshotBmp(folder, "2020-2-1(9h.5m.3s).bmp", px, 3, 2), "2020-2-1(9h.5m.3s)-2.bmp");
    EXPECT_EQ(ReadFile("Capture/2020-2-1(9h.5m.3s)-2.bmp").size(), 54u + 2 * 12);
    EXPECT_EQ(SaveScreenshotBmp(folder, "bad.bmp", px, 4, 2), ""); // size does not match
    // A kill during the write leaves no picture of that name.
    const std::vector<uint32_t> big(64 * 64, 0xFF445566u);
    EXPECT_TRUE(
        fixtures::KilledWhileWriting(1000, [&] { SaveScreenshotBmp(folder, "killed.bmp", big, 64, 64); }));
    EXPECT_FALSE(std::filesystem::exists(dir / "Capture" / "killed.bmp"));
}

TEST_F(FrameTest, AFailedScreenshotCountsNothing) {
    WriteFile("Capture", "a file where the folder should be");
    Start();
    app->m_bScreenshotRequested = 1;
    app->RenderScene();
    EXPECT_EQ(app->m_bScreenshotRequested, 0);
    EXPECT_EQ(app->m_nScreenshotCount, 0);
}

// While on, a finished frame's texts are what that frame drew, the frame
// before forgotten; the back buffer is read for a script when asked.
TEST_F(FrameTest, TheDrawnFrameHoldsTheLastFramesTextsAndPixels) {
    Start(0);
    plat::DrawnFrame::SetOn(true);
    app->m_nGameMode = CClientApp::kModeLogin;
    app->RequestFramePixels();
    const uint32_t first = plat::DrawnFrame::FrameNumber();
    app->RenderScene();
    EXPECT_EQ(plat::DrawnFrame::FrameNumber(), first + 1);
    const auto holds = [](const std::string& text) {
        const auto& texts = plat::DrawnFrame::Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const plat::DrawnText& t) { return t.text == text && t.rect.left >= 10; });
    };
    EXPECT_TRUE(holds("Verholt - Version 1.08"));
    EXPECT_EQ(app->FramePixels().size(), static_cast<size_t>(app->CreationWidth()) * app->CreationHeight());
    // The world's frame draws no version line: the login frame's texts are gone.
    app->m_nGameMode = CClientApp::kModeWorldLoaded;
    app->RenderScene();
    EXPECT_FALSE(holds("Verholt - Version 1.08"));
    plat::DrawnFrame::SetOn(false);
    app->m_nGameMode = CClientApp::kModeLogin;
    app->RenderScene();
    EXPECT_FALSE(holds("Verholt - Version 1.08")) << "kept while off";
}

// The region pictures of the script: written and read back; a file cut short
// or with a size its bytes do not hold is refused.
TEST_F(FrameTest, RegionPicturesRoundTripAndBadFilesAreRefused) {
    const std::vector<uint32_t> px = {0xFF102030u, 0xFF405060u, 0xFF708090u,
                                      0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF010203u};
    const std::string path = (dir / "region.bmp").string();
    ASSERT_TRUE(WriteBmpFile(path, px, 3, 2));
    std::vector<uint32_t> read;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadBmpFile(path, read, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(read, px);
    const std::string bytes = ReadFile("region.bmp");
    WriteFile("short.bmp", bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(ReadBmpFile((dir / "short.bmp").string(), read, w, h));
    std::string huge = bytes;
    huge[18] = '\x7f'; // a width of 127
    WriteFile("huge.bmp", huge);
    EXPECT_FALSE(ReadBmpFile((dir / "huge.bmp").string(), read, w, h));
    std::string offset = bytes;
    offset[10] = '\xff'; // the pixels past the end
    WriteFile("offset.bmp", offset);
    EXPECT_FALSE(ReadBmpFile((dir / "offset.bmp").string(), read, w, h));
    EXPECT_FALSE(ReadBmpFile((dir / "none.bmp").string(), read, w, h));
}

TEST_F(FrameTest, TheVersionLineShowsOnTheLoginScreenOnly) {
    Start(0);
    app->m_nGameMode = CClientApp::kModeLogin;
    app->RenderScene();
    const auto& texts = Null().TextDraws();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Verholt - Version 1.08");
    EXPECT_EQ(texts[0].colour, 0xFF000000u);
    EXPECT_EQ(texts[0].rect.left, 11);
    EXPECT_EQ(texts[0].rect.top, 581);
    EXPECT_EQ(texts[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(texts[1].rect.left, 10);
    EXPECT_EQ(texts[1].rect.bottom, 595);

    std::snprintf(g_Session.m_szLoginAddress, sizeof(g_Session.m_szLoginAddress), "127.0.0.1");
    app->m_nResolutionIndex = 3;
    Null().ClearCallLog();
    app->RenderScene();
    ASSERT_EQ(Null().TextDraws().size(), 2u);
    EXPECT_EQ(Null().TextDraws()[1].text, "test server - Version 1.08");
    EXPECT_EQ(Null().TextDraws()[1].rect.top, 748);

    for (int mode : {CClientApp::kModeWorld, CClientApp::kModeCharacterSelect, CClientApp::kModeStartup}) {
        app->m_nGameMode = mode;
        Null().ClearCallLog();
        app->RenderScene();
        EXPECT_TRUE(Null().TextDraws().empty()) << mode;
    }
    app->m_nGameMode = CClientApp::kModeLogin;
    app->m_nResolutionIndex = 4;
    Null().ClearCallLog();
    app->RenderScene();
    EXPECT_TRUE(Null().TextDraws().empty());
}

TEST_F(FrameTest, TheVersionLineNamesTheSiteOfTheSettings) {
    Start(0);
    const std::string saved = g_ServerSettings.strVersionSite;
    g_ServerSettings.strVersionSite = "example.org";
    std::memset(g_Session.m_szLoginAddress, 0, sizeof(g_Session.m_szLoginAddress)); // the live server
    app->m_nGameMode = CClientApp::kModeLogin;
    app->RenderScene();
    ASSERT_EQ(Null().TextDraws().size(), 2u);
    EXPECT_EQ(Null().TextDraws()[1].text, "example.org - Version 1.08");
    // A new site in the settings shows at the next frame.
    g_ServerSettings.strVersionSite = "other.net";
    Null().ClearCallLog();
    app->RenderScene();
    g_ServerSettings.strVersionSite = saved;
    ASSERT_EQ(Null().TextDraws().size(), 2u);
    EXPECT_EQ(Null().TextDraws()[1].text, "other.net - Version 1.08");
}

TEST(LoadingText, EachStepClimbsThroughItsRange) {
    const struct {
        int step, low, high;
    } ranges[] = {{1, 0, 10},   {2, 30, 50}, {3, 50, 70}, {4, 70, 80}, {5, 80, 90},
                  {6, 90, 100}, {7, 0, 10},  {8, 10, 20}, {9, 20, 100}};
    for (const auto& r : ranges) {
        CLoadingText text;
        EXPECT_EQ(text.Step(r.step, 1000), r.low) << r.step;
        EXPECT_EQ(text.Step(r.step, 1099), r.low) << "99 ms are not enough";
        EXPECT_EQ(text.Step(r.step, 1100), r.low + 1) << r.step;
        uint32_t now = 1100;
        for (int i = 0; i < 200; ++i)
            text.Step(r.step, now += 100);
        EXPECT_EQ(text.Shown(), r.high) << "never past the range, step " << r.step;
    }
    CLoadingText text;
    EXPECT_EQ(text.Step(0, 5), -1);
    EXPECT_EQ(text.Step(10, 5), -1);
    EXPECT_EQ(text.Step(20, 5), -1);
    // A new step starts at its own range; the clock may wrap.
    EXPECT_EQ(text.Step(6, 0xFFFFFFF0u), 90);
    EXPECT_EQ(text.Step(6, 0x60u), 91);
    EXPECT_EQ(text.Step(7, 0x70u), 0);
    EXPECT_EQ(CLoadingText::Format("Map", 42), "Map(42%)");
    EXPECT_EQ(CLoadingText::Format(nullptr, 7), "(7%)");
}

TEST_F(FrameTest, TheLoadingTextIsCentredLowWithAShadowBeforeStepSeven) {
    Start();
    for (const int step : {3, 8, 20}) {
        SetStep(step);
        Null().ClearCallLog();
        Null().BeginScene();
        app->DrawLoadingText();
        Null().EndScene();
        const auto& draws = Null().TextDraws();
        if (step == 20) {
            EXPECT_TRUE(draws.empty()) << "no text after step 9";
            continue;
        }
        ASSERT_EQ(draws.size(), step < 7 ? 2u : 1u) << step;
        const auto& text = draws.back();
        EXPECT_EQ(text.colour, 0xFFFFFFFFu);
        const std::string want = step == 3 ? "(50%)" : "(10%)";
        EXPECT_EQ(text.text.substr(text.text.size() - want.size()), want) << step;
        // 1024 x 768: a quarter to three quarters wide, 95 to 97.5 percent down.
        EXPECT_EQ(text.rect.left, 256);
        EXPECT_EQ(text.rect.right, 768);
        EXPECT_EQ(text.rect.top, 729);
        EXPECT_EQ(text.rect.bottom, 748);
        if (step < 7) {
            EXPECT_EQ(draws[0].colour, 0xFF000000u);
            EXPECT_EQ(draws[0].rect.left, 257);
            EXPECT_EQ(draws[0].rect.top, 730);
            EXPECT_EQ(draws[0].text, text.text);
        }
    }
}

TEST_F(FrameTest, TheStatisticsTextIsBlack) {
    Start();
    Null().BeginScene();
    app->DrawStatsText(2, 3, "60.00 fps (1024x768x32)");
    Null().EndScene();
    ASSERT_EQ(Null().TextDraws().size(), 1u);
    EXPECT_EQ(Null().TextDraws()[0].colour, 0xFF000000u);
    EXPECT_EQ(Null().TextDraws()[0].rect.left, 2);
    EXPECT_EQ(Null().TextDraws()[0].rect.right, 1024);
}

} // namespace
