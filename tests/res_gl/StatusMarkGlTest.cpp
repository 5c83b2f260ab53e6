// A status put on a player beside an NPC, headless on the GL backend: after
// the server's message the mark's cell of the sample sheet shows over the
// player's head (a stored kind beyond the sheet shows nothing), and in the
// frame's layers every window lies over it.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/WorldGlFixture.h"
#include "net/ClientSession.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace chrtest;

namespace {

// Pixels that differ between two frames.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n;
}

class StatusMarkGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 240;
    static constexpr int kBotSlot = 3, kBotId = 11, kNpcKind = 10, kNpcId = 70;

    static void SetUpTestSuite() {
        if (!s_gl.Open("status mark test", kW, kH, "verholt-status-mark"))
            return;
        // Tables and textures of this device, whatever ran before.
        std::destroy_at(&g_Player_Manager);
        std::construct_at(&g_Player_Manager);
        g_Player_Manager.Create("");
        g_Pc.LoadCharacterTextures();
        CClientSession::InitMessageSizes();
    }
    static void TearDownTestSuite() {
        if (s_gl.Device() != nullptr) {
            g_Pc.ReleaseCharacterTextures();
            std::destroy_at(&g_Player_Manager);
            std::construct_at(&g_Player_Manager);
        }
        s_gl.Close();
    }

    void SetUp() override {
        device = s_gl.Device();
        if (device == nullptr)
            GTEST_SKIP() << "no GL context";
        if (g_Pc.GetCharacterTexture(kSheet) == nullptr)
            GTEST_SKIP() << "the sample folder did not load here";
        world.emplace(*device, g_App.m_pSprite);
        ClearMarks();
        // The camera 80 units in front of the bot, level with its waist.
        g_Camera.m_matView = plat::LookAtLH({0.0f, 6.0f, -80.0f}, {0.0f, 6.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        g_Camera.m_matProj = plat::PerspectiveFovLH(0.8f, static_cast<float>(kW) / kH, 1.0f, 500.0f);
    }
    void TearDown() override {
        if (device == nullptr || g_Pc.GetCharacterTexture(kSheet) == nullptr)
            return;
        ClearMarks();
        world.reset();
    }
    static void ClearMarks() {
        for (OverheadMark& m : g_Pc.m_OverheadMark)
            m = OverheadMark{};
    }

    // SM_397: the NPC puts status sub-code bySub on the bot.
    static void ReceiveStatus(uint8_t bySub) {
        uint8_t msg[24] = {};
        const uint16_t type = 397;
        const int32_t fields[3] = {kBotId, kNpcKind, kNpcId};
        std::memcpy(msg, &type, sizeof(type));
        std::memcpy(msg + 8, fields, sizeof(fields));
        msg[20] = bySub;
        g_Session.HandleMessage(msg, sizeof(msg));
    }
    // One frame of the over-head marks, or of the sheet's cell nCell (its
    // first animation frame) drawn straight at a point; read back.
    std::vector<uint32_t> Frame(int nCell, plat::GfxVec2 at) {
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        if (nCell < 0) {
            g_Pc.DrawOverheadMarks();
        } else {
            const plat::GfxRect cell{nCell * 64, 0, nCell * 64 + 64, 64};
            g_App.m_pSprite->Begin();
            g_App.m_pSprite->Draw(g_Pc.GetCharacterTexture(kSheet), &cell, nullptr, nullptr, 0.0f, &at,
                                  0xFFFFFFFFu);
            g_App.m_pSprite->End();
        }
        EXPECT_EQ(device->EndScene(), plat::kOk);
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        for (uint32_t& p : px)
            p &= 0x00FFFFFFu;
        return px;
    }

    static constexpr int kSheet = 4; // "Etc\\Imoticon.tex"
    plat::GfxDevice* device = nullptr;
    std::optional<fixtures::ScopedWorldFrame> world;
    static fixtures::WorldGlSuite s_gl;
};

fixtures::WorldGlSuite StatusMarkGlTest::s_gl;

TEST_F(StatusMarkGlTest, TheStatusCellShowsOverTheBotsHead) {
    ScopedPlayer bot(kBotSlot, 0);
    g_Pc.m_PcTable[kBotSlot].nUnique = kBotId;
    bot.chr.m_matWorld = plat::Matrix4::Identity();
    bot.chr.m_bActive = 1;
    ScopedNpc npc(0, kNpcKind);
    g_Map.m_NpcInfo[0].uniq = kNpcId;

    // The top of the bot's model box on the screen; the cell's 64 pixels
    // sit 32 to its left and 69 above it.
    const plat::Vec4 clip = plat::Transform(plat::Vec3{0.0f, g_Player_Manager.GetBoundMax(&bot.chr).y, 0.0f},
                                            plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
    const plat::GfxVec2 at{std::round((clip.x / clip.w + 1.0f) * 0.5f * kW) - 32.0f,
                           std::round((1.0f - clip.y / clip.w) * 0.5f * kH) - 69.0f};
    ASSERT_GE(at.y, 0.0f) << "the mark is on the screen";
    const std::vector<uint32_t> black(static_cast<size_t>(kW * kH), 0u);

    const struct {
        uint8_t sub;
        int cell; // -1: none drawn
    } cases[] = {{3, 3}, {0, 0}, {7, 6}, {200, -1}};
    for (const auto& c : cases) {
        ClearMarks();
        ReceiveStatus(c.sub);
        const std::vector<uint32_t> shown = Frame(-1, {});
        if (c.cell < 0) {
            EXPECT_EQ(Differing(shown, black), 0u) << int(c.sub);
            continue;
        }
        const std::vector<uint32_t> expected = Frame(c.cell, at);
        EXPECT_GT(Differing(expected, black), 100u) << "the sheet's cell " << c.cell << " has a picture";
        EXPECT_EQ(Differing(shown, expected), 0u) << int(c.sub);
        EXPECT_GT(Differing(shown, Frame((c.cell + 1) % 16, at)), 100u) << "another cell looks different";
    }

    // Beside an NPC the client does not know, no mark.
    ClearMarks();
    g_Map.m_NpcInfo[0].uniq = kNpcId + 1;
    ReceiveStatus(3);
    EXPECT_EQ(Differing(Frame(-1, {}), black), 0u);
}

// The frame's layers over the world with the help's modal window shown: its
// backdrop covers the whole screen, the mark over the bot's head included.
TEST_F(StatusMarkGlTest, EveryWindowLiesOverTheMarks) {
    ScopedPlayer bot(kBotSlot, 0);
    g_Pc.m_PcTable[kBotSlot].nUnique = kBotId;
    bot.chr.m_matWorld = plat::Matrix4::Identity();
    bot.chr.m_bActive = 1;
    ScopedNpc npc(0, kNpcKind);
    g_Map.m_NpcInfo[0].uniq = kNpcId;
    ReceiveStatus(3);
    const std::vector<uint32_t> black(static_cast<size_t>(kW * kH), 0u);
    ASSERT_GT(Differing(Frame(-1, {}), black), 100u) << "the mark is drawn";

    CInterfaceManager& ui = g_InterfaceManager;
    constexpr uint32_t kBackdrop = 0x00206040u;
    ui.m_pSprite = device->CreateSprite();
    ui.m_pBackTex = device->CreateTexture(1, 1, plat::GfxFormat::A8R8G8B8);
    ASSERT_NE(ui.m_pSprite, nullptr);
    ASSERT_NE(ui.m_pBackTex, nullptr);
    ui.m_pBackTex->Fill(0xFF000000u | kBackdrop);
    const int nSavedSize = g_App.m_nResolutionIndex;
    g_App.m_nResolutionIndex = 0; // the backdrop covers 800 x 600
    ui.m_pInterfaceMenu[15].m_bShown = 1;

    device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    g_App.RenderInterfaceLayers();
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    size_t notBackdrop = 0;
    for (uint32_t p : px)
        notBackdrop += (p & 0x00FFFFFFu) != kBackdrop;

    ui.m_pInterfaceMenu[15].m_bShown = 0;
    g_App.m_nResolutionIndex = nSavedSize;
    ui.m_pBackTex.reset();
    ui.m_pSprite.reset();
    EXPECT_EQ(notBackdrop, 0u) << "pixels of the mark over the window";
}

} // namespace
