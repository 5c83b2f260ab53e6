// The character-select scene of the sample game folder on the GL backend
// (headless): the characters of the filled slots stand in their slot frames
// where the sample's camera path leaves the camera; an empty slot shows only
// the background; the creation preview stands whole between its turn buttons.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceMenu.h"
#include "world/AutoCameraPath.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The middles of the select window's three slot frames and the spot of the
// creation preview, on a 1024-wide screen.
constexpr int kFrameCentreX[CPcManager::kSelectSlots] = {255, 467, 650};
constexpr int kPreviewCentreX = 420;
constexpr int kSelW = 800, kSelH = 600;
constexpr uint32_t kSelBackground = 0x2E5E3Eu;

class SelectCharactersGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fixtures::OpenHeadlessWindow("select characters gl test", kSelW, kSelH))
            return;
        s_device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kSelW, kSelH});
        if (s_device == nullptr)
            return;
        g_pDevice = s_device.get();
        s_dir = fixtures::MakeTempFolder("verholt-selchr-gl");
        // The character tables are made once a process, on this device
        // (ctest runs each test in a process of its own).
        if (!fixtures::OpenSampleFolder(s_dir) || g_Player_Manager.GetPlayerModelInfo(0) != nullptr)
            return;
        g_Player_Manager.Create("");
        s_bLoaded = g_Player_Manager.GetPlayerModelInfo(0) != nullptr;
    }
    static void TearDownTestSuite() {
        CCharacter::ReleaseSharedPartBuffers();
        // The character tables as the program starts with them.
        std::destroy_at(&g_Player_Manager);
        std::construct_at(&g_Player_Manager);
        g_FileManager.CloseAll();
        std::error_code ec;
        std::filesystem::remove_all(s_dir, ec);
        g_pDevice = nullptr;
        s_device.reset();
        plat::QuitVideo();
    }
    void SetUp() override {
        if (s_device == nullptr)
            GTEST_SKIP() << "no GL context";
        if (!s_bLoaded)
            GTEST_SKIP() << "the sample folder did not load here";
        savedMode = g_App.m_nGameMode;
        savedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 0;
        g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
        g_App.m_pSprite = s_device->CreateSprite();
        g_ObjManager.LoadTitleTextures();
        g_Map.ClearSelectSceneFlags();
        StoreFrameTime(1000000);
        // Where the server choice leaves the camera: the last point of path 0.
        g_Camera = CCamera();
        AutoCameraPath path;
        ASSERT_TRUE(g_Camera.LoadAutoCameraPath(0, path));
        const int last = path.nCount - 1;
        g_Camera.m_fYaw = path.fYaw[last];
        g_Camera.m_fPitch = path.fPitch[last];
        g_Camera.m_fDistance = g_Camera.m_fZoomGoal = path.fDistance[last];
        g_Camera.m_vTarget = {path.fTargetX[last], path.fTargetY[last], path.fTargetZ[last]};
        g_Camera.m_byAutoPathId = 200;
        g_Camera.UpdateView();
    }
    void TearDown() override {
        if (s_device == nullptr || !s_bLoaded)
            return;
        g_Pc.ClearSelectCharacters(1);
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
        g_ObjManager.ReleaseTitleTextures();
        g_App.m_pSprite.reset();
        g_Map.ClearSelectSceneFlags();
        g_Camera = CCamera();
        g_App.m_nGameMode = savedMode;
        g_App.m_nResolutionIndex = savedScreen;
    }

    // The record of the next slot as the login server sends it, and its
    // select character.
    static void AddCharacter(int nUnique, uint8_t byJob, uint8_t byGender) {
        const int slot = g_Pc.FirstFreeSelectSlot();
        ASSERT_GE(slot, 0);
        uint8_t* r = g_Session.m_CharInfo[slot];
        std::memset(r, 0, kCharRecordSize);
        std::memcpy(r + offsetof(CharacterRecord, nUnique), &nUnique, 4);
        r[offsetof(CharacterRecord, byJob)] = byJob;
        r[offsetof(CharacterRecord, byGender)] = byGender;
        g_Pc.AddSelectCharacter();
    }

    std::vector<uint32_t> DrawFrame() {
        s_device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(s_device->BeginScene(), plat::kOk);
        g_Map.RenderSelectScene();
        EXPECT_EQ(s_device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(s_device->ReadBackBuffer(px), plat::kOk);
        return px;
    }

    // The share of the pixels of a strip round x (on a 1024-wide screen),
    // at the height of the bodies, that differ from the scene's background.
    static double ForegroundShare(const std::vector<uint32_t>& px, int nCentreX) {
        const double scale = static_cast<double>(kSelW) / 1024.0;
        const int cx = static_cast<int>(nCentreX * scale);
        // Below the title of the background, above the feet.
        const int x0 = cx - 30, x1 = cx + 30, y0 = 230, y1 = 400;
        int differing = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = px[static_cast<size_t>(y * kSelW + x)];
                bool bNear = true;
                for (int shift : {0, 8, 16}) {
                    const int d = static_cast<int>(c >> shift & 0xFF) -
                                  static_cast<int>(kSelBackground >> shift & 0xFF);
                    bNear = bNear && d <= 4 && d >= -4;
                }
                differing += bNear ? 0 : 1;
                ++all;
            }
        return static_cast<double>(differing) / all;
    }

    static inline std::unique_ptr<plat::GfxDevice> s_device;
    static inline std::filesystem::path s_dir;
    static inline bool s_bLoaded = false;
    int savedMode = 0;
    int savedScreen = 0;
};

TEST_F(SelectCharactersGlTest, TheBodiesOfTheFilledSlotsStandInTheirFrames) {
    AddCharacter(5001, 0, 1); // body model 1
    AddCharacter(5002, 3, 0); // body model 3
    ASSERT_EQ(g_Pc.m_SelectBodyModel[0], 1);
    ASSERT_EQ(g_Pc.m_SelectBodyModel[1], 3);
    const std::vector<uint32_t> px = DrawFrame();
    ASSERT_EQ(px.size(), static_cast<size_t>(kSelW * kSelH));
    // A body fills much of its frame's middle; the empty third slot none.
    EXPECT_GT(ForegroundShare(px, kFrameCentreX[0]), 0.3);
    EXPECT_GT(ForegroundShare(px, kFrameCentreX[1]), 0.3);
    EXPECT_LT(ForegroundShare(px, kFrameCentreX[2]), 0.01);
}

TEST_F(SelectCharactersGlTest, TheCreationPreviewHidesTheSlotCharacters) {
    AddCharacter(5001, 0, 1);
    g_Pc.SetPreviewCharacter(3);
    const std::vector<uint32_t> withPreview = DrawFrame();
    g_Pc.SetPreviewCharacter(-1);
    const std::vector<uint32_t> without = DrawFrame();
    // While the preview is shown it stands on its spot and the select
    // characters are not drawn; hidden again, they come back.
    EXPECT_GT(ForegroundShare(withPreview, kPreviewCentreX), 0.3);
    EXPECT_LT(ForegroundShare(withPreview, kFrameCentreX[0]), 0.01);
    EXPECT_GT(ForegroundShare(without, kFrameCentreX[0]), 0.3);
    EXPECT_LT(ForegroundShare(without, kPreviewCentreX), 0.01);
}

TEST_F(SelectCharactersGlTest, TheCreationPreviewStandsWholeBetweenItsTurnButtons) {
    // The creation window of the sample, laid out for this screen: 0 the
    // panel, 1 and 2 the turn buttons; the class text starts 400 pixels
    // right of the panel's left edge.
    CInterfaceMenu& window = g_InterfaceManager.m_pInterfaceMenu[3];
    struct Restore {
        CInterfaceMenu& w;
        ~Restore() { w = CInterfaceMenu(); }
    } restore{window};
    window.Create("", 3);
    ASSERT_GT(window.m_nControlCount, 2u);
    for (int c = 0; c < 3; ++c)
        window.CalcControlRect(c);
    const int32_t* panel = window.m_Controls[0].m_rcScreen;
    const int32_t* left = window.m_Controls[1].m_rcScreen;
    const int32_t* right = window.m_Controls[2].m_rcScreen;
    const int textLeft = static_cast<int>(window.m_Controls[0].m_fX) + 400;

    const std::vector<uint32_t> without = DrawFrame();
    g_Pc.SetPreviewCharacter(0);
    // Turned as the buttons turn it, a quarter and a half round each way.
    for (int degrees : {0, 45, 90, -90, 180}) {
        g_Pc.TurnPreviewCharacter(degrees);
        const std::vector<uint32_t> px = DrawFrame();
        ASSERT_EQ(px.size(), without.size());
        // The figure: the pixels that differ from the scene without it.
        int x0 = kSelW, x1 = -1, y0 = kSelH, y1 = -1;
        for (int y = 0; y < kSelH; ++y)
            for (int x = 0; x < kSelW; ++x) {
                const size_t i = static_cast<size_t>(y * kSelW + x);
                if ((px[i] & 0xFFFFFFu) == (without[i] & 0xFFFFFFu))
                    continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        SCOPED_TRACE("turned " + std::to_string(degrees) + ": figure x " + std::to_string(x0) + ".." +
                     std::to_string(x1) + ", y " + std::to_string(y0) + ".." + std::to_string(y1));
        ASSERT_GE(x1, 0) << "the preview is drawn";
        EXPECT_GT(y1 - y0, kSelH / 3) << "a figure to look at";
        EXPECT_GT(y0, 0) << "the head is on the screen";
        EXPECT_LT(y1, left[1]) << "the feet stand above the turn buttons";
        EXPECT_LT(y1, right[1]);
        EXPECT_GT(x0, panel[2]) << "clear of the panel";
        EXPECT_LT(x1, textLeft) << "clear of the class text";
        const int centre = (x0 + x1) / 2;
        EXPECT_GT(centre, (left[0] + left[2]) / 2) << "between the turn buttons";
        EXPECT_LT(centre, (right[0] + right[2]) / 2);
    }
    g_Pc.SetPreviewCharacter(-1);
}

} // namespace
