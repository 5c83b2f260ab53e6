// Players under the cursor by their model boxes, the select-screen pick and
// what a left click in the world does for each thing under the cursor, on a
// small map (16 cells a row).
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "app/WorldInputPending.h"
#include "fixtures/MouseButtons.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/InputFeed.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/AutoCameraPath.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Named: the test programs are unity builds.
namespace pcclicks {

using Bytes = std::vector<uint8_t>;

constexpr int W = 16;
constexpr int kOwnId = 1000;
constexpr int kOwnX = 8, kOwnZ = 8;
// Cell 8 of row 8: 8 * 16 + 8 = 136.
constexpr int kOwnCell = kOwnZ * W + kOwnX;
constexpr int kHorseWhistle = 0x10009D0A;

// A cell is 8 world units wide, so cell 8 covers 64 to 72 and its centre is 68.
float CellCentre(int n) {
    return static_cast<float>(n) * 8.0f + 4.0f;
}

// Copies the value in the machine's own byte order. The offset need not be aligned, but at + 4
// must stay within the buffer, since nothing is checked here.
void Put(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// Builds the 164-byte arrival message that Arrive hands to OnSM_260. The type goes low byte first:
// 260 is 4 + 1 * 256, so the bytes are 4 and 1. Bytes not written below stay 0.
Bytes Msg260(int id, int cell, uint8_t pvpFlag, uint8_t level) {
    Bytes m(164, 0);
    m[0] = 260 & 0xFF;
    m[1] = 260 >> 8;
    Put(m, 8, id);
    Put(m, 12, cell);
    // Only the five letters are copied; the zero fill of the buffer ends the name.
    std::memcpy(m.data() + 20, "Brann", 5);
    Put(m, 36, 1); // gender: body model 1
    m[99] = pvpFlag;
    Put(m, 108, -1);
    m[139] = 2;
    m[152] = level;
    return m;
}

// Empties the send queue and returns the messages in order, decoded in place so that tests can
// read their fields. Calling it and ignoring the result throws away what was queued, which is how
// Reset and Arrive use it.
std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

using inputtest::LeftButton;

// The type is stored low byte first, so bytes 4 and 1 give 4 | 256 = 260.
uint16_t TypeOf(const Bytes& m) {
    return static_cast<uint16_t>(m[0] | m[1] << 8);
}

// The tests work on the program's global objects, so the fixture saves what it changes in SetUp
// and puts it back in TearDown. Reset gives the known starting state: the own player at cell (8,
// 8), no other players, NPCs or items, no windows shown and no messages waiting. Tests that loop
// over cases call it again for a fresh start; Arrive and PlaceNpc then fill the map.
class PcClicksTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetInputFocus(true);
        g_Input.Create();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_bySavedSysMouse = g_App.m_Settings.bySysMouse;
        g_App.m_Settings.bySysMouse = 0; // the software cursor records the kind
        m_nSavedMapSize = g_Map.m_nMapSize;
        g_Map.m_nMapSize = W / 2;
        // A table is made only when none exists yet, and the flag records that, so TearDown frees
        // just the tables made here and leaves one that was already present.
        if (!g_Player_Manager.m_pPcModelInfo) {
            g_Player_Manager.m_pPcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
            m_bOwnPcInfo = true;
        }
        if (!g_Player_Manager.m_pNpcModelInfo) {
            g_Player_Manager.m_pNpcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
            m_bOwnNpcInfo = true;
        }
        if (!g_Player_Manager.m_pSortList) {
            g_Player_Manager.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
            m_bOwnSortList = true;
        }
        // The tests replace the boxes of body models 0 to 2. Each saved row holds six floats, the
        // minimum in the first three and the maximum in the last three; half of its 24 bytes is
        // one corner.
        for (int m = 0; m < 3; ++m) {
            ChrModelInfo& info = g_Player_Manager.m_pPcModelInfo[m];
            std::memcpy(m_SavedBounds[m], info.m_vBoundMin, sizeof(m_SavedBounds[m]) / 2);
            std::memcpy(m_SavedBounds[m] + 3, info.m_vBoundMax, sizeof(m_SavedBounds[m]) / 2);
            // A box 4 units wide and 16 high around the character's position. It is narrower than
            // a cell, so players in neighbouring columns never share a ray along z, and its middle
            // height is 8, where PickAlongZ aims.
            const float lo[3] = {-2.0f, 0.0f, -2.0f}, hi[3] = {2.0f, 16.0f, 2.0f};
            std::memcpy(info.m_vBoundMin, lo, sizeof(lo));
            std::memcpy(info.m_vBoundMax, hi, sizeof(hi));
        }
        if (!g_Map.m_SelectionPoint.GetPart(0)) {
            g_Map.m_SelectionPoint.m_pParts = std::make_unique<CMapObjectPart[]>(1);
            g_Map.m_SelectionPoint.m_nPartCount = 1;
            m_bOwnMarker = true;
        }
        // Must be read before Reset, which overwrites the index with kOwnIndex.
        m_nSavedOwnIndex = g_Pc.m_MyCharacter.m_nTableIndex;
        // Also taken before Reset, because Reset creates the state and the pointer would then no
        // longer show whether there was one.
        m_bOwnPcState = g_Pc.m_MyCharacter.m_pPcState == nullptr;
        Reset();
    }
    void TearDown() override {
        // Reset comes first, while the tables still exist: it writes through the sort list, which
        // may be freed below.
        Reset();
        // The boxes go back before the model table may be freed, since they are stored in it.
        for (int m = 0; m < 3; ++m) {
            ChrModelInfo& info = g_Player_Manager.m_pPcModelInfo[m];
            std::memcpy(info.m_vBoundMin, m_SavedBounds[m], sizeof(m_SavedBounds[m]) / 2);
            std::memcpy(info.m_vBoundMax, m_SavedBounds[m] + 3, sizeof(m_SavedBounds[m]) / 2);
        }
        if (m_bOwnPcInfo)
            g_Player_Manager.m_pPcModelInfo.reset();
        if (m_bOwnNpcInfo)
            g_Player_Manager.m_pNpcModelInfo.reset();
        if (m_bOwnSortList)
            g_Player_Manager.m_pSortList.reset();
        if (m_bOwnMarker) {
            g_Map.m_SelectionPoint.m_pParts.reset();
            g_Map.m_SelectionPoint.m_nPartCount = 1;
        }
        if (m_bOwnPcState)
            g_Pc.m_MyCharacter.m_pPcState.reset();
        // Restored after the Reset above, which would otherwise set the index to kOwnIndex again.
        g_Pc.m_MyCharacter.m_nTableIndex = m_nSavedOwnIndex;
        g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_nMapWidth = 512;
        g_Map.m_nMapSize = m_nSavedMapSize;
        g_App.m_Settings.bySysMouse = m_bySavedSysMouse;
        g_App.m_nGameMode = m_nSavedMode;
        g_Input.Destroy();
        plat::SetInputFocus(false);
    }
    static void Reset() {
        // The clearing calls run before the own entry and character are filled in, so the values
        // set below stand whatever these calls leave behind.
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_nMapWidth = W;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nCell = g_Pc.m_MyEntry.nPrevCell = kOwnCell;
        g_Pc.m_MyEntry.nIndex = 0;
        CMyCharacter& me = g_Pc.m_MyCharacter;
        me.m_nTableIndex = CPcManager::kOwnIndex;
        // Makes sure the own character has its state object, which the tests reach directly
        // through m_pPcState->flags, and clears the flags of the previous case.
        me.CreatePcState().Reset();
        me.m_LinkInfo.Clear();
        me.ResetActions();
        me.m_Pos.SetCell(kOwnX, kOwnZ);
        me.m_matWorld = plat::Matrix4::Identity();
        // The world position must agree with the cell set above: the pick works on the matrix,
        // while other code works on cells. Cell 8 gives 68 on both axes.
        me.m_matWorld.m[3][0] = CellCentre(kOwnX);
        me.m_matWorld.m[3][2] = CellCentre(kOwnZ);
        g_Pc.m_nUnitePartner = -1;
        g_Pc.m_wSkillTargetPc = -1;
        g_Pc.ClearTarget();
        for (int i = 0; i < Player_Manager::kSortEntryCount; ++i)
            g_Player_Manager.m_pSortList[i] = ChrSortEntry{};
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcTable[i].Remove();
            g_Map.m_NpcInfo[i] = NpcInfo{};
        }
        g_Map.m_nNpcCount = 0;
        g_Map.m_nHoveredNpc = -1;
        g_Map.m_nHoveredDroppedItem = -1;
        for (DroppedItem& item : g_Map.m_DroppedItems)
            item = DroppedItem{};
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
        if (CMapObjectPart* pMarker = g_Map.m_SelectionPoint.GetPart(0))
            pMarker->m_bVisible = 0;
        CInterfaceManager& ui = g_InterfaceManager;
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w.m_bShown = 0;
        // The invite button (window 14) and the trade button (window 6). Left pressed by one case,
        // they would change what the next click does.
        ui.m_pInterfaceMenu[14].m_Controls[16].m_nPressed = 0;
        ui.m_pInterfaceMenu[6].m_Controls[15].m_nPressed = 0;
        ui.m_bCursorOnInterface = 0;
        ui.m_bItemHeld = 0;
        ui.m_HeldItem.m_Item = ItemRecord{};
        ui.m_bWaitingReply = 0;
        for (int n : {12, 18, 37})
            ui.m_pInterfaceMenu[n].m_bShown = 0;
        ui.m_nSelectedSlot = -1;
        g_Pc.m_nSelectedPc = -1;
        g_WorldInputPending = WorldInputPending{};
        g_App.m_nSoftCursorKind = 0;
        if (g_Input.m_pKeyboard)
            g_Input.m_pKeyboard->m_bCtrl = 0;
        // Done last, so that nothing queued or recorded by the calls above is counted as the
        // result of a test.
        TakeSends();
        TakeObservedCalls();
    }
    // A player on a cell, set up, in view and in the draw list; its table index.
    static int Arrive(int id, int x, int z, uint8_t pvpFlag, uint8_t level) {
        // The player enters through the handler of the arrival message, so its table entry is
        // filled by the program itself. The cell is z * W + x, for example 8 * 16 + 11 = 139 for x
        // 11 and z 8.
        g_Pc.OnSM_260(Msg260(id, z * W + x, pvpFlag, level).data());
        const int i = g_Pc.FindPcIndex(id);
        EXPECT_LT(i, CPcManager::kMaxPcs) << id;
        // The expectation above reports a failure but does not stop the function, so the index is
        // checked again before it is used on the table. Index 0 is returned in that case.
        if (i < 0 || i >= CPcManager::kMaxPcs)
            return 0;
        CCharacter& chr = g_Pc.m_PcCharacter[i];
        // The pick passes over a player that is not active or not in view, so both are set by hand
        // here, without waiting for a model to load or a frame to be drawn.
        chr.m_bActive = 1;
        chr.m_bInView = 1;
        chr.m_matWorld = plat::Matrix4::Identity();
        chr.m_matWorld.m[3][0] = CellCentre(x);
        chr.m_matWorld.m[3][2] = CellCentre(z);
        // Removing first leaves one entry for the player, whether or not the arrival has already
        // put it in the draw list.
        g_Player_Manager.RemoveChrSortEntry(1, static_cast<int16_t>(i));
        g_Player_Manager.AddChrSortEntry(1, static_cast<int16_t>(i));
        TakeSends();
        TakeObservedCalls();
        return i;
    }
    // An NPC of the kind on a cell (class byte of the kind set).
    static void PlaceNpc(int slot, int kind, uint8_t classByte, int unique, int x, int z) {
        // The class byte belongs to the kind, not to the slot, so NPCs that need different classes
        // at the same time must use different kinds, such as 7 for the monster and 8 for the
        // mount.
        g_Player_Manager.m_NpcAttr[kind].monster = classByte;
        NpcInfo& info = g_Map.m_NpcInfo[slot];
        info.race = -1;
        info.idx = kind;
        info.uniq = unique;
        // The cell is worked out with W. A test that uses another map width has to set the cell
        // again after this call.
        info.cell = z * W + x;
        CCharacter& chr = g_Map.m_NpcTable[slot];
        chr.m_bPC = 0;
        chr.m_nTableIndex = slot;
        chr.m_bActive = 1;
        chr.m_matWorld = plat::Matrix4::Identity();
        chr.m_matWorld.m[3][0] = CellCentre(x);
        chr.m_matWorld.m[3][2] = CellCentre(z);
        chr.m_fHeading = 0.0f;
        ++g_Map.m_nNpcCount;
    }
    static void HoldCtrl() { g_Input.m_pKeyboard->m_bCtrl = 1; }
    // A ray along +z at the height of the boxes' middle, through column x.
    static int PickAlongZ(float x, float zStart = 0.0f) {
        // Height 8 is the middle of the 0 to 16 box. The ray runs toward larger z, so of two
        // players in a column the one with the smaller z is met first.
        return g_Pc.PickPlayerAlong({x, 8.0f, zStart}, {0.0f, 0.0f, 1.0f});
    }
    // The code the own character is about: its action, or the one queued
    // behind the walk toward the target.
    static int Intent() {
        const CMyCharacter& me = g_Pc.m_MyCharacter;
        return me.m_Action.code == 257 && me.m_NextAction.code != 0 ? me.m_NextAction.code : me.m_Action.code;
    }

    int m_nSavedMode = 0;
    uint8_t m_bySavedSysMouse = 0;
    int m_nSavedMapSize = 0;
    int m_nSavedOwnIndex = -1;
    bool m_bOwnPcInfo = false;
    bool m_bOwnNpcInfo = false;
    bool m_bOwnSortList = false;
    bool m_bOwnMarker = false;
    bool m_bOwnPcState = false;
    float m_SavedBounds[3][6] = {};
};

// One of the three conditions is enough, and the cases turn on one at a time. The level limit lies
// between 29 and 30; with a flag on either side even level 1 can be attacked.
TEST_F(PcClicksTest, CanAttackPlayerByEitherSidesFlagOrTheTargetsLevel) {
    const struct {
        const char* what;
        uint8_t ownFlag, targetFlag, level;
        bool attackable;
    } cases[] = {
        {"level 29, no flags", 0, 0, 29, false},
        {"level 30", 0, 0, 30, true},
        {"the target's flag", 0, 1, 1, true},
        {"the own flag", 1, 0, 1, true},
    };
    for (const auto& c : cases) {
        Reset();
        const int i = Arrive(2000, kOwnX + 2, kOwnZ, c.targetFlag, c.level);
        // The own flag lies in the player state, while the target's flag came with its arrival
        // message. It is set after Reset, which clears the state.
        g_Pc.m_MyCharacter.m_pPcState->flags[0] = c.ownFlag;
        EXPECT_EQ(g_Pc.CanAttackPlayer(i), c.attackable) << c.what;
    }
    // With the own flag off again, the two results below depend on the index alone.
    g_Pc.m_MyCharacter.m_pPcState->flags[0] = 0;
    EXPECT_FALSE(g_Pc.CanAttackPlayer(-1));
    EXPECT_FALSE(g_Pc.CanAttackPlayer(CPcManager::kMaxPcs)) << "no table read outside 0..255";
}

TEST_F(PcClicksTest, ThePlayerPickTakesTheFirstBoxOnTheRay) {
    // The three stand in different columns or rows: x 11 and x 5 on the own row, and x 8 three
    // rows further on. A ray along z from 0 therefore meets one player, except in the own column,
    // where the own box at z 68 comes before the other at z 92.
    const int bot = Arrive(2000, kOwnX + 3, kOwnZ, 0, 30);
    const int peaceful = Arrive(2001, kOwnX - 3, kOwnZ, 0, 20);
    const int behind = Arrive(2002, kOwnX, kOwnZ + 3, 0, 30);

    EXPECT_EQ(PickAlongZ(CellCentre(kOwnX + 3)), bot);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, bot);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 1) << "the attack cursor";

    EXPECT_EQ(PickAlongZ(CellCentre(kOwnX - 3)), peaceful);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 6) << "not attackable";

    // The own box stands in front of the player behind it.
    EXPECT_EQ(PickAlongZ(CellCentre(kOwnX)), -1);
    // The own character is stored as a possible skill target although the pick itself returns -1,
    // so a caller cannot tell from the return value alone that nothing was hit.
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, CPcManager::kOwnIndex);
    EXPECT_EQ(g_App.m_nSoftCursorKind, 6);
    // Starting past the own character the one behind is found.
    EXPECT_EQ(PickAlongZ(CellCentre(kOwnX), CellCentre(kOwnZ + 1)), behind);

    // Straight down only the tops could be met, and they are not tested.
    EXPECT_EQ(g_Pc.PickPlayerAlong({CellCentre(kOwnX + 3), 100.0f, CellCentre(kOwnZ)}, {0.0f, -1.0f, 0.0f}),
              -1);
    // A real miss clears the skill target, unlike the hit on the own box above, which also
    // returned -1.
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, -1);
    // Nothing behind the eye.
    EXPECT_EQ(PickAlongZ(CellCentre(kOwnX + 3), CellCentre(kOwnZ + 2)), -1);
    // The interface under the cursor: nothing changes.
    g_Pc.m_wSkillTargetPc = 7;
    g_InterfaceManager.m_bCursorOnInterface = 1;
    EXPECT_EQ(PickAlongZ(CellCentre(kOwnX + 3)), -1);
    // The 7 set beforehand shows that the pick left early: a miss would have replaced it with -1.
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, 7);
}

// The skipped players differ in what happens to the old skill target. One that is not ready, out
// of view or not in the draw list counts as a miss and clears it to -1. A dead one (action 312)
// leaves it as it was, here 5.
TEST_F(PcClicksTest, ThePlayerPickSkipsPlayersNotReadyHiddenOrDead) {
    const int i = Arrive(2000, kOwnX + 3, kOwnZ, 0, 30);
    CCharacter& chr = g_Pc.m_PcCharacter[i];
    const struct {
        const char* what;
        void (*change)(CCharacter&);
        int expected;
        int skillTarget; // m_wSkillTargetPc after the pick (from 5)
    } cases[] = {
        {"ready and in view", [](CCharacter&) {}, i, i},
        {"not ready", [](CCharacter& c) { c.m_bActive = 0; }, -1, -1},
        {"out of view", [](CCharacter& c) { c.m_bInView = 0; }, -1, -1},
        {"dead: no change", [](CCharacter& c) { c.m_Action.code = 312; }, -1, 5},
        {"not in the draw list",
         [](CCharacter& c) { g_Player_Manager.RemoveChrSortEntry(1, static_cast<int16_t>(c.m_nTableIndex)); },
         -1, -1},
    };
    for (const auto& c : cases) {
        // The same player is put right again before each case. The expected values in the table
        // hold its index, so it must not arrive anew at another one.
        chr.m_bActive = 1;
        chr.m_bInView = 1;
        chr.m_Action.Clear();
        // One case takes the player out of the draw list and the others leave it in; removing and
        // adding gives one entry either way.
        g_Player_Manager.RemoveChrSortEntry(1, static_cast<int16_t>(i));
        g_Player_Manager.AddChrSortEntry(1, static_cast<int16_t>(i));
        c.change(chr);
        g_Pc.m_wSkillTargetPc = 5;
        EXPECT_EQ(PickAlongZ(CellCentre(kOwnX + 3)), c.expected) << c.what;
        EXPECT_EQ(g_Pc.m_wSkillTargetPc, c.skillTarget) << c.what;
    }
}

TEST_F(PcClicksTest, TheSelectScreenPickChoosesAUsedSlot) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    // The characters stand 20 units apart along x and their boxes are 4 wide, so a ray at x 20 can
    // meet only slot 1. Each slot uses the body model of its own number, whose box SetUp has set.
    for (int s = 0; s < CPcManager::kSelectSlots; ++s) {
        CMyCharacter& chr = g_Pc.m_SelectCharacter[s];
        chr.m_bPC = 1;
        chr.m_nTableIndex = s;
        chr.m_matWorld = plat::Matrix4::Identity();
        chr.m_matWorld.m[3][0] = static_cast<float>(s) * 20.0f;
        g_Pc.m_SelectBodyModel[s] = s;
        // Slot 2 still has a character standing at x 40 but is marked empty, so the ray sent there
        // shows that the mark decides and not the box.
        g_Pc.m_SelectSlotUsed[s] = s != 2 ? 1 : 0;
    }
    const plat::Vec3 dir = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(g_Pc.PickSelectCharacterAlong({20.0f, 8.0f, -50.0f}, dir), 1);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, 1);
    EXPECT_EQ(g_InterfaceManager.m_nSelectedSlot, 1);
    EXPECT_EQ(g_Pc.m_nSelectedPc, 1) << "Start takes the picked character";

    EXPECT_EQ(g_Pc.PickSelectCharacterAlong({40.0f, 8.0f, -50.0f}, dir), -1) << "slot 2 is empty";
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, -1);
    EXPECT_EQ(g_InterfaceManager.m_nSelectedSlot, 1) << "a miss keeps the choice";

    // Delete asks first (window 18): the scene then keeps the chosen
    // character, which the deletion is about; so it does while a request
    // waits for its answer.
    CInterfaceManager& ui = g_InterfaceManager;
    ui.PressControl(2, 7);
    ui.OnControlClick(2, 7);
    // Stops the test if the question did not open, since the blocked pick below would then prove
    // nothing.
    ASSERT_TRUE(ui.IsWindowShown(18));
    EXPECT_EQ(g_Pc.PickSelectCharacterAlong({0.0f, 8.0f, -50.0f}, dir), -1) << "blocked: unchanged";
    EXPECT_EQ(ui.m_nSelectedSlot, 1);
    EXPECT_EQ(g_Pc.m_nSelectedPc, 1);
    // The window is closed before the waiting flag is set, so each of the two reasons for blocking
    // is tested alone.
    ui.CloseWindow(18);
    ui.m_bWaitingReply = 1;
    EXPECT_EQ(g_Pc.PickSelectCharacterAlong({0.0f, 8.0f, -50.0f}, dir), -1);
    EXPECT_EQ(g_Pc.m_nSelectedPc, 1);
    ui.m_bWaitingReply = 0;
    EXPECT_EQ(g_Pc.PickSelectCharacterAlong({0.0f, 8.0f, -50.0f}, dir), 0) << "free again";
    EXPECT_EQ(g_Pc.m_nSelectedPc, 0);
    for (int s = 0; s < CPcManager::kSelectSlots; ++s) {
        g_Pc.m_SelectSlotUsed[s] = 0;
        g_Pc.m_SelectBodyModel[s] = 0;
        g_Pc.m_SelectCharacter[s].m_matWorld = plat::Matrix4::Identity();
    }
}

// The decision of a left click in the world over the fake picks: what the
// own character sets out to do, what is sent, and whether the click was used.
// The select screen's camera glides along its path: a click picks the
// character that the frame drawn before it showed under the pointer, not
// whatever the glide of the click's own update brings there.
TEST_F(PcClicksTest, AClickOnTheSelectScreenPicksWhatTheDrawnFrameShowed) {
    // The clock counts microseconds and moves only when told to, so the glide between two updates
    // is exact: 300000 further on is 300 ms.
    plat::ManualClock clock{1000000};
    plat::SetClock(&clock);
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    // The whole camera is copied because the test changes its path and the updates move it.
    const CCamera savedCamera = g_Camera;
    CMyCharacter& chr = g_Pc.m_SelectCharacter[0];
    chr.m_bPC = 1;
    chr.m_nTableIndex = 0;
    chr.m_matWorld = plat::Matrix4::Identity();
    g_Pc.m_SelectBodyModel[0] = 0;
    g_Pc.m_SelectSlotUsed[0] = 1;
    // The path's target passes over the character at 100 units a second.
    AutoCameraPath& path = g_Camera.m_AutoPath;
    path = AutoCameraPath{};
    path.nCount = 2;
    for (int i = 0; i < 2; ++i) {
        path.fPitch[i] = -0.3f;
        path.fDistance[i] = 60.0f;
        // The path's target runs from x 0 to x 100 at the height of the box's middle, and the
        // character stands at x 0. After 300 ms the target is at x 30.
        path.fTargetX[i] = 100.0f * static_cast<float>(i);
        path.fTargetY[i] = 8.0f;
    }
    g_Camera.m_byAutoPathId = 2;
    g_Camera.m_nAutoIndex = 0;
    // The path starts at the present time, so the first update finds no time passed and the target
    // still on the character.
    g_Camera.m_nAutoTime = static_cast<int>(plat::TickCount());
    // The update whose frame is drawn: the character under the point.
    g_App.FrameUpdate();
    // Takes the middle of the character through the view and projection of the frame just drawn.
    // The result runs from -1 to 1 on both axes of the screen.
    const plat::Vec3 on =
        plat::TransformCoord({0.0f, 8.0f, 0.0f}, plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
    // Turns that range into pixels: 0 becomes half the width and 0.5 three quarters of it. For y
    // the sign is turned, because screen rows count downward, so 0.5 becomes a quarter of the
    // height.
    const int x = static_cast<int>((on.x + 1.0f) * 0.5f * static_cast<float>(g_App.CreationWidth()));
    const int y = static_cast<int>((1.0f - on.y) * 0.5f * static_cast<float>(g_App.CreationHeight()));
    ASSERT_GT(x, 0);
    ASSERT_GT(y, 0);
    // The press reaches the next update, 300 ms on: the glide has moved
    // the view 30 units past the character by then.
    LeftButton(x, y, true);
    clock.Advance(300000);
    // This one update handles both the press and the glide. A pick made with the moved camera
    // would send its ray about 30 units beside the character and miss.
    g_App.FrameUpdate();
    EXPECT_EQ(g_InterfaceManager.m_nSelectedSlot, 0);
    EXPECT_EQ(g_Pc.m_nSelectedPc, 0);
    EXPECT_GT(g_Camera.m_vTarget.x, 20.0f) << "the camera glided on";
    // The button is let go and one more update takes that in, so the press does not carry over
    // into later tests.
    LeftButton(x, y, false);
    g_App.FrameUpdate();
    g_Pc.m_SelectSlotUsed[0] = 0;
    g_Pc.m_SelectBodyModel[0] = 0;
    chr.m_matWorld = plat::Matrix4::Identity();
    g_Camera = savedCamera;
    // The clock is a local variable, so the pointer to it is taken back before the function ends.
    plat::SetClock(nullptr);
}

TEST_F(PcClicksTest, AWorldClickActsOnWhatIsUnderTheCursor) {
    struct Case {
        const char* what;
        // Gets the table indices as arguments, because the two players arrive only inside the
        // loop, after Reset.
        void (*setup)(int bot, int peaceful);
        // What OnWorldClick returns, which is not the same as whether something happened: the
        // trade request is sent with false, while a click on a player who cannot be attacked gives
        // true.
        bool used;
        int intent;        // the own character's action code (0 none)
        int uniq;          // its target's unique id (checked when intent is not 0)
        uint16_t sentType; // 0 nothing sent
    };
    const Case cases[] = {
        {"an attackable player", [](int bot, int) { g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot); },
         true, 294, 2000, 0},
        {"model 2 attacks with its skill action",
         [](int bot, int) {
             // The index in the own entry selects the model. Here the attack does not appear as
             // action 294 but as the skill code checked after the click.
             g_Pc.m_MyEntry.nIndex = 2;
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
         },
         true, 0, 0, 0},
        {"level 29 without flags: nothing to do",
         [](int, int peaceful) { g_Pc.m_wSkillTargetPc = static_cast<int16_t>(peaceful); }, true, 0, 0, 0},
        {"the own unite partner is not attacked",
         [](int bot, int) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
             // The partner is known by unique id, 2000, and not by table index. This player could
             // be attacked otherwise, as the first case shows.
             g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 2000;
         },
         true, 0, 0, 0},
        {"a dead own character",
         [](int bot, int) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
             g_Pc.m_MyCharacter.m_Action.code = 312;
         },
         false, 312, 0, 0},
        {"a locked own character",
         [](int bot, int) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
             g_Pc.m_MyCharacter.m_Action.code = 5;
         },
         false, 5, 0, 0},
        {"the own player-versus-player state (mode 3) makes a peaceful player a target",
         [](int, int peaceful) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(peaceful);
             // The same level 20 player without flags gives no attack in the earlier case, so the
             // state alone makes the difference.
             g_Pc.m_MyCharacter.SetStateFlag(3, 1);
         },
         true, 294, 2001, 0},
        {"a resting own character (state flag 1)",
         [](int bot, int) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
             g_Pc.m_MyCharacter.m_pPcState->flags[1] = 1;
         },
         false, 0, 0, 0},
        {"the trade window is open",
         [](int bot, int) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
             g_InterfaceManager.m_pInterfaceMenu[10].m_bShown = 1;
         },
         false, 0, 0, 0},
        {"an item on the cursor",
         [](int bot, int) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
             g_InterfaceManager.m_bItemHeld = 1;
             g_InterfaceManager.m_HeldItem.m_Item.nItemCode = 1234;
         },
         false, 0, 0, 0},
        {"Ctrl opens the popup",
         [](int bot, int) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(bot);
             HoldCtrl();
         },
         false, 0, 0, 0},
        {"Ctrl with window 22 open asks to unite",
         [](int, int peaceful) {
             g_Pc.m_MyEntry.nIndex = 2;
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(peaceful);
             // The open window changes what Ctrl does: instead of opening the popup, the click
             // sends message 322 with the player's unique id.
             g_InterfaceManager.m_pInterfaceMenu[22].m_bShown = 1;
             HoldCtrl();
         },
         false, 0, 0, 322},
        {"Ctrl with window 23 open asks to unite",
         [](int, int peaceful) {
             g_Pc.m_MyEntry.nIndex = 2;
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(peaceful);
             g_InterfaceManager.m_pInterfaceMenu[23].m_bShown = 1;
             HoldCtrl();
         },
         false, 0, 0, 322},
        {"the trade button asks the player to trade",
         [](int, int peaceful) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(peaceful);
             g_InterfaceManager.m_pInterfaceMenu[6].m_Controls[15].m_nPressed = 1;
         },
         false, 0, 0, 271},
        {"invite pressed without leadership: nothing sent",
         [](int, int peaceful) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(peaceful);
             g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[16].m_nPressed = 1;
         },
         true, 0, 0, 0},
        {"invite pressed without leadership, then the trade button",
         [](int, int peaceful) {
             g_Pc.m_wSkillTargetPc = static_cast<int16_t>(peaceful);
             // Both buttons are pressed: an invitation that cannot be sent does not use up the
             // click, and the trade request still goes out.
             g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[16].m_nPressed = 1;
             g_InterfaceManager.m_pInterfaceMenu[6].m_Controls[15].m_nPressed = 1;
         },
         false, 0, 0, 271},
        {"a monster", [](int, int) { g_Map.m_nHoveredNpc = 3; }, true, 294, 901, 0},
        {"a mount is no target", [](int, int) { g_Map.m_nHoveredNpc = 4; }, false, 0, 0, 0},
        {"an NPC slot out of range counts as none, the player under the cursor as well",
         [](int, int) {
             // 300 lies outside both tables. The click must treat each index as nothing under the
             // cursor and not read an entry with it.
             g_Map.m_nHoveredNpc = 300;
             g_Pc.m_wSkillTargetPc = 300;
         },
         true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Reset();
        // Both players stand next to the own cell and differ only in side and level: 30 can be
        // attacked without flags, 20 cannot.
        const int bot = Arrive(2000, kOwnX + 1, kOwnZ, 0, 30);
        const int peaceful = Arrive(2001, kOwnX - 1, kOwnZ, 0, 20);
        PlaceNpc(3, 7, 1, 901, kOwnX, kOwnZ + 1);
        PlaceNpc(4, 8, 2, 902, kOwnX, kOwnZ - 1);
        c.setup(bot, peaceful);
        // Cleared after the setup, so a skill code of 100 afterwards can only come from the click.
        g_Pc.m_MyCharacter.m_nSkillCode = 0;
        const bool used = g_Pc.OnWorldClick(1);
        if (std::string(c.what).find("model 2") != std::string::npos) {
            // The skill request takes skill 100 (the server then decides).
            EXPECT_EQ(g_Pc.m_MyCharacter.m_nSkillCode, 100) << c.what;
        }
        EXPECT_EQ(used, c.used) << c.what;
        const CMyCharacter& me = g_Pc.m_MyCharacter;
        // The whole action is taken, not just its code, because its unique id shows which target
        // was chosen. When the own character first has to walk (257), the attack waits in the next
        // action.
        const CharAction& act =
            me.m_Action.code == 257 && me.m_NextAction.code != 0 ? me.m_NextAction : me.m_Action;
        EXPECT_EQ(act.code, c.intent) << c.what;
        if (c.intent != 0 && c.uniq != 0) {
            EXPECT_EQ(act.uniq, c.uniq) << c.what;
        }
        std::vector<uint16_t> types;
        Bytes trade;
        for (const Bytes& m : TakeSends()) {
            const uint16_t type = TypeOf(m);
            // Only these four types count. Other messages that a click may cause, such as those
            // for walking, do not disturb the comparison, while 332 or 437 would make a case fail
            // because none expects them.
            if (type == 271 || type == 322 || type == 332 || type == 437) {
                types.push_back(type);
                trade = m;
            }
        }
        if (c.sentType == 0) {
            EXPECT_TRUE(types.empty()) << c.what;
        } else if (c.sentType == 322) {
            ASSERT_EQ(types, std::vector<uint16_t>{c.sentType}) << c.what;
            ASSERT_EQ(trade.size(), 12u);
            EXPECT_EQ(IntAt(trade, 8), 2001) << "the player's unique id";
        } else {
            ASSERT_EQ(types, std::vector<uint16_t>{c.sentType}) << c.what;
            // The two requests are laid out differently: the trade message has 20 bytes with a
            // sub-operation at 8 and the unique id at 12, the unite message 12 bytes with the id
            // already at 8.
            ASSERT_EQ(trade.size(), 20u);
            EXPECT_EQ(trade[8], 0) << "sub-operation 0";
            EXPECT_EQ(IntAt(trade, 12), 2001) << "the player's unique id";
            EXPECT_EQ(g_InterfaceManager.m_pInterfaceMenu[6].m_Controls[15].m_nPressed, 0) << "released";
        }
        if (std::string(c.what).find("invite") != std::string::npos) {
            EXPECT_EQ(g_InterfaceManager.m_pInterfaceMenu[14].m_Controls[16].m_nPressed, 1)
                << c.what << ": the button stays pressed";
        }
    }
}

TEST_F(PcClicksTest, AMonsterClickSelectsItAsTheTarget) {
    PlaceNpc(3, 7, 1, 901, kOwnX, kOwnZ + 1);
    g_Map.m_nHoveredNpc = 3;
    // Target and gauge start with values other than the expected 3 and 100, so the checks show
    // that the click itself set them.
    g_Pc.m_nTargetIndex = -1;
    g_Pc.m_nTargetGauge = 0;
    EXPECT_TRUE(g_Pc.OnWorldClick(1));
    EXPECT_EQ(g_Pc.m_nTargetIndex, 3);
    EXPECT_EQ(g_Pc.m_bTargetIsPc, 0);
    EXPECT_EQ(g_Pc.m_nTargetGauge, 100);
}

// The limit is measured on each axis by itself and includes 16: an NPC 16 cells away in both x and
// z still turns, although the straight distance is about 22.6 cells.
TEST_F(PcClicksTest, ATalkingNpcTurnsTowardTheOwnCellWithin16Cells) {
    const struct {
        const char* what;
        int dx, dz;
        uint8_t classByte;
        bool turns;
    } cases[] = {
        {"16 cells away", 16, 0, 0, true},        {"16 cells in both directions", -16, 16, 0, true},
        {"17 cells away", 17, 0, 0, false},       {"17 cells in z", 0, -17, 0, false},
        {"a class of 3 or more", 5, 0, 3, false},
    };
    for (const auto& c : cases) {
        Reset();
        // The map is made wider because the NPCs stand up to 17 cells from the own cell in x or z.
        // From (28, 28) that stays inside 64 cells, while in a row of 16 it would run into other
        // rows.
        g_Pc.m_nMapWidth = 64;
        g_Pc.m_MyEntry.nCell = kOwnZ * 64 + kOwnX + 20;
        // The own cell is (28, 28), so its number is 28 * 64 + 28 = 1820.
        g_Pc.m_MyEntry.nCell = (kOwnZ + 20) * 64 + kOwnX + 20;
        const int ox = kOwnX + 20, oz = kOwnZ + 20;
        NpcInfo& info = g_Map.m_NpcInfo[5];
        PlaceNpc(5, 9, c.classByte, 905, 0, 0);
        // Replaces the cell and, below, the position given by PlaceNpc, which counts with 16 cells
        // a row.
        info.cell = (oz + c.dz) * 64 + ox + c.dx;
        CCharacter& npc = g_Map.m_NpcTable[5];
        npc.m_matWorld.m[3][0] = CellCentre(ox + c.dx);
        npc.m_matWorld.m[3][2] = CellCentre(oz + c.dz);
        g_Map.m_nHoveredNpc = 5;
        EXPECT_FALSE(g_Pc.OnWorldClick(1)) << c.what;
        EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 0) << c.what << ": no attack, no walk";
        // The matrix starts as identity, where this entry is 1. It is the cosine of the heading,
        // so a value under 0.99 means a turn of more than about 8 degrees.
        const bool turned = npc.m_matWorld.m[0][0] < 0.99f;
        EXPECT_EQ(turned, c.turns) << c.what;
    }
}

TEST_F(PcClicksTest, ADroppedItemNearbyIsPickedUp) {
    const struct {
        const char* what;
        int code;
        int value;    // money: the amount; others: the cell
        float fx, fz; // world position
        int cellX, cellZ;
    } cases[] = {
        {"money by its position", 1, 5000, 8.0f * 11 + 7.9f, 8.0f * 6 + 0.5f, 11, 6},
        {"an item by its cell", 777, 9 * W + 10, 999.0f, 999.0f, 10, 9},
    };
    for (const auto& c : cases) {
        Reset();
        DroppedItem& item = g_Map.m_DroppedItems[9];
        item.nItemCode = c.code;
        item.nUnique = 4242;
        item.nValue = c.value;
        item.fX = c.fx;
        item.fZ = c.fz;
        g_Map.m_nHoveredDroppedItem = 9;
        // A target is set beforehand, so the -1 at the end shows that picking up clears it.
        g_Pc.m_nTargetIndex = 3;
        EXPECT_FALSE(g_Pc.OnWorldClick(1)) << c.what;
        std::vector<Bytes> pickups;
        for (const Bytes& m : TakeSends())
            if (TypeOf(m) == 287)
                pickups.push_back(m);
        ASSERT_EQ(pickups.size(), 1u) << c.what;
        EXPECT_EQ(IntAt(pickups[0], 8), c.code) << c.what;
        EXPECT_EQ(IntAt(pickups[0], 12), 4242) << c.what;
        EXPECT_EQ(IntAt(pickups[0], 16), c.cellZ * W + c.cellX) << c.what;
        EXPECT_EQ(g_Pc.m_nTargetIndex, -1) << c.what << ": the target is cleared";
    }
    // A picked slot that holds nothing is no item.
    Reset();
    // Reset has emptied the item slots, so slot 10 has no item code although it is reported as
    // under the cursor. The click then goes on as if no item were there.
    g_Map.m_nHoveredDroppedItem = 10;
    EXPECT_TRUE(g_Pc.OnWorldClick(1));
    EXPECT_TRUE(TakeSends().empty());
}

TEST_F(PcClicksTest, AHeldItemIsUsedOnTheOwnHorseOnly) {
    // Class byte 2 is that of the mount in the click test above.
    PlaceNpc(6, 11, 2, 906, kOwnX + 1, kOwnZ);
    // The link holds the NPC slot of the own horse, and the hovered slot is compared with it.
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 6;
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        const char* what;
        int held; // item code, 0 none
        int hovered;
        bool used;
    } cases[] = {
        {"the whistle on the own horse", kHorseWhistle, 6, true},
        {"nothing held", 0, 6, false},
        {"another NPC", kHorseWhistle, 3, false},
        {"no NPC", kHorseWhistle, -1, false},
    };
    for (const auto& c : cases) {
        // The held flag and the item code are changed together, so "nothing held" is true in both
        // places.
        ui.m_bItemHeld = c.held != 0 ? 1 : 0;
        ui.m_HeldItem.m_Item.nItemCode = c.held;
        ui.m_HeldItem.m_Item.nSerial = 77;
        g_Map.m_nHoveredNpc = c.hovered;
        // The mouse's left release over the world offers the item first.
        ui.m_nHoverWindow = -1;
        EXPECT_EQ(g_Pc.OnWorldRelease(), c.used) << c.what;
        const std::vector<Bytes> sent = TakeSends();
        EXPECT_EQ(!sent.empty(), c.used) << c.what;
        if (c.used && !sent.empty()) {
            EXPECT_EQ(TypeOf(sent[0]), 319);
            EXPECT_EQ(IntAt(sent[0], 12), 77) << "the held item's serial";
        }
    }
    // Over a window the release stays the interface's.
    ui.m_bItemHeld = 1;
    ui.m_HeldItem.m_Item.nItemCode = kHorseWhistle;
    g_Map.m_nHoveredNpc = 6;
    // The item and the horse are the same as in the first case; only the window under the cursor
    // differs, so it alone keeps the item from being used.
    ui.m_nHoverWindow = 6;
    EXPECT_FALSE(g_Pc.OnWorldRelease());
    EXPECT_TRUE(TakeSends().empty());
    ui.m_nHoverWindow = -1;
    // Both slots are now -1 and therefore equal, and the whistle is still held, so only a check
    // for a missing horse can refuse here.
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = -1;
    g_Map.m_nHoveredNpc = -1;
    EXPECT_FALSE(g_Pc.UseHeldItemOnHorse()) << "no own horse: the slot -1 is no match";
}

} // namespace pcclicks
