// The quest window on its accepted tab (a timed quest, one ready, one in
// progress) and the two quest panels beside the minimap, drawn on the GL
// backend (headless, 1024 x 768) from the sample folder's windows and texts.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/HeadlessWindow.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
// Green is 0x50 = 80, just at the limit of isBlack below, so bare ground counts neither as black
// nor as white.
constexpr uint32_t kGround = 0xFF305030u;
constexpr int kWinX = 20, kWinY = 100; // window 19's first control
constexpr int kMapX = 904, kMapY = 8;  // the minimap's place (window 5, control 25)
// The mark colours carry no alpha byte, because the pixel reader masks it off before it compares.
constexpr uint32_t kReady = 0xF0C020u, kInProgress = 0x40C040u;

// Puts real windows, a GL device and a few quest records into the global managers, draws one frame
// and hands its pixels to the test. The globals that the test overwrites are saved in SetUp and
// put back in TearDown.
class QuestWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::OpenHeadlessWindow("quest window test", kScreenW, kScreenH))
            << "no video driver";
        // The GL device needs the open window, and the sprite and font further down are made from
        // the device.
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kScreenW, kScreenH});
        ASSERT_TRUE(device) << "no GL context";
        dir = fixtures::MakeTempFolder("verholt-quest-window");
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        g_pDevice = device.get();
        m_nSavedScreen = g_App.m_nResolutionIndex;
        g_App.m_nResolutionIndex = 2;
        m_nSavedMap = g_Map.m_nLoadedMap;
        g_Map.m_nLoadedMap = 1;
        std::copy(std::begin(g_LevelTips), std::end(g_LevelTips), m_SavedTips);
        // A fixed frame time keeps the minutes left repeatable and is large enough to subtract
        // minutes from without wrapping below zero.
        StoreFrameTime(10000000);
        CInterfaceManager& ui = g_InterfaceManager;
        ui.LoadTextTables();
        ui.m_pSprite = device->CreateSprite();
        ui.m_pFont = device->CreateFont({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
        ASSERT_TRUE(ui.m_pSprite && ui.m_pFont);
        // Window 5 holds the minimap control and window 19 is the quest window. A window that
        // loads no controls stops the test here, before its controls are indexed.
        for (int n : {5, 19}) {
            ui.m_pInterfaceMenu[n].Create("", n);
            ASSERT_GT(ui.m_pInterfaceMenu[n].m_nControlCount, 0u) << n;
        }
        ui.MoveWindowControls(19, kWinX, kWinY);
        CInterfaceMenu& w = ui.m_pInterfaceMenu[19];
        for (uint32_t c = 0; c < w.m_nControlCount; ++c)
            w.CalcControlRect(static_cast<int>(c));
        // The quest panels take their place from this control: 120 px to its left and 100 px below
        // its top, so x = 904 - 120 = 784 and y = 108.
        ui.m_pInterfaceMenu[5].m_Controls[25].m_fX = kMapX;
        ui.m_pInterfaceMenu[5].m_Controls[25].m_fY = kMapY;
        ui.m_pInterfaceMenu[5].m_bShown = 1;
        ui.m_nScreenMode = 6;
        // The pointer stays off the screen, since a hovered title is drawn red and would be missed
        // by the count of black pixels.
        ui.m_ptMouse = {-1, -1};
        ui.m_Status.nLevel = 10;
    }
    // Sprite and font go before the device that made them, and the device before the video system
    // is shut down. The archives are closed before their folder is deleted.
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
            ui.m_pInterfaceMenu[n] = CInterfaceMenu();
        ui.m_nScreenMode = 0;
        ui.m_AvailLines.Clear();
        ui.m_AcceptLines.Clear();
        ui.m_pSprite.reset();
        ui.m_pFont.reset();
        for (QuestRecord& q : g_Pc.m_QuestRecord)
            q.Clear();
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_nQuestShown = 0;
        std::copy(std::begin(m_SavedTips), std::end(m_SavedTips), g_LevelTips);
        g_Map.m_nLoadedMap = m_nSavedMap;
        g_App.m_nResolutionIndex = m_nSavedScreen;
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        device.reset();
        plat::QuitVideo();
        std::error_code ec;
        // The path is still empty when SetUp stopped before making the folder. The error code
        // overload keeps a failed delete from throwing.
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    // Accepted record i of the sample's quest n with the state byte.
    static QuestRecord& Accept(int i, int nQuest, uint8_t byState) {
        QuestRecord& q = g_Pc.m_QuestRecord[i];
        q.Clear();
        // The definition is loaded into the cleared record first, and the state is then written
        // over it by hand.
        q.Load(nQuest);
        q.m_State.byClass = 1;
        q.m_State.byProgress = byState;
        q.m_State.wQuest = static_cast<uint16_t>(nQuest);
        q.m_dwTime = LoadFrameTime();
        // The count becomes i + 1 whatever it was before, so records are to be accepted in
        // ascending order: 0, 1, 2 ends with a count of 3.
        g_Pc.m_nQuestCount = static_cast<uint8_t>(i + 1);
        return q;
    }
    std::vector<uint32_t> Draw() {
        CInterfaceManager& ui = g_InterfaceManager;
        std::vector<uint32_t> px;
        EXPECT_EQ(device->Clear(plat::kClearTarget, kGround, 1.0f, 0), plat::kOk);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        ui.m_pSprite->Begin();
        // The window is drawn inside the shared sprite batch, while the two panels are called
        // after it has ended. The accepted panel comes second because it starts below the bottom
        // that the available panel stores.
        if (ui.IsWindowShown(19)) {
            ui.m_pInterfaceMenu[19].DrawControls(19);
            ui.DrawQuestWindowContents();
        }
        ui.m_pSprite->End();
        ui.DrawAvailableQuestPanel();
        ui.DrawAcceptedQuestPanel();
        EXPECT_EQ(device->EndScene(), plat::kOk);
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::filesystem::path dir;
    int m_nSavedScreen = 0;
    int m_nSavedMap = -1;
    LevelTipEntry m_SavedTips[kLevelTipCount] = {};
};

TEST_F(QuestWindowGlTest, AcceptedTabWithATimedQuestAndThePanelsBesideTheMinimap) {
    CInterfaceManager& ui = g_InterfaceManager;
    QuestRecord& timed = Accept(0, 120, 1);
    ASSERT_EQ(timed.m_bLoaded, 1);
    ASSERT_EQ(timed.IsTimed(), 1);
    // Accept stamped the record with the present frame time; moving it back five minutes makes the
    // quest look partly used up.
    timed.m_dwTime = LoadFrameTime() - 5 * 60000u;
    Accept(1, 121, 3);
    Accept(2, 110, 1);
    // The zeroed entries after the two tips have level 0, which ends the table for the list
    // builder.
    std::fill(std::begin(g_LevelTips), std::end(g_LevelTips), LevelTipEntry{});
    g_LevelTips[0] = LevelTipEntry{{6, 0, 0, 0, 0, 0}};
    g_LevelTips[1] = LevelTipEntry{{8, 0, 0, 0, 1, 1}};
    ui.BuildAvailableQuestList();
    ui.BuildAcceptedQuestList();
    // Both tips are of category 0 and share one heading, so the list has one heading and two tip
    // lines.
    ASSERT_EQ(ui.m_AvailLines.nCount, 3);
    ASSERT_EQ(ui.m_AcceptLines.nCount, 6);
    ui.m_pInterfaceMenu[19].m_bShown = 1;
    ui.m_byQuestTab = 1;
    ui.m_byQuestDetail = 0;
    ui.ShowQuestWindowTab(0, 1);

    const std::vector<uint32_t> px = Draw();
    ASSERT_EQ(px.size(), static_cast<size_t>(kScreenW * kScreenH));
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * kScreenW + x)] & 0xFFFFFFu; };
    // Right and bottom edges are exclusive, so neighbouring areas such as the title rows and time
    // rows below share no pixel.
    const auto count = [&](int l, int t, int r, int b, auto pred) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += pred(at(x, y)) ? 1 : 0;
        return n;
    };
    // The limit of 80 per channel also takes in the softened edges of glyphs, not just pure black.
    const auto isBlack = [](uint32_t p) {
        return (p >> 16 & 0xFF) < 80 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80;
    };
    const auto isWhite = [](uint32_t p) { return p == 0xFFFFFFu; };

    // Window 19: the three rows 74 px apart with their marks (in progress,
    // ready, in progress) and black titles and time lines on the light list.
    EXPECT_EQ(at(kWinX + 22, kWinY + 84), kInProgress);
    EXPECT_EQ(at(kWinX + 21, kWinY + 83 + 74), kReady);
    EXPECT_EQ(at(kWinX + 22, kWinY + 84 + 148), kInProgress);
    for (int r = 0; r < 3; ++r) {
        EXPECT_GT(count(kWinX + 31, kWinY + 78 + 74 * r, kWinX + 278, kWinY + 93 + 74 * r, isBlack), 20) << r;
        EXPECT_GT(count(kWinX + 31, kWinY + 93 + 74 * r, kWinX + 278, kWinY + 107 + 74 * r, isBlack), 20)
            << r;
    }
    // Nothing between the rows.
    EXPECT_EQ(count(kWinX + 31, kWinY + 110, kWinX + 278, kWinY + 148, isBlack), 0);

    // The panels left of the minimap: white texts from x 784, the accepted
    // panel's title marks beside its three title lines.
    const int px0 = kMapX - 120, py0 = kMapY + 100;
    EXPECT_GT(count(px0, py0, px0 + 200, ui.m_nAvailPanelBottom, isWhite), 40);
    // The accepted panel starts 15 px below the other one. Its height here is a 16 px header and
    // six lines of 14 px, 100 px together.
    const int accepted = ui.m_nAvailPanelBottom + 15;
    EXPECT_GT(count(px0, accepted, px0 + 200, accepted + 16 + 6 * 14, isWhite), 150);
    // One pixel column per mark colour is scanned down the whole panel, so the test needs no exact
    // row for the marks.
    int marks[2] = {};
    for (int y = accepted; y < accepted + 16 + 6 * 14; ++y) {
        marks[0] += at(px0 + 5, y) == kReady;
        marks[1] += at(px0 + 4, y) == kInProgress;
    }
    EXPECT_GT(marks[0], 5) << "the ready quest's mark";
    EXPECT_GT(marks[1], 4) << "the marks of the quests in progress";
    EXPECT_EQ(count(0, 0, kScreenW, py0 - 2, isWhite), 0) << "nothing above the panels";
}

} // namespace
