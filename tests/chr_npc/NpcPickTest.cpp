// NPCs under the cursor: the sample models' boxes through their world
// matrices, the skip rules, the death action and the cursor pairs.
#include "NpcFixture.h"

#include "app/InputManager.h"
#include "app/Mouse.h"
#include "fixtures/MouseButtons.h"
#include "platform/Input.h"
#include "platform/InputFeed.h"
#include "platform/MathOps.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Camera.h"

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace npctest;

using inputtest::LeftButton;

constexpr int kPickWolf = 0, kPickMerchant = 3, kPickPony = 14;

class NpcPickTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        if (IsSkipped())
            return;
        g_Map.m_pDevice = s_device.get();
        m_bySavedSysMouse = g_App.m_Settings.bySysMouse;
        g_App.m_Settings.bySysMouse = 0;
    }
    void TearDown() override {
        g_Map.m_nHoveredNpc = -1;
        g_Pc.m_wSkillTargetPc = -1;
        g_Map.DeleteAllNpcsAndHorse();
        g_Map.m_nNpcCount = 0;
        g_Map.m_pDevice = nullptr;
        g_InterfaceManager.m_bMouseCaptured = 0;
        g_Pc.m_bInputBlocked = 0;
        g_App.m_Settings.bySysMouse = m_bySavedSysMouse;
        g_App.m_nSoftCursorKind = 0;
        NpcFixture::TearDown();
    }
    // An NPC of the kind and race standing at cell (x, kOwnZ), in view.
    static int MakePickNpc(int kind, int race, int x) {
        const int slot = g_Map.FindFreeNpcSlot();
        NpcInfo& info = g_Map.m_NpcInfo[slot];
        info = NpcInfo{};
        info.idx = kind;
        info.uniq = 500 + slot;
        info.race = race;
        info.fromCell = info.cell = Cell(x, kOwnZ);
        CCharacter& chr = g_Map.m_NpcTable[slot];
        chr.m_bPC = 0;
        chr.m_nTableIndex = slot;
        EXPECT_TRUE(chr.CreateNonPlayer());
        chr.PlaceAtCell(x, kOwnZ);
        chr.m_bInView = 1;
        ++g_Map.m_nNpcCount;
        return slot;
    }
    // Straight down onto the NPC's feet.
    static int PickNpcAt(int slot) {
        const plat::Matrix4& m = g_Map.m_NpcTable[slot].m_matWorld;
        return g_Map.PickNpcAlong({m.m[3][0], m.m[3][1] + 500.0f, m.m[3][2]}, {0, -1, 0});
    }
    uint8_t m_bySavedSysMouse = 0;
};

TEST_F(NpcPickTest, TheCursorPairs) {
    const int wolf = MakePickNpc(kPickWolf, -1, kOwnX + 2);
    const int merchant = MakePickNpc(kPickMerchant, -1, kOwnX + 4);
    const int pony = MakePickNpc(kPickPony, -3, kOwnX + 6);
    const int item = MakePickNpc(2, -2, kOwnX + 8);
    ASSERT_EQ(g_Player_Manager.m_NpcAttr[kPickWolf].monster, 1);
    const struct {
        const char* what;
        int slot;
        bool linked;
        uint8_t soft;
    } cases[] = {
        {"a monster", wolf, false, 1},      {"the linked monster", wolf, true, 5},
        {"a townsman", merchant, false, 3}, {"a horse", pony, false, 5},
        {"a live item", item, false, 1},
    };
    for (const auto& c : cases) {
        g_App.m_nSoftCursorKind = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.link = c.linked ? 1 : 0;
        g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = c.linked ? c.slot : -1;
        EXPECT_EQ(PickNpcAt(c.slot), c.slot) << c.what;
        EXPECT_EQ(g_Map.m_nHoveredNpc, c.slot) << c.what;
        EXPECT_EQ(g_App.m_nSoftCursorKind, c.soft) << c.what;
    }
    g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    // Beside every NPC: nothing.
    EXPECT_EQ(g_Map.PickNpcAlong({8.0f * (kOwnX + 20), 500.0f, 8.0f * kOwnZ}, {0, -1, 0}), -1);
    EXPECT_EQ(g_Map.m_nHoveredNpc, -1);
}

TEST_F(NpcPickTest, ATurnedNpcIsHitAllOverItsBody) {
    // The merchant's model box reaches 4.5 units to either hand and 1.7 to
    // 2.5 units before and behind it: a ray straight down beside its hand or
    // its chest hits it whichever way it faces.
    const int merchant = MakePickNpc(kPickMerchant, -1, kOwnX + 4);
    CCharacter& chr = g_Map.m_NpcTable[merchant];
    for (int dir = 0; dir < 8; ++dir) {
        chr.m_nDir = dir;
        chr.PlaceAtCell(kOwnX + 4, kOwnZ);
        for (const plat::Vec3 body :
             {plat::Vec3{3.5f, 8.0f, 0.0f}, plat::Vec3{-3.5f, 8.0f, 1.5f}, plat::Vec3{0.0f, 8.0f, -1.2f}}) {
            const plat::Vec3 at = plat::TransformCoord(body, chr.m_matWorld);
            EXPECT_EQ(g_Map.PickNpcAlong({at.x, at.y + 500.0f, at.z}, {0, -1, 0}), merchant)
                << "direction " << dir << ", body point " << body.x << " " << body.z;
        }
        // Well beyond its reach: nothing.
        const plat::Vec3 far = plat::TransformCoord({9.0f, 8.0f, 9.0f}, chr.m_matWorld);
        EXPECT_EQ(g_Map.PickNpcAlong({far.x, far.y + 500.0f, far.z}, {0, -1, 0}), -1) << "direction " << dir;
    }
}

TEST_F(NpcPickTest, OfTwoNpcsOnTheRayTheOneNearestTheEyeIsPicked) {
    // The draw list holds the far merchant first (as the depth sort leaves
    // it), the near one after it; a level ray at chest height meets both.
    const int east = MakePickNpc(kPickMerchant, -1, kOwnX + 8);
    const int west = MakePickNpc(kPickMerchant, -1, kOwnX + 4);
    const plat::Matrix4& feet = g_Map.m_NpcTable[west].m_matWorld;
    const float y = feet.m[3][1] + 8.0f, z = feet.m[3][2];
    const float fWestOfBoth = 8.0f * (kOwnX - 4), fEastOfBoth = 8.0f * (kOwnX + 16);
    EXPECT_EQ(g_Map.PickNpcAlong({fWestOfBoth, y, z}, {1, 0, 0}), west) << "looking east";
    EXPECT_EQ(g_Map.m_nHoveredNpc, west);
    EXPECT_EQ(g_Map.PickNpcAlong({fEastOfBoth, y, z}, {-1, 0, 0}), east) << "looking west";
    EXPECT_EQ(g_Map.m_nHoveredNpc, east);
}

TEST_F(NpcPickTest, TransparentNpcsAndTheDeathAction) {
    const int wolf = MakePickNpc(kPickWolf, -1, kOwnX + 2);
    const struct {
        const char* what;
        int race, action, link;
    } cases[] = {
        {"dying", -1, 298, 0},        {"action 200", -1, 200, 0}, {"action 203", -1, 203, 0},
        {"a ridden horse", -3, 0, 1}, {"a summon", -4, 0, 0},     {"a summon by a target", -5, 0, 0},
    };
    for (const auto& c : cases) {
        g_Map.m_NpcInfo[wolf].race = c.race;
        g_Map.m_NpcTable[wolf].m_Action.code = c.action;
        g_Map.m_NpcTable[wolf].m_LinkInfo.link = static_cast<uint8_t>(c.link);
        g_App.m_nSoftCursorKind = 9;
        EXPECT_EQ(PickNpcAt(wolf), -1) << c.what;
        EXPECT_EQ(g_App.m_nSoftCursorKind, 9) << c.what << ": no cursor change";
    }
    g_Map.m_NpcInfo[wolf].race = -1;
    g_Map.m_NpcTable[wolf].m_Action.code = 0;
    g_Map.m_NpcTable[wolf].m_LinkInfo.link = 0;
    g_Map.m_NpcTable[wolf].m_bInView = 0;
    EXPECT_EQ(PickNpcAt(wolf), -1) << "out of view";
    g_Map.m_NpcTable[wolf].m_bInView = 1;
    EXPECT_EQ(PickNpcAt(wolf), wolf);
}

TEST_F(NpcPickTest, TheRefusals) {
    MakePickNpc(kPickWolf, -1, kOwnX + 2);
    g_Map.m_nHoveredNpc = 7;
    g_InterfaceManager.m_bMouseCaptured = 1;
    EXPECT_EQ(g_Map.PickNpc(), -1);
    g_InterfaceManager.m_bMouseCaptured = 0;
    g_Pc.m_bInputBlocked = 1;
    EXPECT_EQ(g_Map.PickNpc(), -1);
    g_Pc.m_bInputBlocked = 0;
    // The cursor over the open conversation window.
    g_Input.m_pMouse = std::make_unique<CMouse>();
    g_Input.m_pMouse->m_nCursorX = static_cast<int>(g_NpcTalk.X()) + 5;
    g_Input.m_pMouse->m_nCursorY = static_cast<int>(g_NpcTalk.Y()) + 5;
    g_NpcTalk.m_bTalkOpen = 1;
    EXPECT_EQ(g_Map.PickNpc(), -1);
    g_NpcTalk.Close();
    g_Input.m_pMouse.reset();
    g_Map.m_pDevice = nullptr;
    EXPECT_EQ(g_Map.PickNpc(), -1);
    EXPECT_EQ(g_Map.m_nHoveredNpc, 7) << "refused before anything changes";
}

} // namespace

namespace {

// A press over a shown window is the window's: the townsman drawn under it is
// not asked for a conversation; the same press with no window there asks.
TEST_F(NpcPickTest, APressOnAWindowAsksNoNpcBehindIt) {
    const int merchant = MakePickNpc(kPickMerchant, -1, kOwnX + 4);
    const plat::Matrix4& feet = g_Map.m_NpcTable[merchant].m_matWorld;
    const plat::Vec3 at{feet.m[3][0], feet.m[3][1], feet.m[3][2]};
    // The camera straight above the merchant; the cursor in the middle of the screen.
    const CCamera savedCamera = g_Camera;
    g_Camera.m_matView = plat::LookAtLH({at.x, at.y + 500.0f, at.z}, at, {0.0f, 0.0f, 1.0f});
    g_Camera.m_matProj = plat::PerspectiveFovLH(0.785f, 1.333f, 1.0f, 5000.0f);
    plat::SetInputFocus(true);
    g_Input.Create();
    const int x = g_App.CreationWidth() / 2, y = g_App.CreationHeight() / 2;
    const auto button = [x, y](bool bDown) { LeftButton(x, y, bDown); };
    // A window of one control over the whole screen.
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& window = ui.m_pInterfaceMenu[31];
    const CInterfaceMenu saved = window;
    window.m_nControlCount = 1;
    window.m_nOffsetX = window.m_nOffsetY = 0;
    MenuControl& panel = window.m_Controls[0];
    panel = MenuControl{};
    panel.m_rcSource[2] = 2 * x;
    panel.m_rcSource[3] = 2 * y;
    panel.m_fScaleX = panel.m_fScaleY = 1.0f;
    for (const bool bWindow : {true, false}) {
        window.m_bShown = bWindow ? 1 : 0;
        g_NpcTalk.Close();
        CMouse& mouse = *g_Input.m_pMouse;
        mouse.m_bTalkOpened = 0;
        button(false); // the cursor there, no button down
        mouse.ProcessButtons();
        EXPECT_EQ(g_Map.PickNpc(), merchant) << "the merchant lies under the cursor";
        button(true);
        mouse.ProcessButtons();
        EXPECT_EQ(mouse.m_bTalkOpened, bWindow ? 0 : 1) << (bWindow ? "over the window" : "over the world");
        button(false);
        mouse.ProcessButtons();
    }
    window = saved;
    g_NpcTalk.Close();
    g_Input.Destroy();
    plat::SetInputFocus(false);
    g_Camera = savedCamera;
}

// A press that began on a window holds the mouse until its release: moved
// over the townsman with the button down, the world neither hovers him nor
// shows his cursor; once released the mouse finds him again.
TEST_F(NpcPickTest, APressThatBeganOnAWindowHoldsTheMouseUntilReleased) {
    const int merchant = MakePickNpc(kPickMerchant, -1, kOwnX + 4);
    const plat::Matrix4& feet = g_Map.m_NpcTable[merchant].m_matWorld;
    const plat::Vec3 at{feet.m[3][0], feet.m[3][1], feet.m[3][2]};
    const CCamera savedCamera = g_Camera;
    g_Camera.m_matView = plat::LookAtLH({at.x, at.y + 500.0f, at.z}, at, {0.0f, 0.0f, 1.0f});
    g_Camera.m_matProj = plat::PerspectiveFovLH(0.785f, 1.333f, 1.0f, 5000.0f);
    plat::SetInputFocus(true);
    g_Input.Create();
    const int x = g_App.CreationWidth() / 2, y = g_App.CreationHeight() / 2;
    // A window of one control in the top-left corner, clear of the merchant.
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& window = ui.m_pInterfaceMenu[31];
    const CInterfaceMenu saved = window;
    window.m_nControlCount = 1;
    window.m_nOffsetX = window.m_nOffsetY = 0;
    MenuControl& panel = window.m_Controls[0];
    panel = MenuControl{};
    panel.m_rcSource[2] = 100;
    panel.m_rcSource[3] = 100;
    panel.m_fScaleX = panel.m_fScaleY = 1.0f;
    window.m_bShown = 1;
    const auto moveTo = [](int nX, int nY) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = nX;
        e.motion.y = nY;
        plat::FeedInputEvent(e);
    };
    CMouse& mouse = *g_Input.m_pMouse;
    g_NpcTalk.Close();
    mouse.m_bTalkOpened = 0;

    moveTo(50, 50);
    LeftButton(50, 50, true);
    mouse.ProcessButtons();
    EXPECT_EQ(ui.m_nHoverWindow, 31);
    g_App.m_nSoftCursorKind = 0;
    for (int pass = 0; pass < 2; ++pass) {
        moveTo(x, y);
        mouse.ProcessButtons();
        EXPECT_EQ(ui.m_nHoverWindow, -1) << pass;
        EXPECT_EQ(g_Map.m_nHoveredNpc, -1) << "held by the window: " << pass;
        EXPECT_EQ(g_App.m_nSoftCursorKind, 0) << pass;
    }
    EXPECT_EQ(mouse.m_bTalkOpened, 0);
    LeftButton(x, y, false);
    mouse.ProcessButtons();
    EXPECT_EQ(g_Map.m_nHoveredNpc, merchant) << "released";
    EXPECT_EQ(g_App.m_nSoftCursorKind, 3);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0) << "a release starts no conversation";

    window = saved;
    g_NpcTalk.Close();
    g_Input.Destroy();
    plat::SetInputFocus(false);
    g_Camera = savedCamera;
}

// The message box's text strip and its YES are drawn over the world: a
// press and its release on either reach no NPC behind them, and the press
// reaches the NPC through the world once both are gone.
TEST_F(NpcPickTest, APressOnTheMessageStripAsksNoNpcBehindIt) {
    const int merchant = MakePickNpc(kPickMerchant, -1, kOwnX + 4);
    const plat::Matrix4& feet = g_Map.m_NpcTable[merchant].m_matWorld;
    const plat::Vec3 at{feet.m[3][0], feet.m[3][1], feet.m[3][2]};
    CInterfaceManager& ui = g_InterfaceManager;
    const int w = g_App.CreationWidth(), h = g_App.CreationHeight();
    // The strip of the box's text: centred, from y 132 for 34 rows.
    ui.m_NoticePanel.SetScreen(w, h, 2);
    ui.m_NoticePanel.Add("The connection to the server is lost.", 2);
    const int x = w / 2, y = 149;
    // The camera straight above, the merchant where the strip is drawn.
    const float fUp = static_cast<float>(h / 2 - y) / static_cast<float>(h / 2);
    const float fShift = fUp * 500.0f * std::tan(0.785f / 2.0f);
    const CCamera savedCamera = g_Camera;
    const plat::Vec3 target{at.x, at.y, at.z - fShift};
    g_Camera.m_matView = plat::LookAtLH({target.x, target.y + 500.0f, target.z}, target, {0.0f, 0.0f, 1.0f});
    g_Camera.m_matProj = plat::PerspectiveFovLH(0.785f, static_cast<float>(w) / h, 1.0f, 5000.0f);
    plat::SetInputFocus(true);
    g_Input.Create();
    const auto button = [x](bool bDown) { LeftButton(x, 149, bDown); };
    // The message box's YES (window 12, control 1) over the same point.
    CInterfaceMenu& box = ui.m_pInterfaceMenu[12];
    const CInterfaceMenu savedBox = box;
    box.m_nControlCount = 2;
    box.m_nOffsetX = box.m_nOffsetY = 0;
    for (int c = 0; c < 2; ++c) {
        MenuControl& control = box.m_Controls[c];
        control = MenuControl{};
        control.m_rcSource[2] = 60;
        control.m_rcSource[3] = 20;
        control.m_fScaleX = control.m_fScaleY = 1.0f;
        control.m_fX = static_cast<float>(x - 30);
        control.m_fY = static_cast<float>(y - 10);
        control.m_bHidden = c == 0 ? 1 : 0;
    }
    enum class Over { Strip, Yes, World };
    for (const Over over : {Over::Strip, Over::Yes, Over::World}) {
        if (over != Over::Strip)
            ui.m_NoticePanel.ClearChannel(2);
        box.m_bShown = over == Over::Yes ? 1 : 0;
        ui.m_nMessageBoxAction = 255;
        const bool bStrip = over != Over::World;
        g_NpcTalk.Close();
        CMouse& mouse = *g_Input.m_pMouse;
        mouse.m_bTalkOpened = 0;
        button(false); // the cursor there, no button down
        mouse.ProcessButtons();
        EXPECT_EQ(g_Map.PickNpc(), merchant) << "the merchant lies under the cursor";
        button(true);
        mouse.ProcessButtons();
        EXPECT_EQ(ui.m_nHoverWindow, over == Over::Yes ? 12 : -1);
        EXPECT_EQ(mouse.m_bTalkOpened, bStrip ? 0 : 1) << static_cast<int>(over);
        button(false);
        mouse.ProcessButtons();
        if (bStrip) {
            EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0) << static_cast<int>(over);
        }
    }
    box = savedBox;
    ui.m_NoticePanel.ClearChannel(2);
    g_NpcTalk.Close();
    g_Input.Destroy();
    plat::SetInputFocus(false);
    g_Camera = savedCamera;
}

} // namespace

namespace {

// SM_260 of a player of body model 1 at a cell, at the level given.
std::vector<uint8_t> PlayerArrival(int32_t nId, int32_t nCell, uint8_t byLevel) {
    std::vector<uint8_t> m(164, 0);
    m[0] = 260 & 0xFF;
    m[1] = 260 >> 8;
    std::memcpy(m.data() + 8, &nId, 4);
    std::memcpy(m.data() + 12, &nCell, 4);
    std::memcpy(m.data() + 20, "Sela", 4);
    const int32_t body = 1, none = -1;
    std::memcpy(m.data() + 36, &body, 4);
    std::memcpy(m.data() + 108, &none, 4);
    m[139] = 2;
    m[152] = byLevel;
    return m;
}

// A left press and release over the screen's middle, through the input
// layer, with the camera looking along +z at the middle height of the NPC
// of the slot from five cells before it. A player who may be attacked
// (level 40) stands on the same column: behind the NPC or in front of it.
// The character nearer the eye is the one clicked: a townsman in front is
// talked to and the player behind him is not attacked, even when the last
// pick had left that player under the cursor; a player in front is
// attacked and the townsman behind him is not talked to.
TEST_F(NpcPickTest, AClickTakesTheCharacterNearestTheEye) {
    constexpr int kPlayerId = 4321;
    const int npcZ = kOwnZ + 4;
    const int merchant = MakePickNpc(kPickMerchant, -1, kOwnX + 4);
    CCharacter& townsman = g_Map.m_NpcTable[merchant];
    townsman.PlaceAtCell(kOwnX + 4, npcZ);
    g_Map.m_NpcInfo[merchant].cell = Cell(kOwnX + 4, npcZ);
    const plat::Vec3 lo = g_Player_Manager.GetBoundMin(&townsman),
                     hi = g_Player_Manager.GetBoundMax(&townsman);
    const plat::Vec3 at{townsman.m_matWorld.m[3][0], townsman.m_matWorld.m[3][1] + 0.5f * (lo.y + hi.y),
                        townsman.m_matWorld.m[3][2]};
    const CCamera savedCamera = g_Camera;
    g_Camera.m_matView = plat::LookAtLH({at.x, at.y, at.z - 40.0f}, at, {0.0f, 1.0f, 0.0f});
    g_Camera.m_matProj = plat::PerspectiveFovLH(0.785f, 1.333f, 1.0f, 5000.0f);

    CMyCharacter& me = g_Pc.m_MyCharacter;
    const int savedIndex = me.m_nTableIndex;
    me.m_nTableIndex = CPcManager::kOwnIndex;
    const bool bOwnState = me.m_pPcState == nullptr;
    me.CreatePcState().Reset();
    me.ResetActions();
    me.PlaceAtCell(kOwnX, kOwnZ);
    g_Pc.ClearAllPcs();
    plat::SetInputFocus(true);
    g_Input.Create();
    const int x = g_App.CreationWidth() / 2, y = g_App.CreationHeight() / 2;
    const auto button = [x, y](bool bDown) { LeftButton(x, y, bDown); };
    const auto aimsAtPlayer = [&] {
        return me.m_Action.uniq == kPlayerId || me.m_NextAction.uniq == kPlayerId ||
               me.m_EventAction.uniq == kPlayerId;
    };

    const struct {
        const char* what;
        int playerZ;
        bool staleHover; // the last pick left the player under the cursor
        bool talked, attacked;
    } cases[] = {
        {"a player behind the townsman", npcZ + 3, false, true, false},
        {"a player behind, left hovered by the last pick", npcZ + 3, true, true, false},
        {"a player in front of the townsman", npcZ - 2, false, false, true},
    };
    for (const auto& c : cases) {
        g_Pc.ClearAllPcs();
        g_Pc.OnSM_260(PlayerArrival(kPlayerId, Cell(kOwnX + 4, c.playerZ), 40).data());
        const int i = g_Pc.FindPcIndex(kPlayerId);
        ASSERT_TRUE(i >= 0 && i < CPcManager::kMaxPcs) << c.what;
        CCharacter& player = g_Pc.m_PcCharacter[i];
        player.m_bActive = 1;
        player.m_bInView = 1;
        player.m_matWorld = plat::Matrix4::Identity();
        player.m_matWorld.m[3][0] = townsman.m_matWorld.m[3][0];
        player.m_matWorld.m[3][1] = townsman.m_matWorld.m[3][1];
        player.m_matWorld.m[3][2] = 8.0f * static_cast<float>(c.playerZ) + 4.0f;
        g_Player_Manager.RemoveChrSortEntry(1, static_cast<int16_t>(i));
        g_Player_Manager.AddChrSortEntry(1, static_cast<int16_t>(i));
        me.ResetActions();
        g_NpcTalk.Close();
        g_Pc.m_wSkillTargetPc = static_cast<int16_t>(c.staleHover ? i : -1);
        CMouse& mouse = *g_Input.m_pMouse;
        mouse.m_bTalkOpened = 0;
        button(true);
        mouse.ProcessButtons();
        EXPECT_EQ(mouse.m_bTalkOpened, c.talked ? 1 : 0) << c.what;
        EXPECT_EQ(g_Map.m_nHoveredNpc, c.talked ? merchant : -1) << c.what;
        EXPECT_EQ(g_Pc.m_wSkillTargetPc, c.attacked ? i : -1) << c.what;
        EXPECT_EQ(aimsAtPlayer(), c.attacked) << c.what;
        button(false);
        mouse.ProcessButtons();
    }
    g_NpcTalk.Close();
    g_Pc.ClearAllPcs();
    g_Pc.m_wSkillTargetPc = -1;
    me.ResetActions();
    if (bOwnState)
        me.m_pPcState.reset();
    me.m_nTableIndex = savedIndex;
    g_Input.Destroy();
    plat::SetInputFocus(false);
    g_Camera = savedCamera;
}

} // namespace
