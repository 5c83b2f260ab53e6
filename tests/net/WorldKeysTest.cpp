// Keys and clicks in the world: the hotkey table with its latch, the Enter
// and Escape cascades, Tab and the history keys, the pick-up key, the
// mouse's camera and wheel, and the ground click, fed as SDL events
// through the input layer.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "app/WorldInputMessages.h"
#include "app/WorldInputPending.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageTypes.h"
#include "platform/Input.h"
#include "platform/InputFeed.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using sessiontest::Bytes;
using sessiontest::IntAt;
using sessiontest::TakeSent;

constexpr float kRotateStep = 0.1f;
constexpr float kZoomStep = 0.2f;

class WorldKeysTest : public sessiontest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        plat::SetInputFocus(true);
        g_Input.Create();
        m_nSavedMode = g_App.m_nGameMode;
        m_bSavedMiniMap = g_App.m_MiniMap.m_bVisible;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        ResetWorld();
    }
    void TearDown() override {
        ReleaseAll();
        ResetWorld();
        g_Input.Destroy();
        plat::SetInputFocus(false);
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_MiniMap.m_bVisible = m_bSavedMiniMap;
        SessionTest::TearDown();
    }
    static void ResetWorld() {
        g_WorldInputPending = WorldInputPending{};
        g_Camera = CCamera{};
        g_App.m_MiniMap.m_bVisible = 0;
        g_NpcTalk.Close();
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_bMapNameBanner = 0; // a warp of an earlier test may have raised it
        ui.m_byItemServiceState = 0;
        ui.m_bBillingListDone = 0;
        ui.m_byBillingChoice = 0;
        ui.ClearEditBoxFocus();
        ui.m_MultiLineEditBox.m_bFocus = 0;
        for (CEditBox& box : ui.m_EditBox)
            box.ClearText();
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w.m_bShown = 0;
        ui.m_AutoPlay.Reset();
        ui.m_BoosterSlots.ClearGrid();
        g_SkillManager.m_bDragging = 0;
        g_SkillManager.m_nDragSkill = -1;
        g_SkillManager.m_nDragFrom = -1;
        ui.m_bItemHeld = 0;
        ui.m_bLowerInterfaceShown = 1;
        for (CInventoryPage& page : ui.m_Inventory)
            for (CItemSlot& slot : page.slots)
                slot.m_Item.nItemCode = 0;
        g_ChatManager.m_bWhisper = 0;
        g_ChatManager.m_bTypedTarget = 0;
        g_ChatManager.m_bChatLineLock = 0;
        std::memset(g_ChatManager.m_szTypedTarget, 0, sizeof(g_ChatManager.m_szTypedTarget));
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Pc.m_MyCharacter.m_EventAction.Clear();
        g_Pc.m_wSkillTargetPc = -1;
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_MyEntry.nCell = 0;
        for (DroppedItem& item : g_Map.m_DroppedItems)
            item = DroppedItem{};
        g_App.m_Settings.byGameType = 0;
        plat::TakeKeyPress(CKeyboard::kTab);
        TakeObservedCalls();
    }

    static void Feed(SDL_Event& e) { plat::FeedInputEvent(e); }
    static void Key(int nScanCode, bool bDown) {
        SDL_Event e{};
        e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode =
            static_cast<SDL_Scancode>(plat::SdlScanCodeFromGame(static_cast<uint8_t>(nScanCode)));
        Feed(e);
    }
    static void Button(int nButton, bool bDown) {
        SDL_Event e{};
        e.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<uint8_t>(nButton);
        e.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = s_nX;
        e.button.y = s_nY;
        Feed(e);
    }
    static void Motion(int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = s_nX;
        e.motion.y = s_nY;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Feed(e);
    }
    static void Wheel(int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        Feed(e);
    }
    // One input update with fixed camera steps; the keyboard's result.
    static int Turn() {
        g_Camera.m_fRotateStep = kRotateStep;
        g_Camera.m_fZoomStep = kZoomStep;
        const int result = g_Input.m_pKeyboard->ProcessKeys();
        if (result == 1)
            g_Input.m_pMouse->ProcessButtons();
        return result;
    }
    static void Press(int nScanCode) {
        Key(nScanCode, true);
        Turn();
        Key(nScanCode, false);
        Turn();
    }
    static void ReleaseAll() {
        for (int code = 1; code < plat::kScanCodeCount; ++code)
            if (plat::SdlScanCodeFromGame(static_cast<uint8_t>(code)) != 0)
                Key(code, false);
        for (int b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
            Button(b, false);
        Turn();
    }
    static int Count(const std::vector<std::string>& calls, const std::string& call) {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    static std::vector<uint16_t> Types(const std::vector<Bytes>& sent) {
        std::vector<uint16_t> out;
        for (const Bytes& b : sent)
            out.push_back(static_cast<uint16_t>(b[0] | (b[1] << 8)));
        return out;
    }
    int m_nSavedMode = 0;
    uint8_t m_bSavedMiniMap = 1;
    static inline int s_nX = 400, s_nY = 300; // where the mouse events put the cursor
};

TEST_F(WorldKeysTest, LatchedKeysActOncePerPressAndBlockOthers) {
    // The attack key's action with a horse that is elsewhere tells message 117.
    const std::string attack = "CInterfaceManager::ShowSystemMessage(117)";
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 5;
    g_Map.m_NpcInfo[5].fromCell = g_Map.m_nLoadedMap + 1;
    Key(0x20, true); // D
    for (int n = 0; n < 3; ++n)
        Turn();
    EXPECT_EQ(Count(TakeObservedCalls(), attack), 1);
    Key(0x17, true); // I while D is held
    Turn();
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(6));
    Key(0x17, false);
    Key(0x20, false);
    Turn();
    Press(0x20);
    EXPECT_EQ(Count(TakeObservedCalls(), attack), 1);
    Press(0x17);
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(6));

    // Outside the world only the first three rows act.
    g_App.m_nGameMode = CClientApp::kModeLogin;
    Press(0x20);
    EXPECT_EQ(Count(TakeObservedCalls(), attack), 0);
    g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    g_Map.m_NpcInfo[5] = NpcInfo{};
}

TEST_F(WorldKeysTest, MTogglesTheMinimapAndHidingItForgetsTheNpcMarks) {
    CMiniMap& map = g_App.m_MiniMap;
    map.m_NpcMarks[0] = 77;
    Press(0x32); // M
    EXPECT_EQ(map.m_bVisible, 1);
    EXPECT_EQ(map.m_NpcMarks[0], 77);
    Press(0x32);
    EXPECT_EQ(map.m_bVisible, 0);
    EXPECT_EQ(map.m_NpcMarks[0], 0);
}

TEST_F(WorldKeysTest, PotionYesNoAndLinkKeys) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Keys 1 and 2 use the potion of booster slot 0 and 1 (filled by the
    // server's SM_385) by kind; Ctrl fills the slot from the inventory; an
    // empty slot with an item on the cursor says so.
    const auto boosters = [](uint8_t byKind0, uint8_t byKind1) {
        Bytes sm385(12, 0);
        sm385[0] = 385 & 0xFF;
        sm385[1] = 385 >> 8;
        sm385[8] = byKind0;
        sm385[10] = byKind1;
        ASSERT_TRUE(sessiontest::Dispatch(sm385));
    };
    Press(0x02); // nothing in slot 0 nor in the inventory
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Count(TakeObservedCalls(), "CInterfaceManager::ShowSystemMessage(45)"), 1);
    boosters(1, 200);
    Press(0x02);
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 16u);
    EXPECT_EQ(Types(sent)[0], CM_USE_BY_KIND);
    EXPECT_EQ(IntAt(sent[0], 8), 0);
    EXPECT_EQ(IntAt(sent[0], 12), ui.m_BoosterSlots.slots[0].m_Item.nSerial);
    boosters(200, 4);
    Press(0x03);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], CM_USE_BY_KIND);
    EXPECT_EQ(IntAt(sent[0], 8), 1);
    boosters(200, 8); // slot 1 empty again
    ItemRecord potion = {};
    potion.nItemCode = 0x10009D01;
    potion.nSerial = 77;
    potion.nPosition = 5;
    ui.PutInventoryItem(potion);
    Key(0x1D, true);
    Press(0x02);
    Key(0x1D, false);
    Turn(); // the latch stays while Ctrl is held
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], 282);
    EXPECT_EQ(IntAt(sent[0], 8), 0x10009D01);
    EXPECT_EQ(IntAt(sent[0], 12), 77);
    EXPECT_EQ(sent[0][16], 2);
    ui.ClearHeldItem();
    ui.m_bWaitingReply = 0;
    ui.m_bItemHeld = 1;
    Press(0x03);
    EXPECT_EQ(Count(TakeObservedCalls(), "CInterfaceManager::ShowSystemMessage(67)"), 1);
    ui.m_bItemHeld = 0;
    // Nothing while the own shop is open.
    ui.m_pInterfaceMenu[37].m_bShown = 1;
    Press(0x02);
    EXPECT_TRUE(TakeSent().empty());
    ui.m_pInterfaceMenu[37].m_bShown = 0;

    // Y and N answer the sell question (box action 23): Y sells the lifted
    // item as the shop window's sell button does, N puts it back; N alone
    // cycles the name labels.
    ui.m_pInterfaceMenu[12].m_bShown = 1;
    ui.m_nMessageBoxAction = 23;
    ItemRecord lifted = {};
    lifted.nItemCode = 0x10001234;
    lifted.nSerial = 808;
    lifted.nPosition = 5;
    ui.PutInventoryItem(lifted);
    ASSERT_TRUE(ui.PickUpInventoryItem(0, 5));
    Press(0x15);
    std::vector<Bytes> sold = TakeSent();
    ASSERT_EQ(sold.size(), 1u);
    EXPECT_EQ(Types(sold)[0], 299);
    EXPECT_EQ(IntAt(sold[0], 8), 0x10001234);
    EXPECT_EQ(IntAt(sold[0], 16), 808);
    ui.m_bWaitingReply = 0;
    ui.m_pInterfaceMenu[12].m_bShown = 1; // asked again
    ui.m_nMessageBoxAction = 23;
    Press(0x31);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ui.m_bItemHeld, 0);
    EXPECT_NE(ui.InventoryCellToSlot(5), CItemSlot::kNoSlot);
    EXPECT_EQ(g_ChatManager.m_byNameLabelMode, 0);
    ui.m_pInterfaceMenu[12].m_bShown = 0;
    ui.m_nMessageBoxAction = 0;
    ui.ClearInventoryPages();
    for (int expected : {1, 2, 0}) {
        Press(0x31);
        EXPECT_EQ(g_ChatManager.m_byNameLabelMode, expected);
    }

    // F while riding in the second link mode: jobs 33 and 34 send their skill first.
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const int nSavedIndex = me.m_nTableIndex;
    const uint8_t bySavedPc = me.m_bPC, bySavedState = g_Pc.m_MyEntry.byState;
    const int nSavedJob = g_Pc.m_MyEntry.nJob;
    me.m_nTableIndex = CCharacter::kOwnIndex;
    me.m_bPC = 1;
    g_Pc.m_MyEntry.byState = 3;
    g_Pc.m_MyEntry.nJob = 34;
    me.m_LinkInfo.link = 2;
    ui.m_dwNextLinkRequest = 0;
    Press(0x21);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Types(sent)[0], CM_SKILL_REQUEST);
    EXPECT_EQ(IntAt(sent[0], 12), 411);
    EXPECT_EQ(IntAt(sent[0], 16), -1);
    EXPECT_EQ(IntAt(sent[0], 20), -1);
    EXPECT_EQ(Types(sent)[1], 456);
    EXPECT_EQ((std::vector<int>{sent[1][8], sent[1][9]}), (std::vector<int>{1, 255}));
    me.m_LinkInfo.link = 1; // riding, but no horse record allows it
    g_HorseList.m_nCurrent = -1;
    Press(0x21);
    EXPECT_EQ(Count(TakeObservedCalls(), "CInterfaceManager::ShowSystemMessage(214)"), 1);
    g_HorseList.m_nCurrent = 2;
    g_HorseList.m_Horse[2].state = 255; // an empty record
    Press(0x21);
    EXPECT_EQ(Count(TakeObservedCalls(), "CInterfaceManager::ShowSystemMessage(214)"), 1);
    g_HorseList.m_Horse[2].state = 0; // the current horse's record in use
    ui.m_dwNextLinkRequest = 0;
    Press(0x21);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], 456);
    EXPECT_EQ((std::vector<int>{sent[0][8], sent[0][9]}), (std::vector<int>{0, 0}));
    g_HorseList.m_Horse[2].Reset();
    g_HorseList.m_nCurrent = -1;
    g_Pc.m_MyEntry.byState = 0; // not in modes 3 and 4: nothing
    Press(0x21);
    EXPECT_TRUE(TakeObservedCalls().empty());
    me.m_LinkInfo.link = 0;
    me.m_nTableIndex = nSavedIndex;
    me.m_bPC = bySavedPc;
    g_Pc.m_MyEntry.byState = bySavedState;
    g_Pc.m_MyEntry.nJob = nSavedJob;
}

// Ctrl+3 loads ammunition (a special-grade item, into booster group 3) for
// a shooting weapon (type 1, subtype 2 or 3) in the third slot of the worn
// equipment; without one, or without Ctrl, nothing is asked.
TEST_F(WorldKeysTest, CtrlThreeLoadsAmmunitionForTheWeaponInTheThirdSlot) {
    CInterfaceManager& ui = g_InterfaceManager;
    ItemRecord ammunition = {};
    ammunition.nItemCode = 0x10003400;
    ammunition.nSerial = 640;
    ammunition.nPosition = 3;
    ui.PutInventoryItem(ammunition);
    const auto ctrlThree = [] {
        Key(0x1D, true);
        Press(0x04);
        Key(0x1D, false);
        Turn();
    };
    ctrlThree(); // no weapon worn there
    EXPECT_TRUE(TakeSent().empty());
    ItemRecord bow = {};
    bow.nItemCode = 0x10001200;
    bow.nSerial = 641;
    ui.SetEquipItem(bow, 2);
    Press(0x04); // without Ctrl
    EXPECT_TRUE(TakeSent().empty());
    ctrlThree();
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], 282);
    EXPECT_EQ(IntAt(sent[0], 8), 0x10003400);
    EXPECT_EQ(IntAt(sent[0], 12), 640);
    EXPECT_EQ(sent[0][16], 3);
    ui.ClearHeldItem();
    ui.m_bWaitingReply = 0;
    ui.m_Equipment[0].slots[2].m_Item = ItemRecord{};
    ui.ClearInventoryPages();
}

TEST_F(WorldKeysTest, CameraKeysAddEveryPassAndCancelOut) {
    struct Case {
        std::vector<int> keys;
        float yaw, pitch, zoom;
    };
    const float t = kRotateStep * 7.0f, z = kZoomStep * 150.0f;
    g_Pc.m_nChatFilter = 1; // a chat mode other than 0: Up and Down pitch
    const Case cases[] = {
        {{0xCB}, -t, 0.0f, 0.0f},
        {{0xCB, 0xCD}, 0.0f, 0.0f, 0.0f},
        {{0x2C}, -t, 0.0f, 0.0f},
        {{0x2D}, t, 0.0f, 0.0f},
        {{0x1D, 0xCB}, -2.0f * t, 0.0f, 0.0f}, // Ctrl doubles
        {{0xC8}, 0.0f, t, 0.0f},
        {{0xD0}, 0.0f, -t, 0.0f},
        {{0x4E}, 0.0f, 0.0f, -z},
        {{0x1D, 0x4A}, 0.0f, 0.0f, 2.0f * z},
    };
    for (const Case& c : cases) {
        for (int k : c.keys)
            Key(k, true);
        g_Camera = CCamera{};
        Turn();
        Turn(); // not latched: every pass adds
        EXPECT_FLOAT_EQ(g_Camera.m_fYawVelocity, 2.0f * c.yaw) << c.keys.back();
        EXPECT_FLOAT_EQ(g_Camera.m_fPitchVelocity, 2.0f * c.pitch) << c.keys.back();
        EXPECT_FLOAT_EQ(g_Camera.m_fZoomVelocity, 2.0f * c.zoom) << c.keys.back();
        ReleaseAll();
    }
    g_Pc.m_nChatFilter = 0;
}

// The keys held are found wherever they lie in the snapshot: the lowest one
// goes to the input log and the walk meets each one once, in order.
TEST_F(WorldKeysTest, EveryHeldKeyIsFoundWhereverItLies) {
    g_App.m_nGameMode = CClientApp::kModeLogin; // no world hotkey acts
    const std::vector<int> cases[] = {
        {0x02},
        {0x07},
        {0x08},
        {0x07, 0x08},
        {0x10, 0x17},
        {0x3F, 0x40},
        {0x1E, 0x1F, 0x20, 0x21},
        {0x2A, 0xC8, 0xD3},
        {0xF1, 0xF2},
        {0x02, 0xF2},
    };
    for (const std::vector<int>& keys : cases) {
        SCOPED_TRACE(testing::PrintToString(keys));
        for (int k : keys)
            Key(k, true);
        g_Session.m_nInputLogPos = 0;
        Turn();
        EXPECT_EQ(g_Session.m_nInputLogPos, 1);
        EXPECT_EQ(g_Session.m_InputLog[0].nCode, keys.front());
        const CKeyboard& keyboard = *g_Input.m_pKeyboard;
        std::vector<int> walked;
        for (int k = keyboard.NextKeyDown(0); k < plat::kScanCodeCount; k = keyboard.NextKeyDown(k + 1))
            walked.push_back(k);
        EXPECT_EQ(walked, keys);
        for (int k : keys)
            EXPECT_EQ(keyboard.NextKeyDown(k), k);
        EXPECT_EQ(keyboard.NextKeyDown(keys.back() + 1), plat::kScanCodeCount);
        EXPECT_EQ(keyboard.NextKeyDown(-5), keys.front());
        ReleaseAll();
    }
    g_Session.m_nInputLogPos = 0;
    Turn();
    EXPECT_EQ(g_Session.m_nInputLogPos, 0); // nothing held, nothing logged
    EXPECT_EQ(g_Input.m_pKeyboard->NextKeyDown(0), plat::kScanCodeCount);
}

TEST_F(WorldKeysTest, CtrlAloneRunsTheMouseWithCtrlAndAnswersZero) {
    Key(0x1D, true);
    Turn();
    g_Camera = CCamera{};
    Wheel(1);
    EXPECT_EQ(Turn(), 0); // the mouse ran inside the key pass, once
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomVelocity, kZoomStep * 500.0f);
    Key(0x1D, false);
    Wheel(-1);
    EXPECT_EQ(Turn(), 1);
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomVelocity, kZoomStep * 500.0f - kZoomStep * 250.0f);
}

TEST_F(WorldKeysTest, AFocusedChatBoxKeepsEveryHotkey) {
    g_InterfaceManager.m_EditBox[3].SetFocus();
    for (int code : {0x10, 0x13, 0x2A, 0x20, 0x17, 0x32}) // Q, R, Shift, D, I, M
        Press(code);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(19));
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(6));
    EXPECT_EQ(g_InterfaceManager.m_bLowerInterfaceShown, 1);
    EXPECT_EQ(g_App.m_MiniMap.m_bVisible, 0);
}

TEST_F(WorldKeysTest, HistoryKeysStayWithinTheLines) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_EditBox[3].SetFocus();
    Press(0xC8); // no lines: nothing
    EXPECT_STREQ(ui.m_EditBox[3].GetText(), "");
    g_WorldInputPending.History[1] = {"one", "two", "three"};
    const struct {
        int key;
        const char* text;
    } steps[] = {{0xC8, "three"}, {0xC8, "two"},   {0xC8, "one"},  {0xC8, "one"},
                 {0xD0, "two"},   {0xD0, "three"}, {0xD0, "three"}};
    for (const auto& s : steps) {
        Press(s.key);
        EXPECT_STREQ(ui.m_EditBox[3].GetText(), s.text);
    }
    // Held, the key steps once.
    Key(0xC8, true);
    Turn();
    Turn();
    EXPECT_STREQ(ui.m_EditBox[3].GetText(), "two");
}

TEST_F(WorldKeysTest, EnterCascadeByFocusedBoxAndOpenWindow) {
    CInterfaceManager& ui = g_InterfaceManager;
    WorldInputPending& st = g_WorldInputPending;

    // The amount of window 20 goes to the window that asked.
    ui.m_Status.dwMoney = 1000;
    ui.m_pInterfaceMenu[10].m_bShown = 1;
    ui.m_pInterfaceMenu[20].m_bShown = 1;
    ui.m_EditBox[0].SetText("250");
    ui.m_EditBox[0].SetFocus();
    Press(CKeyboard::kEnter);
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], CM_271);
    EXPECT_EQ(sent[0][8], 3);
    EXPECT_EQ(IntAt(sent[0], 12), 250);
    EXPECT_FALSE(ui.IsWindowShown(20));
    ui.m_pInterfaceMenu[10].m_bShown = 0;

    ui.m_nStorageMoney = 1000;
    ui.m_pInterfaceMenu[20].m_bShown = 1;
    ui.m_pInterfaceMenu[21].m_Controls[7].m_nPressed = 1;
    ui.m_EditBox[0].SetText("250");
    ui.m_EditBox[0].SetFocus();
    Press(CKeyboard::kPadEnter);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], 413);
    EXPECT_EQ(sent[0].size(), 20u);
    EXPECT_EQ(IntAt(sent[0], 8), 1);
    EXPECT_EQ(IntAt(sent[0], 12), 250);
    EXPECT_EQ(sent[0][19], 3);

    ui.m_pInterfaceMenu[21].m_Controls[7].m_nPressed = 0;
    ui.m_pInterfaceMenu[45].m_Controls[2].m_nPressed = 1;
    ui.m_pInterfaceMenu[20].m_bShown = 1;
    ui.m_Service.nServiceItemKind = 218;
    ui.m_EditBox[0].SetText("250");
    ui.m_EditBox[0].SetFocus();
    Press(CKeyboard::kEnter);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], CM_449);
    EXPECT_EQ(sent[0][8], 1);
    EXPECT_EQ(sent[0][9], 2);
    EXPECT_EQ(IntAt(sent[0], 12), 250);

    ui.m_pInterfaceMenu[45].m_Controls[2].m_nPressed = 0;

    // Window 38 takes the price; 0 is refused and the window stays.
    ui.m_pInterfaceMenu[38].m_bShown = 1;
    ui.m_EditBox[0].SetText("0");
    ui.m_EditBox[0].SetFocus();
    Press(CKeyboard::kEnter);
    EXPECT_EQ(Count(TakeObservedCalls(), "CInterfaceManager::ShowSystemMessage(182)"), 1);
    EXPECT_EQ(ui.m_PrivateShop.m_nShopSaleNext, 0);
    EXPECT_TRUE(ui.IsWindowShown(38));
    ui.m_pInterfaceMenu[38].m_bShown = 0;

    // The chat line: normal chat, then a whisper to box 2's name.
    ui.m_EditBox[3].SetText("hello");
    ui.m_EditBox[3].SetFocus();
    Press(CKeyboard::kEnter);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], CM_CHAT_NORMAL);
    EXPECT_NE(std::string(sent[0].begin(), sent[0].end()).find("hello"), std::string::npos);
    EXPECT_STREQ(ui.m_EditBox[3].GetText(), "");
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 0);
    EXPECT_EQ(st.History[1], std::vector<std::string>{"hello"});

    g_ChatManager.m_bWhisper = 1;
    ui.m_EditBox[2].SetText("Bob");
    ui.m_EditBox[3].SetText("psst");
    ui.m_EditBox[3].SetFocus();
    Press(CKeyboard::kEnter);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], CM_CHAT_WHISPER);
    g_ChatManager.m_bWhisper = 0;

    // An empty line only gives the keyboard back.
    ui.m_EditBox[3].SetFocus();
    Press(CKeyboard::kEnter);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 0);

    // Window 33's boxes as request 150, as its OK button sends them: the
    // first box holds the 16 characters.
    ui.m_pInterfaceMenu[33].m_bShown = 1;
    ui.m_EditBox[5].SetText("ABCDEFGH");
    ui.m_EditBox[6].SetText("12345678");
    ui.m_EditBox[6].SetFocus();
    Press(CKeyboard::kEnter);
    EXPECT_TRUE(TakeSent().empty());
    ui.m_EditBox[5].SetText("ABCDEFGH12345678");
    ui.m_EditBox[5].SetFocus();
    Press(CKeyboard::kEnter);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Types(sent)[0], CM_150);
    EXPECT_EQ(std::string(sent[0].begin() + 8, sent[0].begin() + 24), "ABCDEFGH12345678");
    ui.m_bWaiting150 = 0;
    ui.m_pInterfaceMenu[33].m_bShown = 0;
    ui.ClearEditBoxFocus();

    // No box: the hint line while the chat lock is off, else the chat line's focus.
    g_ChatManager.ResetLog();
    Press(CKeyboard::kEnter);
    EXPECT_EQ(g_ChatManager.m_nViewLineCount, 1);
    EXPECT_EQ(g_ChatManager.FullLine(CChatManager::kLogSize - 1).type, CChatManager::kSystem);
    g_ChatManager.m_bChatLineLock = 1;
    Press(CKeyboard::kEnter);
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 1);
}

// From the world's start Enter opens the chat line; with every chat kind
// switched off it only says to choose one, until a kind is shown again.
TEST_F(WorldKeysTest, EnterOpensTheChatLineOnceInTheWorld) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int nSavedMode = ui.m_nScreenMode;
    ui.m_nChatFilter = 0x3F;
    ui.m_pInterfaceMenu[5].m_Controls[28].m_bHidden = 0;
    ui.m_nScreenMode = 7;
    ui.AdvanceScreenMode();
    ASSERT_EQ(ui.m_nScreenMode, 6);
    g_ChatManager.ResetLog();
    Press(CKeyboard::kEnter);
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 1);
    EXPECT_EQ(g_ChatManager.m_nViewLineCount, 0);
    Press(CKeyboard::kEnter); // the empty line gives the keyboard back
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 0);

    for (int tab = 10; tab <= 15; ++tab)
        ui.OnChatLogClick(tab);
    ASSERT_EQ(ui.m_nChatFilter, 0);
    Press(CKeyboard::kEnter);
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 0);
    EXPECT_STREQ(g_ChatManager.FullLine(CChatManager::kLogSize - 1).text, ui.GetInterfaceText(2, 59));

    ui.OnChatLogClick(10);
    Press(CKeyboard::kEnter);
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 1);

    ui.ClearEditBoxFocus();
    ui.m_nChatFilter = 0x3F;
    ui.m_nScreenMode = nSavedMode;
}

TEST_F(WorldKeysTest, EscapeCascadeClosesInOrderAndSends) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Nothing open: the system menu opens, and the next Escape closes it.
    Press(CKeyboard::kEscape);
    EXPECT_TRUE(ui.IsWindowShown(11));
    EXPECT_EQ(ui.m_bySystemMenuState[1], 1);
    Press(CKeyboard::kEscape);
    EXPECT_FALSE(ui.IsWindowShown(11));
    EXPECT_EQ(ui.m_bySystemMenuState[1], 0);

    // The guide's notice comes first, then the chat line.
    g_Guide.m_byBoxState = CGuide::kOpen;
    ui.m_EditBox[3].SetText("abc");
    ui.m_EditBox[3].SetFocus();
    Press(CKeyboard::kEscape);
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kHidden);
    EXPECT_STREQ(ui.m_EditBox[3].GetText(), "abc");
    Press(CKeyboard::kEscape);
    EXPECT_STREQ(ui.m_EditBox[3].GetText(), "");
    EXPECT_EQ(ui.m_EditBox[3].m_bFocus, 0);

    // Work windows: one a press, the one on top first (the conversation over
    // them, the windows from the highest number, the minimap last); the item
    // service ended, the shop deal given up once.
    for (int n : {6, 17, 45, 37, 56})
        ui.m_pInterfaceMenu[n].m_bShown = 1;
    ui.m_byItemServiceState = 7;
    g_App.m_MiniMap.m_bVisible = 1;
    g_NpcTalk.m_bTalkOpen = 1;
    const auto shown = [&] {
        std::vector<int> open;
        for (int n : {6, 17, 37, 45, 56})
            if (ui.IsWindowShown(n))
                open.push_back(n);
        return open;
    };
    Press(CKeyboard::kEscape);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    EXPECT_EQ(shown(), (std::vector<int>{6, 17, 37, 45, 56}));
    Press(CKeyboard::kEscape);
    EXPECT_EQ(shown(), (std::vector<int>{6, 17, 37, 45}));
    EXPECT_TRUE(TakeSent().empty());
    Press(CKeyboard::kEscape);
    EXPECT_EQ(shown(), (std::vector<int>{6, 17, 37}));
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(Types(sent), (std::vector<uint16_t>{CM_449}));
    EXPECT_EQ(sent[0][8], 5);
    EXPECT_EQ(sent[0][9], 7);
    Press(CKeyboard::kEscape);
    sent = TakeSent();
    ASSERT_EQ(Types(sent), (std::vector<uint16_t>{CM_PRIVATESHOP_437}));
    EXPECT_EQ(sent[0][8], 2);
    // The shop waits for the server's answer; the next press goes on below it.
    Press(CKeyboard::kEscape);
    EXPECT_EQ(shown(), (std::vector<int>{6, 37}));
    EXPECT_TRUE(TakeSent().empty());
    Press(CKeyboard::kEscape);
    EXPECT_EQ(shown(), (std::vector<int>{37}));
    EXPECT_EQ(g_App.m_MiniMap.m_bVisible, 1);
    Press(CKeyboard::kEscape);
    EXPECT_EQ(g_App.m_MiniMap.m_bVisible, 0);
    // With the shop still up the game menu stays shut.
    Press(CKeyboard::kEscape);
    EXPECT_FALSE(ui.IsWindowShown(11));
    EXPECT_TRUE(TakeSent().empty());

    // A locked deal sends nothing; a kind-1 message box keeps the menu shut.
    ui.m_PrivateShop.m_bShopSetUp = 1;
    Press(CKeyboard::kEscape);
    EXPECT_TRUE(TakeSent().empty());
    ui.m_pInterfaceMenu[37].m_bShown = 0;
    ui.m_pInterfaceMenu[12].m_bShown = 1;
    ui.m_nMessageBoxAction = 1;
    Press(CKeyboard::kEscape);
    EXPECT_FALSE(ui.IsWindowShown(11));
    ui.m_nMessageBoxAction = 0;
}

TEST_F(WorldKeysTest, EscapeClosesTheBillingListOnlyWhenLoadedAndNoQuestionIsOpen) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        uint8_t bDone;
        uint8_t byChoice;
        bool bCloses;
    } kCases[] = {{1, 0, true}, {0, 0, false}, {1, 3, false}, {1, 12, false}};
    for (const auto& c : kCases) {
        ui.m_pInterfaceMenu[42].m_bShown = 1;
        ui.m_bBillingListDone = c.bDone;
        ui.m_byBillingChoice = c.byChoice;
        Press(CKeyboard::kEscape);
        EXPECT_EQ(ui.IsWindowShown(42), !c.bCloses) << int(c.bDone) << "," << int(c.byChoice);
        EXPECT_FALSE(ui.IsWindowShown(11));
        ui.m_pInterfaceMenu[42].m_bShown = 0;
    }
}

TEST_F(WorldKeysTest, TabCyclesTheMailBoxesOrResetsTheChatLine) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[48].m_bShown = 1;
    ui.m_EditBox[11].SetFocus();
    Press(CKeyboard::kTab);
    EXPECT_EQ(ui.m_EditBox[12].m_bFocus, 1);
    Press(CKeyboard::kTab);
    EXPECT_EQ(ui.m_MultiLineEditBox.m_bFocus, 1);
    EXPECT_EQ(ui.m_EditBox[12].m_bFocus, 0);
    Press(CKeyboard::kTab);
    EXPECT_EQ(ui.m_EditBox[11].m_bFocus, 1);
    EXPECT_EQ(ui.m_MultiLineEditBox.m_bFocus, 0);

    ui.m_pInterfaceMenu[48].m_bShown = 0;
    ui.ClearEditBoxFocus();
    ui.m_EditBox[3].SetText("half typed");
    ui.m_nChatFilter = 0x01 | 0x08; // the normal and the party tab
    g_Pc.m_nChatFilter = 0;
    Press(CKeyboard::kTab);
    EXPECT_STREQ(ui.m_EditBox[3].GetText(), "");
    EXPECT_EQ(g_Pc.m_nChatFilter, 2) << "Tab steps to the next chosen chat mode";
}

TEST_F(WorldKeysTest, PickUpNearbyItemByDistanceAndMode) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int w = g_Pc.m_nMapWidth;
    g_Pc.m_MyEntry.nCell = 100 * w + 100;
    auto put = [w](int slot, int code, int dx, int dz) {
        DroppedItem& item = g_Map.m_DroppedItems[slot];
        item = DroppedItem{};
        item.nItemCode = code;
        item.nUnique = 500 + slot;
        item.nValue = (100 + dz) * w + 100 + dx;
        item.fX = static_cast<float>((100 + dx) * 8 + 4);
        item.fZ = static_cast<float>((100 + dz) * 8 + 4);
    };
    put(3, 0x2000, 5, 0); // too far
    put(7, 1, -4, 4);     // money at the edge of the reach
    EXPECT_TRUE(PickUpNearbyItem());
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 24u);
    EXPECT_EQ(Types(sent)[0], CM_PICKUP_ITEM);
    EXPECT_EQ(IntAt(sent[0], 8), 1);
    EXPECT_EQ(IntAt(sent[0], 12), 507);
    EXPECT_EQ(IntAt(sent[0], 16), 104 * w + 96);
    EXPECT_EQ(IntAt(sent[0], 20), 0);

    g_Map.m_DroppedItems[7] = DroppedItem{};
    EXPECT_FALSE(PickUpNearbyItem());
    EXPECT_TRUE(TakeSent().empty());

    // Collecting automatic play walks to an item within 9 cells.
    ui.m_AutoPlay.m_bActive = 1;
    ui.m_AutoPlay.m_bPickUp = 1;
    put(3, 0x2000, 9, -9);
    g_Pc.m_MyCharacter.ResetActions();
    EXPECT_FALSE(PickUpNearbyItem());
    const CharAction& queued = g_Pc.m_MyCharacter.m_NextAction;
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 257) << "the character walks to the item";
    EXPECT_EQ(queued.code, 288) << "with the pick-up queued";
    EXPECT_EQ(queued.kind, 0x2000);
    EXPECT_EQ(queued.uniq, 503);
    EXPECT_EQ(queued.cellX, 109);
    EXPECT_EQ(queued.cellZ, 91);
    g_Pc.m_MyCharacter.ResetActions();
    TakeSent();
    ui.m_AutoPlay.Reset();

    // A full inventory: system message 8, nothing sent.
    for (CInventoryPage& page : ui.m_Inventory)
        for (CItemSlot& slot : page.slots)
            slot.m_Item.nItemCode = 0x3000;
    put(3, 0x2000, 1, 1);
    TakeObservedCalls();
    EXPECT_FALSE(PickUpNearbyItem());
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Count(TakeObservedCalls(), "CInterfaceManager::ShowSystemMessage(8)"), 1);
}

TEST_F(WorldKeysTest, WhisperTargetOnlyFromTheTable) {
    g_InterfaceManager.m_EditBox[3].SetFocus();
    g_Pc.m_wSkillTargetPc = CPcManager::kOwnIndex;
    CMouse::TakeWhisperTarget();
    EXPECT_EQ(g_ChatManager.m_bWhisper, 0);
    std::memcpy(g_Pc.m_PcTable[5].szName, "Runner", 7);
    g_Pc.m_wSkillTargetPc = 5;
    CMouse::TakeWhisperTarget();
    EXPECT_EQ(g_ChatManager.m_bWhisper, 1);
    EXPECT_STREQ(g_ChatManager.m_szTypedTarget, "Runner");
    std::memset(g_Pc.m_PcTable[5].szName, 0, sizeof(g_Pc.m_PcTable[5].szName));
}

TEST_F(WorldKeysTest, CameraButtonTurnsAndTheWheelZooms) {
    struct Case {
        int gameType;
        int button;
    };
    for (const Case c : {Case{0, SDL_BUTTON_MIDDLE}, Case{1, SDL_BUTTON_RIGHT}}) {
        g_App.m_Settings.byGameType = static_cast<uint8_t>(c.gameType);
        g_Camera = CCamera{};
        g_Camera.m_fYaw = 5.5f; // inside the limits of every map
        const float fYaw = g_Camera.m_fYaw, fPitch = g_Camera.m_fPitch;
        Button(c.button, true);
        Motion(10, 5);
        Turn();
        EXPECT_FLOAT_EQ(g_Camera.m_fYaw, fYaw - 10 * 0.008f) << c.gameType;
        EXPECT_FLOAT_EQ(g_Camera.m_fPitch, fPitch + 5 * 0.008f) << c.gameType;
        Button(c.button, false);
        Motion(10, 5);
        Turn();
        EXPECT_FLOAT_EQ(g_Camera.m_fYaw, fYaw - 10 * 0.008f) << c.gameType;
    }
    g_App.m_Settings.byGameType = 0;
    g_Camera = CCamera{};
    Wheel(1);
    Turn();
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomVelocity, kZoomStep * 250.0f);
    // No wheel zoom while the middle button is held.
    Button(SDL_BUTTON_MIDDLE, true);
    Wheel(-1);
    Turn();
    EXPECT_FLOAT_EQ(g_Camera.m_fZoomVelocity, kZoomStep * 250.0f);
}

// A right click on a quick slot of the main bar: with the camera on the
// right button (game type 1) its release does what the slot's hotkey does,
// the first selecting the slot's skill, the second using it (the basic action
// with a horse elsewhere: message 117). With the right button as the action
// button (game type 0) its press takes the skill off the bar instead.
TEST_F(WorldKeysTest, ARightClickOnAQuickSlotUsesItAsItsHotkey) {
    CInterfaceManager& ui = g_InterfaceManager;
    CSkillManager& sm = g_SkillManager;
    CInterfaceMenu& bar = ui.m_pInterfaceMenu[5];
    const MenuControl saved = bar.m_Controls[24];
    const int savedSlot = ui.m_nSelectedSlot;
    const uint32_t savedCount = bar.m_nControlCount;
    const int savedOffset[2] = {bar.m_nOffsetX, bar.m_nOffsetY};
    bar.m_nControlCount = std::max(bar.m_nControlCount, 25u);
    bar.m_nOffsetX = bar.m_nOffsetY = 0;
    // The bar's plate as the sample places it: 282 x 46 at (466, 436).
    MenuControl& plate = bar.m_Controls[24];
    plate.m_fX = 466.0f;
    plate.m_fY = 436.0f;
    const int source[4] = {0, 0, 282, 46};
    std::copy(std::begin(source), std::end(source), plate.m_rcSource);
    plate.m_fScaleX = plate.m_fScaleY = 1.0f;
    plate.m_bHidden = 0;
    plate.m_bLayoutHidden = 0;
    bar.m_bShown = 1;
    sm.InitSlotPositions();
    ui.m_nSelectedSlot = 0;
    sm.m_nQuickPage = 0;
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 5;
    g_Map.m_NpcInfo[5].fromCell = g_Map.m_nLoadedMap + 1;
    const std::string elsewhere = "CInterfaceManager::ShowSystemMessage(117)";
    // Slot 2's middle.
    s_nX = 466 + 48 + 29 * 2 + 14;
    s_nY = 436 + 15 + 14;
    g_Input.m_pMouse->m_nCursorX = s_nX;
    g_Input.m_pMouse->m_nCursorY = s_nY;
    const auto rightClick = [] {
        Motion(0, 0);
        Button(SDL_BUTTON_RIGHT, true);
        Turn();
        Button(SDL_BUTTON_RIGHT, false);
        Turn();
    };
    for (const int gameType : {1, 0}) {
        SCOPED_TRACE(gameType);
        g_App.m_Settings.byGameType = static_cast<uint8_t>(gameType);
        sm.m_QuickSlots[0][0][2] = 0;
        sm.m_nCurrentSkill[0] = -1;
        TakeObservedCalls();
        rightClick();
        EXPECT_EQ(ui.m_nHoverWindow, 5);
        if (gameType == 1) {
            EXPECT_EQ(sm.m_nCurrentSkill[0], 0) << "the first click selects";
            EXPECT_EQ(Count(TakeObservedCalls(), elsewhere), 0);
            rightClick();
            EXPECT_EQ(Count(TakeObservedCalls(), elsewhere), 1) << "the second uses";
        } else {
            EXPECT_EQ(sm.m_QuickSlots[0][0][2], -1) << "taken off the bar";
            EXPECT_EQ(sm.m_nCurrentSkill[0], -1);
        }
    }
    g_App.m_Settings.byGameType = 0;
    sm.m_QuickSlots[0][0][2] = -1;
    sm.m_nCurrentSkill[0] = -1;
    g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    g_Map.m_NpcInfo[5] = NpcInfo{};
    bar.m_Controls[24] = saved;
    bar.m_nControlCount = savedCount;
    bar.m_nOffsetX = savedOffset[0];
    bar.m_nOffsetY = savedOffset[1];
    sm.InitSlotPositions();
    ui.m_nSelectedSlot = savedSlot;
    s_nX = 400;
    s_nY = 300;
}

class GroundClickTest : public WorldKeysTest {
protected:
    void SetUp() override {
        WorldKeysTest::SetUp();
        m_nSavedMapSize = g_Map.m_nMapSize;
        g_Map.m_nMapSize = 16; // 32 x 32 cells
        m_nSavedTerrainSize = g_Map.m_nTerrainSize;
        g_Map.m_nTerrainSize = 16;
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x)
                g_Map.m_TerrainBlocks[z][x].visible = 1;
        SetHeights([](int) { return 0; });
        g_Pc.m_MyEntry.nCell = 31 * g_Pc.m_nMapWidth + 31;
        // A zone suite before may leave the map-name banner up: it holds the mouse.
        g_InterfaceManager.m_bMapNameBanner = 0;
    }
    void TearDown() override {
        s_nX = 400;
        s_nY = 300;
        SetHeights([](int) { return 0; });
        g_Map.m_nMapSize = m_nSavedMapSize;
        g_Map.m_nTerrainSize = m_nSavedTerrainSize;
        WorldKeysTest::TearDown();
    }
    template <class F> static void SetHeights(F heightOfColumn) {
        for (int z = 0; z < 32; ++z)
            for (int x = 0; x < 32; ++x)
                g_Map.m_HeightGrid[z][x].height = static_cast<int16_t>(heightOfColumn(x));
    }
    // The camera at the eye looking along the direction; the cursor in the
    // middle of the screen, so that the pick ray is the view direction.
    static void Look(plat::Vec3 eye, plat::Vec3 dir) {
        g_Camera.m_matView = plat::LookAtLH(eye, plat::Add(eye, dir), {0.0f, 1.0f, 0.0f});
        g_Camera.m_matProj = plat::PerspectiveFovLH(0.785f, 1.333f, 1.0f, 5000.0f);
        s_nX = g_App.CreationWidth() / 2;
        s_nY = g_App.CreationHeight() / 2;
        g_Input.m_pMouse->m_nCursorX = s_nX;
        g_Input.m_pMouse->m_nCursorY = s_nY;
    }
    int m_nSavedTerrainSize = 0;
    // The own character stands on cell (0, 0) without an action.
    static void StandAtCellZero() {
        g_Pc.m_MyCharacter.ResetActions();
        g_Pc.m_MyCharacter.m_Pos.SetCell(0, 0);
        TakeSent();
    }
    int m_nSavedMapSize = 0;
};

TEST_F(GroundClickTest, TheTerrainPickFindsTheCellUnderTheCursor) {
    struct Case {
        const char* name;
        int slope; // terrain height per column
        plat::Vec3 dir;
        int cellX; // -1: no move event
        int cellZ;
    };
    const Case cases[] = {
        {"flat", 0, {1.0f, -1.0f, 0.0f}, 5, 0},
        {"sloping", 2, {1.0f, -1.0f, 0.0f}, 4, 0},
        {"sky", 0, {1.0f, 0.5f, 0.0f}, -1, -1},
    };
    for (const Case& c : cases) {
        SetHeights([&c](int x) { return c.slope * x; });
        Look({4.0f, 40.0f, 4.0f}, c.dir);
        StandAtCellZero();
        EXPECT_TRUE(g_Pc.OnWorldClick(1)) << c.name;
        const CMyCharacter& me = g_Pc.m_MyCharacter;
        if (c.cellX < 0) {
            EXPECT_EQ(me.m_Action.code, 0) << c.name;
            continue;
        }
        EXPECT_EQ(me.m_Action.code, 257) << c.name << ": the walk starts";
        EXPECT_EQ(me.m_Pos.cell[2].cellX, c.cellX) << c.name;
        EXPECT_EQ(me.m_Pos.cell[2].cellZ, c.cellZ) << c.name;
    }
    // The own cell gives no event.
    SetHeights([](int) { return 0; });
    g_Pc.m_MyEntry.nCell = 5;
    Look({4.0f, 40.0f, 4.0f}, {1.0f, -1.0f, 0.0f});
    StandAtCellZero();
    EXPECT_TRUE(g_Pc.OnWorldClick(1));
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 0);
}

TEST_F(GroundClickTest, HoldingTheLeftButtonOnTheGroundClicksEveryUpdate) {
    Look({4.0f, 40.0f, 4.0f}, {1.0f, -1.0f, 0.0f});
    int walks = 0;
    auto countWalks = [&walks] {
        for (const Bytes& m : TakeSent())
            if (m.size() == 16 && m[0] == 0 && m[1] == 1 && IntAt(m, 8) == 1 && IntAt(m, 12) == 5)
                ++walks;
    };
    StandAtCellZero();
    Button(SDL_BUTTON_LEFT, true);
    Turn();
    countWalks();
    StandAtCellZero();
    Turn();
    countWalks();
    EXPECT_EQ(walks, 2) << "each update's click starts a walk toward (5, 0)";
    EXPECT_EQ(g_Input.m_pMouse->m_bLeftPress, 0);
    EXPECT_EQ(g_Input.m_pMouse->m_bLeftOutside, 1);
}

// The own private shop keeps the character where it sits: a ground press
// says so (system message 53) and walks nowhere. A skill icon on the cursor
// holds the mouse: the press walks nowhere and its release drops the icon;
// the next press walks.
TEST_F(GroundClickTest, TheOwnShopAndADraggedSkillIconWalkNowhere) {
    Look({4.0f, 40.0f, 4.0f}, {1.0f, -1.0f, 0.0f});
    int walks = 0;
    auto countWalks = [&walks] {
        for (const Bytes& m : TakeSent())
            if (m.size() == 16 && m[0] == 0 && m[1] == 1)
                ++walks;
    };
    auto click = [&countWalks] {
        Button(SDL_BUTTON_LEFT, true);
        Turn();
        countWalks();
        Button(SDL_BUTTON_LEFT, false);
        Turn();
        countWalks();
    };
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pInterfaceMenu[37].m_bShown = 1;
    StandAtCellZero();
    TakeObservedCalls();
    click();
    EXPECT_EQ(walks, 0) << "the shop keeps the character";
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 0);
    EXPECT_EQ(Count(TakeObservedCalls(), "CInterfaceManager::ShowSystemMessage(53)"), 1);
    ui.m_pInterfaceMenu[37].m_bShown = 0;

    CSkillManager& skills = g_SkillManager;
    skills.m_nDragSkill = 13; // lifted from quick slot 1
    skills.m_nDragFrom = 1;
    skills.m_bDragging = 1;
    StandAtCellZero();
    click();
    EXPECT_EQ(walks, 0) << "the dragged icon holds the mouse";
    EXPECT_EQ(skills.m_bDragging, 0) << "dropped over no slot";
    EXPECT_EQ(skills.m_nDragSkill, -1);
    StandAtCellZero();
    click();
    EXPECT_EQ(walks, 1);
}

// The destination marker: shown at the clicked cell by a fresh press only,
// not moved while it is shown, and not for the own cell or a blocked cell.
TEST_F(GroundClickTest, AFreshGroundClickShowsTheDestinationMarker) {
    CMapObject& marker = g_Map.m_SelectionPoint;
    const bool bOwnParts = marker.GetPart(0) == nullptr;
    if (bOwnParts) {
        marker.m_pParts = std::make_unique<CMapObjectPart[]>(1);
        marker.m_nPartCount = 1;
    }
    CMapObjectPart& part = *marker.GetPart(0);
    part.m_bVisible = 0;
    SetHeights([](int x) { return x == 5 ? 3 : 0; });
    Look({4.0f, 40.0f, 4.0f}, {1.0f, -1.0f, 0.0f});
    StandAtCellZero();

    // The first update of a press: the walk and the marker.
    Button(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Pos.cell[2].cellX, 5);
    EXPECT_EQ(part.m_bVisible, 1);
    EXPECT_FLOAT_EQ(part.m_matBase.m[3][0], 44.0f);
    EXPECT_FLOAT_EQ(part.m_matBase.m[3][1], g_Map.GetTerrainHeight(5, 0));
    EXPECT_FLOAT_EQ(part.m_matBase.m[3][2], 4.0f);
    EXPECT_EQ(part.m_nCurrentKey, 0);

    // Held: the walk again, but no new marker.
    part.m_bVisible = 0;
    StandAtCellZero();
    Turn();
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 257);
    EXPECT_EQ(part.m_bVisible, 0) << "holding the button places no marker";
    Button(SDL_BUTTON_LEFT, false);
    Turn();

    // A second click while the marker is shown moves, the marker stays.
    part.m_bVisible = 1;
    part.m_matBase.m[3][0] = 1234.0f;
    StandAtCellZero();
    Button(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 257);
    EXPECT_FLOAT_EQ(part.m_matBase.m[3][0], 1234.0f);
    Button(SDL_BUTTON_LEFT, false);
    Turn();

    // A blocked cell: the walk is asked for, no marker.
    part.m_bVisible = 0;
    g_Map.m_OccupancyGrid[5][0].type = 1;
    StandAtCellZero();
    Button(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(part.m_bVisible, 0) << "blocked";
    Button(SDL_BUTTON_LEFT, false);
    Turn();
    g_Map.m_OccupancyGrid[5][0].Clear();

    // The own cell: no walk, no marker.
    g_Pc.m_MyEntry.nCell = 5;
    StandAtCellZero();
    Button(SDL_BUTTON_LEFT, true);
    Turn();
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 0);
    EXPECT_EQ(part.m_bVisible, 0) << "own cell";
    Button(SDL_BUTTON_LEFT, false);
    Turn();
    if (bOwnParts)
        marker.m_pParts.reset();
}

} // namespace

namespace {

TEST_F(GroundClickTest, AClickOnTheOpenConversationWindowWalksNowhere) {
    Look({4.0f, 40.0f, 4.0f}, {1.0f, -1.0f, 0.0f});
    ASSERT_TRUE(s_nX > g_NpcTalk.X() && s_nY > g_NpcTalk.Y()) << "the cursor lies over the window";
    for (uint8_t open : {1, 0}) {
        g_NpcTalk.m_bTalkOpen = open;
        StandAtCellZero();
        Button(SDL_BUTTON_LEFT, true);
        Turn();
        Button(SDL_BUTTON_LEFT, false);
        Turn();
        int walks = 0;
        for (const Bytes& m : TakeSent())
            walks += m.size() == 16 && m[0] == 0 && m[1] == 1 ? 1 : 0;
        EXPECT_EQ(walks, open != 0 ? 0 : 1) << "conversation open " << int(open);
    }
    g_NpcTalk.Close();
}

} // namespace
