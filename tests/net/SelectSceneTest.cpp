// The login and character-select scene: its window of the first frame, the
// background, the start fade with LCM_CHARACTER_SELECT, and the recorded
// camera paths of the login screens, on a manual clock and the null device.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TestPack.h"
#include "net/MessageTypes.h"
#include "platform/Clock.h"
#include "platform/NullDevice.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/AutoCameraPath.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace sessiontest;

// An uncompressed 32-bit TGA of one colour, rows from the top.
std::string Tga(int w, int h, uint32_t argb) {
    // The header is 18 zeroed bytes and just the fields that matter are set: type 2 is
    // uncompressed true colour, and width and height are stored low byte first. In the last byte,
    // 0x28 combines 8 alpha bits with the flag for a top-left origin.
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = static_cast<char>(w & 0xFF);
    s[13] = static_cast<char>(w >> 8);
    s[14] = static_cast<char>(h & 0xFF);
    s[15] = static_cast<char>(h >> 8);
    s[16] = 32;
    s[17] = 0x28;
    // The pixel is appended as it lies in memory, so on a little-endian machine 0xFF0000FF goes
    // out as FF 00 00 FF, which TGA reads as blue, green, red, alpha: opaque blue.
    for (int i = 0; i < w * h; ++i)
        s.append(reinterpret_cast<const char*>(&argb), 4);
    return s;
}

// The member order is the column order of a path file, and PathFile indexes the six floats
// starting at yaw. Reordering them or adding a member of another type would change the files the
// tests write.
struct Point {
    float yaw, pitch, distance, x, y, z;
};

// The points with their count, or with another count when given.
std::string PathFile(const std::vector<Point>& points, int count = 1 << 20) {
    // The default 1 << 20 does not fit the 16-bit count, so it can stand for "use the real number
    // of points". Any other value is written as given, even when it disagrees with the data:
    // PathFile(sixteen, 17) announces 17 points and carries 16.
    const int16_t n = static_cast<int16_t>(count != 1 << 20 ? count : static_cast<int>(points.size()));
    std::string s(reinterpret_cast<const char*>(&n), 2);
    // The file is laid out by field, not by point: first the yaws, then the pitches, and so on.
    // For kPath3 the count is followed by 5.0, 5.4, 5.8, then -0.8, -0.5, -0.2. The size is 2 + 24
    // * n bytes, so 74 for three points.
    for (int field = 0; field < 6; ++field)
        for (const Point& p : points) {
            const float v = (&p.yaw)[field];
            s.append(reinterpret_cast<const char*>(&v), 4);
        }
    return s;
}

const std::vector<Point> kPath2 = {{5.0f, -0.5f, 100.0f, 10, 0, 10}, {5.5f, -0.3f, 80.0f, 20, 2, 30}};
// Within the select scene's limits (yaw 5..6, pitch -0.9..0.2, distance 42..120).
const std::vector<Point> kPath3 = {
    {5.0f, -0.8f, 50.0f, 1, 1, 1}, {5.4f, -0.5f, 80.0f, 2, 2, 2}, {5.8f, -0.2f, 110.0f, 3, 3, 3}};

// Runs the scene against global objects, so SetUp saves or resets what the tests touch and
// TearDown puts it back. A test moves time with Tick or Frame, picks a character with Choose, and
// reads the result from the sprite draws, the sent messages or the camera fields.
class SelectSceneTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        m_Dir = fixtures::MakeTempFolder("select_scene");
        std::filesystem::create_directories(m_Dir);
        m_Device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
        m_pSavedDevice = g_pDevice;
        g_pDevice = m_Device.get();
        g_App.m_pSprite = m_Device->CreateSprite();
        m_nSavedMode = g_App.m_nGameMode;
        m_nSavedScreen = g_App.m_nResolutionIndex;
        g_App.m_nGameMode = CClientApp::kModeLogin;
        g_App.m_nResolutionIndex = 2;
        // The manual clock has to be installed before Tick(0), because Tick stores the frame time
        // from plat::TickCount().
        plat::SetClock(&m_Clock);
        Tick(0);
        UseArchive(true);
        g_Map.ClearSelectSceneFlags();
        g_Camera = CCamera();
        for (int i = 0; i < 2; ++i)
            g_InterfaceManager.CloseWindow(i);
        g_dwQuitTime = 0;
    }
    void TearDown() override {
        // The textures and the sprite go while the null device is still g_pDevice. The device
        // itself lives until the fixture object is destroyed, so the global pointer is restored
        // first.
        g_ObjManager.ReleaseTitleTextures();
        g_App.m_pSprite.reset();
        g_pDevice = m_pSavedDevice;
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_nResolutionIndex = m_nSavedScreen;
        g_Map.ClearSelectSceneFlags();
        g_Camera = CCamera();
        g_dwQuitTime = 0;
        // m_Clock is a member of the fixture, so the global clock must stop pointing to it before
        // the fixture is gone.
        plat::SetClock(nullptr);
        // The archive lies inside m_Dir and is closed before the folder is deleted.
        g_FileManager.CloseAll();
        std::filesystem::remove_all(m_Dir);
        SessionTest::TearDown();
    }
    // The sample pack with the title pictures and camera paths 0, 2 and 3
    // (without path 0 when bPathZero is false).
    void UseArchive(bool bPathZero) {
        fixtures::PackMembers members = {
            {"Etc\\Wide.tex", Tga(4, 4, 0xFFFFFFFFu)},
            {"Etc\\game_logo.tex", Tga(16, 8, 0xFF0000FFu)},
            {"Etc\\background_00.tex", Tga(32, 16, 0xFF203040u)},
            {"AutoCamera_2.dat", PathFile(kPath2)},
            {"AutoCamera_3.dat", PathFile(kPath3)},
        };
        for (int i = 0; i < 4; ++i)
            members.push_back({"Etc\\game_logo_" + std::to_string(i) + ".tex", Tga(8, 8, 0xFF00FF00u + i)});
        if (bPathZero)
            members.push_back({"AutoCamera_0.dat", PathFile(kPath2)});
        // A test may call this again to swap the pack, so the old pictures are released before the
        // new archive is opened and loaded.
        g_ObjManager.ReleaseTitleTextures();
        fixtures::OpenPackArchive((m_Dir / "main.cvf").string(), members);
        g_ObjManager.LoadTitleTextures();
    }
    // The clock at 1000 + ms milliseconds (it never goes back).
    void Tick(uint32_t ms) {
        // The clock counts microseconds and starts at 1000000, so Tick(500) aims at 1500000, which
        // plat::TickCount() reports as 1500. Start times read back from the camera therefore carry
        // the extra 1000.
        const uint64_t target = 1000000 + static_cast<uint64_t>(ms) * 1000;
        // An earlier time leaves the clock where it is. After Frame(20), a Frame(10) still runs at
        // 20 ms, so tests with several timed cases must list them in rising order.
        if (target > m_Clock.Counter())
            m_Clock.Advance(target - m_Clock.Counter());
        StoreFrameTime(plat::TickCount());
    }
    // One frame of the scene at ms, its sprite draws.
    std::vector<plat::GfxSpriteDraw> Frame(uint32_t ms) {
        Tick(ms);
        // Clearing the log first limits the returned draws to this one frame.
        m_Device->ClearCallLog();
        m_Device->BeginScene();
        g_Map.RenderSelectScene();
        m_Device->EndScene();
        return m_Device->SpriteDraws();
    }
    plat::GfxTexture* Title(int n) { return g_ObjManager.GetTitleTexture(n); }
    // Returns the first draw that uses the title picture, or null when there is none. The pointer
    // leads into the caller's vector, so that vector must be kept as long as the result is used.
    const plat::GfxSpriteDraw* DrawOf(const std::vector<plat::GfxSpriteDraw>& draws, int nTitle) {
        for (const plat::GfxSpriteDraw& d : draws)
            if (d.texture == Title(nTitle))
                return &d;
        return nullptr;
    }
    // A character was chosen at ms: the hold path starts.
    void Choose(int nSlot, uint32_t ms) {
        // The time is set before the path starts, because StartAutoCamera(1) records it and the
        // fade and the send are measured from there.
        Tick(ms);
        g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
        g_InterfaceManager.m_nPlaySlot = nSlot;
        g_Camera.StartAutoCamera(1);
    }

    plat::ManualClock m_Clock{1000000};
    std::filesystem::path m_Dir;
    std::unique_ptr<plat::NullDevice> m_Device;
    plat::GfxDevice* m_pSavedDevice = nullptr;
    int m_nSavedMode = 0;
    int m_nSavedScreen = 0;
};

TEST_F(SelectSceneTest, TitleTexturesLoadAndRelease) {
    for (int i = 0; i < CObjManager::kTitleCount; ++i)
        EXPECT_NE(Title(i), nullptr) << i;
    g_ObjManager.ReleaseTitleTextures();
    for (int i = 0; i < CObjManager::kTitleCount; ++i)
        EXPECT_EQ(Title(i), nullptr) << i;
    // Indexes just outside the range on both sides must give null rather than read past the table.
    EXPECT_EQ(Title(-1), nullptr);
    EXPECT_EQ(Title(CObjManager::kTitleCount), nullptr);
}

TEST_F(SelectSceneTest, StatesAndBackgroundByScreenMetrics) {
    struct Case {
        int screen;
        float sx, sy;
    };
    // At index 2 the 1920 x 1080 source shrinks to about 1366 x 768 (1920 * 0.7114 and 1080 *
    // 0.711); at index 8 it is drawn at full size.
    for (const Case c : {Case{2, 0.7114f, 0.711f}, Case{8, 1.0f, 1.0f}}) {
        g_App.m_nResolutionIndex = c.screen;
        const auto draws = Frame(10);
        const plat::GfxSpriteDraw* bg = DrawOf(draws, CObjManager::kTitleBackground);
        ASSERT_NE(bg, nullptr) << c.screen;
        // The source rectangle is fixed at 1920 x 1080 and does not follow the loaded picture,
        // which is just 32 x 16 in the test pack.
        EXPECT_EQ(bg->source.right, 1920);
        EXPECT_EQ(bg->source.bottom, 1080);
        EXPECT_FLOAT_EQ(bg->scaling.x, c.sx);
        EXPECT_FLOAT_EQ(bg->scaling.y, c.sy);
        // The background is centred: half of what the scaled picture leaves over goes to each
        // side, and the offset turns negative when the picture is larger than the screen.
        EXPECT_FLOAT_EQ(bg->translation.x,
                        (static_cast<float>(g_App.CreationWidth()) - c.sx * 1920.0f) / 2.0f);
        EXPECT_FLOAT_EQ(bg->translation.y,
                        (static_cast<float>(g_App.CreationHeight()) - c.sy * 1080.0f) / 2.0f);
        EXPECT_EQ(bg->colour, 0xFFFFFFFFu);
    }
    using namespace plat;
    EXPECT_TRUE(m_Device->IsLightEnabled(0));
    EXPECT_EQ(m_Device->GetRenderState(rs::kZFunc), kCmpLessEqual);
    EXPECT_EQ(m_Device->GetRenderState(rs::kCullMode), kCullNone);
    EXPECT_EQ(m_Device->GetRenderState(rs::kAlphaFunc), kCmpNotEqual);
    EXPECT_EQ(m_Device->GetRenderState(rs::kSrcBlend), kBlendSrcAlpha);
    EXPECT_EQ(m_Device->GetRenderState(rs::kDestBlend), kBlendInvSrcAlpha);
    EXPECT_EQ(m_Device->GetTextureStageState(0, tss::kColorOp), kTopModulate);
    EXPECT_EQ(m_Device->GetTextureStageState(1, tss::kAlphaOp), kTopDisable);
}

TEST_F(SelectSceneTest, FirstFrameOpensTheWindowOfTheConnectionState) {
    struct Case {
        int state;
        int window; // -1 none
    };
    for (const Case c : {Case{0, 0}, Case{1, -1}, Case{7, 1}, Case{10, 1}, Case{11, 1}}) {
        for (int i = 0; i < 2; ++i)
            g_InterfaceManager.CloseWindow(i);
        // Clearing the flags makes the next frame count as the first again; without it, later
        // cases would open no window.
        g_Map.ClearSelectSceneFlags();
        g_Session.m_nConnectState = c.state;
        Frame(10);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(g_InterfaceManager.IsWindowShown(i), i == c.window) << c.state << " window " << i;
        // Only the first frame opens it.
        for (int i = 0; i < 2; ++i)
            g_InterfaceManager.CloseWindow(i);
        Frame(20);
        EXPECT_FALSE(g_InterfaceManager.IsWindowShown(0) || g_InterfaceManager.IsWindowShown(1)) << c.state;
    }
}

TEST_F(SelectSceneTest, StartupPathOpensTheLoginWindowOnce) {
    g_Session.m_nConnectState = 1; // the first-frame rule opens nothing
    g_Camera.m_byAutoPathId = 202;
    Frame(10);
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(0));
    // 255 is the id of a camera with no path. The startup id 202 is used up by the first frame,
    // which is why the second one leaves the closed window shut.
    EXPECT_EQ(g_Camera.m_byAutoPathId, 255);
    g_InterfaceManager.CloseWindow(0);
    Frame(20);
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(0));
}

TEST_F(SelectSceneTest, FadeColourLogoAndFrames) {
    Choose(0, 1000);
    struct Case {
        uint32_t at;     // ms after the choice
        uint32_t colour; // of the fade overlay
        int frame;       // animation picture, -1 none
    };
    // The overlay's four channels share one value, elapsed * 255 / 1000 rounded down and held at
    // 255 from one second on: 500 gives 127 (0x7F), 799 gives 203 (0xCB), 999 gives 254 (0xFE).
    // The logo pictures repeat in fours, so step 5 shows picture 1 and step 7 picture 3; by 999 ms
    // none is drawn.
    for (const Case c :
         {Case{0, 0x00000000u, 0}, Case{500, 0x7F7F7F7Fu, 1}, Case{799, 0xCBCBCBCBu, 3},
          Case{999, 0xFEFEFEFEu, -1}, Case{1000, 0xFFFFFFFFu, -1}, Case{5000, 0xFFFFFFFFu, -1}}) {
        const auto draws = Frame(1000 + c.at);
        const plat::GfxSpriteDraw* fade = DrawOf(draws, CObjManager::kTitleWide);
        ASSERT_NE(fade, nullptr) << c.at;
        EXPECT_EQ(fade->colour, c.colour) << c.at;
        // A source one pixel wide, scaled by the screen's width and height, covers the whole
        // screen.
        EXPECT_EQ(fade->source.right, 1);
        const int w = g_App.CreationWidth(), h = g_App.CreationHeight();
        EXPECT_FLOAT_EQ(fade->scaling.x, static_cast<float>(w));
        EXPECT_FLOAT_EQ(fade->scaling.y, static_cast<float>(h));
        const plat::GfxSpriteDraw* logo = DrawOf(draws, CObjManager::kTitleLogo);
        ASSERT_NE(logo, nullptr);
        EXPECT_FLOAT_EQ(logo->translation.x, static_cast<float>(w / 2 - 186));
        EXPECT_FLOAT_EQ(logo->translation.y, static_cast<float>(h / 2 - 128));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(DrawOf(draws, CObjManager::kTitleLogoFrame0 + i) != nullptr, i == c.frame) << c.at;
        // The step counter advances every 100 ms and does not stop with the animation: at 5000 ms
        // it is 50.
        EXPECT_EQ(g_InterfaceManager.m_nSelectFadeFrame, static_cast<int>(c.at / 100));
    }
}

TEST_F(SelectSceneTest, CharacterSelectGoesOutOnceAt800Ms) {
    // The value is wider than a byte on purpose: the message carries just the low byte, 0x07,
    // followed by three zero bytes.
    g_GuildManager.m_nServerGroup = 0x1207;
    const int32_t ids[3] = {100, 101, 102};
    for (int i = 0; i < 3; ++i) {
        // The 0x5A filling makes a cleared record recognisable, while the first four bytes hold
        // the character id that the message must repeat.
        std::memset(g_Session.m_CharInfo[i], 0x5A, sizeof(g_Session.m_CharInfo[i]));
        std::memcpy(g_Session.m_CharInfo[i], &ids[i], 4);
    }
    Choose(1, 2000);
    Frame(2000 + 799);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(g_Session.m_CharInfo[0][4], 0x5A) << "nothing cleared before the send";
    Frame(2000 + 800);
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& m = sent[0];
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[0] | m[1] << 8, LCM_CHARACTER_SELECT);
    EXPECT_EQ(IntAt(m, 8), 101);
    EXPECT_EQ(m[12], 0x07);
    EXPECT_EQ((Bytes{m[13], m[14], m[15]}), (Bytes{0, 0, 0}));
    // Sending wipes the records of the characters not chosen, and the chosen one keeps its id.
    for (int i : {0, 2})
        for (int b = 0; b < kCharRecordSize; ++b)
            ASSERT_EQ(g_Session.m_CharInfo[i][b], 0) << i << " byte " << b;
    EXPECT_EQ(IntAt(Bytes(g_Session.m_CharInfo[1], g_Session.m_CharInfo[1] + 8), 0), 101);
    // The scene keeps being drawn: nothing more goes out.
    for (uint32_t t : {900u, 1200u, 3000u}) {
        const auto draws = Frame(2000 + t);
        EXPECT_NE(DrawOf(draws, CObjManager::kTitleBackground), nullptr);
    }
    EXPECT_TRUE(TakeSent().empty());
    // A logout clears the flags: the next visit may send again.
    g_Map.ClearSelectSceneFlags();
    Choose(1, 19000);
    Frame(19000 + 800);
    EXPECT_EQ(TakeSent().size(), 1u);
}

TEST_F(SelectSceneTest, NoChosenSlotEndsTheApplication) {
    Choose(-1, 1000);
    // 900 ms after the choice is past the 800 ms send point. With slot -1 nothing can be sent, and
    // a quit time is set instead.
    Frame(1900);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_NE(g_dwQuitTime, 0u);
}

TEST_F(SelectSceneTest, PathZeroSendsTheServerChoiceOnceWithOrWithoutItsFile) {
    g_GuildManager.m_nServerGroup = 3;
    uint32_t base = 0;
    for (bool bFile : {true, false}) {
        UseArchive(bFile);
        g_Camera = CCamera();
        // Each round starts 10 seconds later because the clock cannot be turned back.
        base += 10000;
        Tick(base);
        g_Camera.StartAutoCamera(0);
        // The message goes out inside StartAutoCamera(0) itself, with no frame or update in
        // between, and the path id is back at 255 right away.
        const auto sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << bFile;
        EXPECT_EQ(sent[0].size(), 12u);
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, LCM_GROUPSERV_SELECT);
        EXPECT_EQ(sent[0][8] | sent[0][9] << 8, 3);
        EXPECT_EQ(g_Camera.m_byAutoPathId, 255);
        // With the file present the camera jumps straight to the last point of kPath2. Without it
        // the distance is the one a fresh camera has.
        if (bFile) {
            EXPECT_FLOAT_EQ(g_Camera.m_fYaw, 5.5f);
            EXPECT_FLOAT_EQ(g_Camera.m_fZoomGoal, 80.0f);
            EXPECT_FLOAT_EQ(g_Camera.m_vTarget.z, 30.0f);
        } else {
            EXPECT_FLOAT_EQ(g_Camera.m_fDistance, 80.0f) << "the camera stays";
        }
        Tick(base + 3000);
        g_Camera.UpdateAutoCamera();
        EXPECT_TRUE(TakeSent().empty());
    }
}

TEST_F(SelectSceneTest, PathsInterpolateAndStepBySeconds) {
    // The paths run on the character-select screen, which keeps the target.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    // Forwards: half-way between points 0 and 1 at 500 ms.
    Tick(1000);
    g_Camera.StartAutoCamera(2);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 2);
    EXPECT_EQ(g_Camera.m_nAutoIndex, 0);
    Tick(1500);
    g_Camera.UpdateAutoCamera();
    // Each value is point 0 plus half the difference to point 1: yaw 5.0 + 0.5 * 0.5 = 5.25, and
    // distance 100 - 0.5 * 20 = 90, which is also written to the zoom goal so that both agree.
    EXPECT_FLOAT_EQ(g_Camera.m_fYaw, 5.25f);
    EXPECT_FLOAT_EQ(g_Camera.m_fPitch, -0.4f);
    EXPECT_FLOAT_EQ(g_Camera.m_fDistance, 90.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomGoal, 90.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.x, 15.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.y, 1.0f);
    EXPECT_FLOAT_EQ(g_Camera.m_vTarget.z, 20.0f);
    // Past the end: the last point, the id kept.
    Tick(4000);
    g_Camera.UpdateAutoCamera();
    EXPECT_FLOAT_EQ(g_Camera.m_fYaw, 5.5f);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 2);
    // The running id starts nothing again.
    g_Camera.m_fYaw = 0.0f;
    g_Camera.StartAutoCamera(2);
    EXPECT_EQ(g_Camera.m_nAutoTime, 1000 + 4000);

    // Backwards: path 6 plays file 3 from its last point to point 0.
    g_Camera = CCamera();
    Tick(10000);
    g_Camera.StartAutoCamera(6);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 6);
    // A backward path starts at the last index, here 2, and counts down. Half a second later the
    // yaw is midway between 5.8 and 5.4, so 5.6; after more than a second the index is 1.
    EXPECT_EQ(g_Camera.m_nAutoIndex, 2);
    Tick(10500);
    g_Camera.UpdateAutoCamera();
    EXPECT_FLOAT_EQ(g_Camera.m_fYaw, 5.6f);
    Tick(11100);
    g_Camera.UpdateAutoCamera();
    EXPECT_EQ(g_Camera.m_nAutoIndex, 1);
    Tick(13500);
    g_Camera.UpdateAutoCamera();
    EXPECT_EQ(g_Camera.m_nAutoIndex, 0);
    EXPECT_FLOAT_EQ(g_Camera.m_fYaw, 5.0f);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 6);

    // The hold of a chosen character keeps its start time: the fade runs on it.
    g_Camera = CCamera();
    Tick(15000);
    g_Camera.StartAutoCamera(1);
    Tick(17500);
    g_Camera.UpdateAutoCamera();
    EXPECT_EQ(g_Camera.m_byAutoPathId, 1);
    // The update 2.5 seconds later must not move the start time, or the fade and the 800 ms send
    // would begin again.
    EXPECT_EQ(g_Camera.m_nAutoTime, 1000 + 15000);

    // A missing file starts nothing; the world does not run paths.
    g_Camera = CCamera();
    // The pack has no file for path 7, so the id stays at 255.
    g_Camera.StartAutoCamera(7);
    EXPECT_EQ(g_Camera.m_byAutoPathId, 255);
    g_Camera.StartAutoCamera(3);
    g_App.m_nGameMode = CClientApp::kModeWorld;
    Tick(20000);
    g_Camera.UpdateAutoCamera();
    // Yaw is still the fresh camera's 0, so neither the start of path 3 nor the update in world
    // mode moved it.
    EXPECT_FLOAT_EQ(g_Camera.m_fYaw, 0.0f);
}

TEST(AutoCameraPathTest, ReaderBoundsTheCountAndTheBytes) {
    // Sixteen points is the largest count accepted here, giving a file of 2 + 16 * 24 = 386 bytes.
    // Trailing bytes are tolerated, but one byte too few is refused, as are counts of 0, -1 and 17
    // and input too short to hold the count.
    std::vector<Point> sixteen(16, Point{1, 2, 3, 4, 5, 6});
    struct Case {
        std::string bytes;
        bool ok;
    };
    const std::string full = PathFile(sixteen);
    const Case cases[] = {
        {PathFile(kPath3), true},       {full, true},
        {full + "extra", true},         {full.substr(0, full.size() - 1), false},
        {PathFile(kPath3, 0), false},   {PathFile(kPath3, -1), false},
        {PathFile(sixteen, 17), false}, {std::string(1, '\1'), false},
        {std::string(), false},
    };
    for (const Case& c : cases) {
        AutoCameraPath path;
        // The 9 is a marker: a refused file must leave the caller's path as it was.
        path.nCount = 9;
        const bool ok =
            ReadAutoCameraPath(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), path);
        EXPECT_EQ(ok, c.ok) << c.bytes.size();
        if (!ok) {
            EXPECT_EQ(path.nCount, 9) << "left unchanged";
        }
    }
    AutoCameraPath path;
    const std::string three = PathFile(kPath3);
    ASSERT_TRUE(ReadAutoCameraPath(reinterpret_cast<const uint8_t*>(three.data()), three.size(), path));
    EXPECT_EQ(path.nCount, 3);
    // The last target z is the final float of the file, so it comes out right only if the reader
    // steps through the columns with the file's own count.
    EXPECT_FLOAT_EQ(path.fTargetZ[2], 3.0f);
    EXPECT_FLOAT_EQ(path.fDistance[1], 80.0f);
}

} // namespace
