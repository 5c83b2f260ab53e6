// The player's skills and basic action as requests of the own character
// (read from the messages it sends), skills on party members, other
// players' hits on NPCs (294) and skill motions (341), on a small map of 16
// cells a row.
#include "SkillFixture.h"
#include "fixtures/AddedCombatText.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/MouseButtons.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/InputFeed.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/RoamPoint.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <SDL.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pcattacks {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using combattest::TakeAddedCombatText;
using effecttest::TakeAddedEffects;
using skilltest::SkillRow;

constexpr int W = 16;
constexpr int kOwnId = 1000;
constexpr int kOwnX = 8, kOwnZ = 8;
constexpr int kOwnCell = kOwnZ * W + kOwnX;
constexpr int kMonster = 40;
constexpr int kMonsterId = 700;
constexpr int kMonsterCell = kOwnCell + 1;
constexpr uint32_t kNow = 50000;
// Attack motion 66 lasts 5 frames for body model 0 and 8 for body model 1.
constexpr int kMotion = 66;
constexpr float kOwnT = 320.0f;
constexpr float kOtherT = 512.0f;

void Put(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

Bytes Msg260(int id, int cell, uint8_t combatFlag) {
    Bytes m(164, 0);
    m[0] = 260 & 0xFF;
    m[1] = 260 >> 8;
    Put(m, 8, id);
    Put(m, 12, cell);
    std::memcpy(m.data() + 20, "Brann", 5);
    Put(m, 36, 1); // gender: body model 1
    Put(m, 108, -1);
    m[139] = 2;
    m[161] = combatFlag;
    return m;
}

std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

int TypeOf(const Bytes& m) {
    return m[0] | m[1] << 8;
}

// A skill request as sent: skill, NPC kind (or landing cell), target id.
struct SkillSent {
    int skill, kind, uniq;
    bool operator==(const SkillSent&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SkillSent& s) {
    return os << "{" << s.skill << "," << s.kind << "," << s.uniq << "}";
}

std::vector<SkillSent> SkillRequests(const std::vector<Bytes>& sent) {
    std::vector<SkillSent> out;
    for (const Bytes& m : sent)
        if (TypeOf(m) == 376)
            out.push_back({IntAt(m, 12), IntAt(m, 16), IntAt(m, 20)});
    return out;
}

std::string Effect(double delay, int set, int kind, double life, int unique, int index) {
    char line[128];
    std::snprintf(line, sizeof(line), "CEffectManager::AddEffect(%.2f,%d,%d,%.1f,%d,%d)", delay, set, kind,
                  life, unique, index);
    return line;
}

class PcAttacksTest : public skilltest::SkillFixture {
protected:
    void SetUp() override {
        SkillFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_bySavedEffect = g_App.m_Settings.byEffect;
        g_App.m_Settings.byEffect = 1;
        m_dwSavedFrame = LoadFrameTime();
        StoreFrameTime(kNow);
        m_nSavedMap = g_Map.m_nLoadedMap;
        g_Map.m_nLoadedMap = 5;
        g_Map.m_nMapSize = W / 2;
        m_nSavedOwnIndex = g_Pc.m_MyCharacter.m_nTableIndex;
        g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
        std::copy(std::begin(g_Player_Manager.m_NpcAttr), std::end(g_Player_Manager.m_NpcAttr),
                  m_SavedAttr.get());
        for (NpcAttr& attr : g_Player_Manager.m_NpcAttr)
            attr = NpcAttr{};
        g_Player_Manager.m_NpcAttr[kMonster].monster = 1;
        g_Player_Manager.m_NpcAttr[3].monster = 1;
        if (!g_Player_Manager.m_pNpcModelInfo) {
            g_Player_Manager.m_pNpcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
            m_bOwnNpcInfo = true;
        }
        if (!g_Player_Manager.m_pPcModelInfo) {
            g_Player_Manager.m_pPcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
            m_bOwnPcInfo = true;
        }
        m_SavedRow[0] = g_Player_Manager.m_Motions[0][kMotion];
        m_SavedRow[1] = g_Player_Manager.m_Motions[1][kMotion];
        g_Player_Manager.m_Motions[0][kMotion] = {3, -1, 5};
        g_Player_Manager.m_Motions[1][kMotion] = {3, -1, 8};
        m_SavedParty = g_InterfaceManager.m_nPartyCount;
        Reset();
    }
    void TearDown() override {
        Reset();
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_MyCharacter.m_nTableIndex = m_nSavedOwnIndex;
        std::copy(m_SavedAttr.get(), m_SavedAttr.get() + Player_Manager::kNpcModelCount,
                  g_Player_Manager.m_NpcAttr);
        g_Player_Manager.m_Motions[0][kMotion] = m_SavedRow[0];
        g_Player_Manager.m_Motions[1][kMotion] = m_SavedRow[1];
        if (m_bOwnNpcInfo)
            g_Player_Manager.m_pNpcModelInfo.reset();
        if (m_bOwnPcInfo)
            g_Player_Manager.m_pPcModelInfo.reset();
        for (PartyMember& m : g_InterfaceManager.m_PartyList)
            m = PartyMember{};
        g_InterfaceManager.m_nPartyCount = m_SavedParty;
        g_Map.m_nMapSize = 0;
        g_Map.m_nLoadedMap = m_nSavedMap;
        StoreFrameTime(m_dwSavedFrame);
        g_App.m_Settings.byEffect = m_bySavedEffect;
        g_App.m_nGameMode = m_nSavedMode;
        SkillFixture::TearDown();
    }
    // The own character on its cell with a drawn weapon, nothing selected,
    // the skill table empty; no NPCs or players.
    void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_nMapWidth = W;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nCell = g_Pc.m_MyEntry.nPrevCell = kOwnCell;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nJob = 0;
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyEntry.byCombatFlag = 0;
        g_Pc.m_MyEntry.byHorseState = 0;
        g_Pc.m_MyEntry.nHorseMode = 0;
        CMyCharacter& me = g_Pc.m_MyCharacter;
        me.m_LinkInfo.Clear();
        me.m_Action.Clear();
        me.m_NextAction.Clear();
        me.m_EventAction.Clear();
        me.m_Pos.SetCell(kOwnX, kOwnZ);
        me.m_matWorld.m[3][0] = kOwnX * 8.0f + 4.0f;
        me.m_matWorld.m[3][2] = kOwnZ * 8.0f + 4.0f;
        me.m_pPcState->Reset();
        Hold(Item(0, 0, 2), -1);
        Flag(4, 1);
        g_SkillManager.m_nSkillCount = 0;
        Current(-1);
        g_Map.m_nSelectedNpc = -1;
        g_Pc.m_wSkillTargetPc = -1;
        g_InterfaceManager.m_nHoverWindow = -1;
        g_InterfaceManager.m_AutoPlay.Reset();
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcTable[i].Remove();
            g_Map.m_NpcInfo[i] = NpcInfo{};
        }
        g_Map.m_nNpcCount = 0;
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
        TakeAddedEffects();
        TakeAddedCombatText();
        TakeSends();
        TakeObservedCalls();
    }
    static void Arrive(int id, int cell, uint8_t combatFlag = 0) {
        g_Pc.OnSM_260(Msg260(id, cell, combatFlag).data());
        ASSERT_LT(g_Pc.FindPcIndex(id), CPcManager::kMaxPcs) << id;
        TakeAddedEffects();
        TakeSends();
        TakeObservedCalls();
    }
    static PcTableEntry& Entry(int id) { return g_Pc.m_PcTable[g_Pc.FindPcIndex(id)]; }
    static CCharacter& Chr(int id) { return g_Pc.m_PcCharacter[g_Pc.FindPcIndex(id)]; }
    static void PlaceNpc(int kind, int unique, int cell, int slot = 0) {
        NpcInfo& info = g_Map.m_NpcInfo[slot];
        info.race = -1;
        info.idx = kind;
        info.uniq = unique;
        info.cell = cell;
        CCharacter& chr = g_Map.m_NpcTable[slot];
        chr.m_bPC = 0;
        chr.m_nTableIndex = slot;
        chr.m_bActive = 1;
        chr.m_bInView = 1;
        chr.m_matWorld.m[3][0] = static_cast<float>(cell % W) * 8.0f + 4.0f;
        chr.m_matWorld.m[3][2] = static_cast<float>(cell / W) * 8.0f + 4.0f;
        g_Map.m_OccupancyGrid[cell % W][cell / W].Set(1, kind, unique);
        ++g_Map.m_nNpcCount;
    }
    static std::vector<SkillSent> UseCurrent(int skill) {
        Current(skill);
        g_Pc.UseSkill();
        return SkillRequests(TakeSends());
    }

    int m_nSavedMode = 0;
    uint8_t m_bySavedEffect = 1;
    uint32_t m_dwSavedFrame = 0;
    int m_nSavedMap = -1;
    int m_nSavedOwnIndex = -1;
    int m_SavedParty = 0;
    bool m_bOwnNpcInfo = false;
    bool m_bOwnPcInfo = false;
    MotionRow m_SavedRow[2];
    std::unique_ptr<NpcAttr[]> m_SavedAttr = std::make_unique<NpcAttr[]>(Player_Manager::kNpcModelCount);
};

// Where the current skill is aimed: self skills at the own character, other
// skills at the selected NPC, else at the chosen player.
TEST_F(PcAttacksTest, SkillTargets) {
    // The player takes table index 0 on each arrival.
    const int pc = 0;
    struct Case {
        const char* what;
        int skill;
        bool npc;
        int pcTarget;
        std::vector<SkillSent> sent;
    };
    const Case cases[] = {
        {"a self skill", 7, true, pc, {{7, -1, kOwnId}}},
        {"the selected NPC first", 900, true, pc, {{900, -1, kMonsterId}}},
        {"the chosen player", 900, false, pc, {{900, -1, 2001}}},
        {"the own character as the player", 900, false, CPcManager::kOwnIndex, {{900, -1, kOwnId}}},
        {"no target", 900, false, -1, {}},
        {"a party skill like any other", 101, false, pc, {{101, -1, 2001}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Arrive(2001, kOwnCell + 2);
        ASSERT_EQ(g_Pc.FindPcIndex(2001), pc);
        PlaceNpc(kMonster, kMonsterId, kMonsterCell, 3);
        AddSkill({c.skill});
        g_Map.m_nSelectedNpc = c.npc ? 3 : -1;
        g_Pc.m_wSkillTargetPc = static_cast<int16_t>(c.pcTarget);
        EXPECT_EQ(UseCurrent(c.skill), c.sent);
    }
    // An NPC that cannot be aimed at ends it, even with a player chosen.
    Reset();
    PlaceNpc(kMonster + 1, kMonsterId, kMonsterCell, 3);
    AddSkill({900});
    g_Map.m_nSelectedNpc = 3;
    g_Pc.m_wSkillTargetPc = CPcManager::kOwnIndex;
    EXPECT_EQ(UseCurrent(900), std::vector<SkillSent>{});
    // A selection outside the NPC table is no selection.
    g_Map.m_nSelectedNpc = 300;
    EXPECT_EQ(UseCurrent(900), (std::vector<SkillSent>{{900, -1, kOwnId}}));
    // A chosen table entry that holds nobody is no target (not the own character).
    g_Map.m_nSelectedNpc = -1;
    g_Pc.m_wSkillTargetPc = 9;
    EXPECT_EQ(UseCurrent(900), std::vector<SkillSent>{});
    // Skills 1 and 12 ask for a mode instead.
    AddSkill({1});
    EXPECT_EQ(UseCurrent(1), std::vector<SkillSent>{});
}

// The refusals in their order: silent ones, and system messages 211, 110,
// 109 and 214; a lasting skill whose time ran out may be used again.
TEST_F(PcAttacksTest, SkillRefusalsInOrder) {
    const int lance = Item(1, 0, 3);
    struct Case {
        const char* what;
        int skill;
        int weapon;
        std::function<void()> set;
        std::vector<std::string> messages;
        bool sent;
    };
    const Case cases[] = {
        {"allowed", 7, 255, [] {}, {}, true},
        {"outside the world", 7, 255, [] { g_App.m_nGameMode = CClientApp::kModeLogin; }, {}, false},
        {"the mouse over the open inventory",
         7,
         255,
         [] {
             g_InterfaceManager.m_nHoverWindow = 6;
             g_InterfaceManager.m_pInterfaceMenu[6].m_bShown = 1;
         },
         {},
         false},
        {"the mouse over the closed inventory",
         7,
         255,
         [] { g_InterfaceManager.m_nHoverWindow = 6; },
         {},
         true},
        {"action locked", 7, 255, [] { g_Pc.m_MyCharacter.m_Action.code = 351; }, {}, false},
        {"no current skill", -1, 255, [] {}, {}, false},
        {"a running delay", 7, 255, [] { Row(7).fDelayTimer = 0.5f; }, {}, false},
        {"run out while on",
         7,
         255,
         [] {
             Row(7).fDelayTimer = 0.5f;
             Row(7).bOn = 1;
         },
         {},
         true},
        {"511 with a unite partner, wrong weapon",
         511,
         6,
         [] { g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 4444; },
         {SystemMessage(211)},
         false},
        {"wrong weapon while riding",
         5,
         6,
         [] {
             g_Pc.m_MyEntry.byHorseState = 1;
             g_Pc.m_MyEntry.nHorseMode = 0;
         },
         {SystemMessage(110)},
         false},
        {"not while riding",
         5,
         255,
         [] {
             g_Pc.m_MyEntry.byHorseState = 1;
             g_Pc.m_MyEntry.nHorseMode = 0;
         },
         {SystemMessage(109)},
         false},
        {"only while riding", 8, 255, [] {}, {SystemMessage(214)}, false},
        {"state flag 7", 7, 255, [] { Flag(7, 1); }, {}, false},
        {"state flag 7 leaves 54", 54, 255, [] { Flag(7, 1); }, {}, true},
        {"byState 3", 7, 255, [] { g_Pc.m_MyEntry.byState = 3; }, {}, false},
        {"skill 15 on map 100",
         15,
         255,
         [] {
             g_Map.m_nLoadedMap = 100;
             g_Pc.m_MyEntry.byHorseState = 1;
         },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Hold(lance, -1);
        AddSkill({c.skill < 0 ? 7 : c.skill, c.weapon});
        c.set();
        const std::vector<SkillSent> sent = UseCurrent(c.skill);
        EXPECT_EQ(Calls("CInterfaceManager::ShowSystemMessage"), c.messages);
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (std::string(c.what) == "run out while on") {
            EXPECT_EQ(Row(7).bOn, 0);
            EXPECT_FLOAT_EQ(Row(7).fDelayTimer, 0.001f) << "its cooldown starts anew";
        }
        g_InterfaceManager.m_pInterfaceMenu[6].m_bShown = 0;
        g_Map.m_nLoadedMap = 5;
        g_App.m_nGameMode = CClientApp::kModeWorld;
    }
}

// The basic action: a horse elsewhere refuses with 117 and changes no
// selection; the own horse beside the character is mounted, then the action
// is handed on.
TEST_F(PcAttacksTest, BasicActionWithAHorse) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    constexpr int kHorseSlot = 5;
    PlaceNpc(kMonster, kMonsterId, kMonsterCell + W, 2);
    PlaceNpc(6, 900, kOwnCell + 1, kHorseSlot);
    AddSkill({0});
    me.m_LinkInfo.lkIdx = kHorseSlot;
    g_Map.m_NpcInfo[kHorseSlot].fromCell = 6; // another map
    g_Map.m_nSelectedNpc = 2;
    g_Pc.m_wSkillTargetPc = 7;
    me.m_nSkillCode = -7;
    g_Pc.AttackTarget();
    EXPECT_EQ(Calls("CInterfaceManager::ShowSystemMessage"), Lines{SystemMessage(117)});
    EXPECT_EQ(g_Map.m_nSelectedNpc, 2);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, 7);
    EXPECT_EQ(me.m_nSkillCode, -7) << "no action handed on";
    EXPECT_TRUE(TakeSends().empty());

    // On this map, standing beside the character: the horse is selected and mounted.
    g_Map.m_NpcInfo[kHorseSlot].fromCell = g_Map.m_nLoadedMap;
    g_Pc.m_MyEntry.byHorseState = 1;
    g_Pc.m_MyEntry.nHorseMode = 1;
    g_Pc.AttackTarget();
    EXPECT_EQ(g_Map.m_nSelectedNpc, kHorseSlot);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, -1);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IntAt(sent[0], 8), 6) << "the horse's kind";
    EXPECT_EQ(IntAt(sent[0], 12), 900) << "the horse's id";
    EXPECT_EQ(me.m_nSkillCode, 0) << "then skill 0 is handed on";
    EXPECT_TRUE(Calls("CInterfaceManager::ShowSystemMessage").empty());
}

// The basic action's skill by body model and the selected NPC's kind, and
// the states in which it does nothing.
TEST_F(PcAttacksTest, BasicActionBySelectedKind) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    struct Case {
        int body, kind;
        std::function<void()> set;
        int skill; // -1: nothing handed on
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {0, kMonster, [] {}, 0, {}},
        {0, 180, [] {}, -1, {}},
        {1, 294, [] {}, -1, {}},
        {2, 181, [] {}, 109, {}},
        {2, kMonster, [] {}, -1, {}},
        {2, 182, [] { g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 4444; }, -1, {SystemMessage(211)}},
        {3, 295, [] {}, 550, {}},
        {4, kMonster, [] {}, -1, {}},
        {0, kMonster, [] { g_Pc.m_MyEntry.byState = 24; }, -1, {}},
        {0, kMonster, [] { Flag(5, 1); }, -1, {}},
        {0, kMonster, [] { Flag(1, 1); }, -1, {}},
        {0, kMonster, [] { g_Pc.m_MyEntry.byHorseState = 2; }, -1, {}},
    };
    for (const Case& c : cases) {
        Reset();
        PlaceNpc(c.kind, kMonsterId, kMonsterCell, 3);
        g_Pc.m_MyEntry.nIndex = c.body;
        g_Map.m_nSelectedNpc = 3;
        Flag(4, 0); // reach 1
        me.m_dwAttackSent = plat::TickCount() - 1000;
        c.set();
        me.m_nSkillCode = -7;
        g_Pc.AttackTarget();
        // The basic attack is the click's attack on the NPC; the others are skills.
        int attacks = 0;
        for (const Bytes& m : TakeSends())
            attacks += TypeOf(m) == 293 ? 1 : 0;
        EXPECT_EQ(attacks, c.skill == 0 ? 1 : 0) << c.body << " " << c.kind;
        EXPECT_EQ(me.m_nSkillCode, c.skill <= 0 ? -7 : c.skill) << c.body << " " << c.kind;
        EXPECT_EQ(Calls("CInterfaceManager::ShowSystemMessage"), c.messages) << c.body << " " << c.kind;
    }
    // Nothing selected: skill 0 all the same.
    Reset();
    me.m_nSkillCode = -7;
    g_Pc.AttackTarget();
    EXPECT_EQ(me.m_nSkillCode, 0);
}

// The keyboard of the game: keys go in as SDL events through the input layer.
class KeyInput {
public:
    KeyInput() {
        plat::SetInputFocus(true);
        g_Input.Create();
    }
    ~KeyInput() {
        g_Input.Destroy();
        plat::SetInputFocus(false);
    }
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;
    static void Press(int nScanCode) {
        for (const bool bDown : {true, false}) {
            SDL_Event e{};
            e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode =
                static_cast<SDL_Scancode>(plat::SdlScanCodeFromGame(static_cast<uint8_t>(nScanCode)));
            plat::FeedInputEvent(e);
            g_Input.m_pKeyboard->ProcessKeys();
        }
    }
};

// The attack key D strikes the NPC under the mouse or the own selected target
// as a click on it does: an NPC beside the character (293), a player that may
// be attacked (344); without a target, or with a player that may not be
// attacked, nothing is sent.
TEST_F(PcAttacksTest, TheAttackKeyStrikesTheSelectedTarget) {
    KeyInput keys;
    constexpr int kAttackKey = 0x20;
    constexpr int kPlayer = 2001;
    struct Case {
        const char* what;
        bool bNpc;             // else the player
        int nLevel;            // the player's level
        int nExpected;         // the message sent, 0 none
        bool bHovered = false; // the NPC is under the mouse, not selected
    };
    const Case cases[] = {
        {"nothing selected", false, 0, 0},
        {"the NPC beside", true, 0, 293},
        {"the NPC beside under the mouse", false, 0, 293, true},
        {"a player of level 30", false, 30, 344},
        {"a player of level 29", false, 29, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Flag(4, 0); // the weapon sheathed: reach 1
        g_Pc.m_MyCharacter.m_dwAttackSent = plat::TickCount() - 1000;
        PlaceNpc(kMonster, kMonsterId, kMonsterCell, 3);
        Arrive(kPlayer, kOwnCell + W);
        Entry(kPlayer).byLevel = static_cast<uint8_t>(c.nLevel);
        g_Pc.m_bTargetIsPc = 0;
        g_Pc.m_nTargetIndex = -1;
        g_Map.m_nHoveredNpc = c.bHovered ? 3 : -1;
        if (c.bNpc) {
            g_Pc.m_bTargetIsPc = 0;
            g_Pc.m_nTargetIndex = 3;
        } else if (c.nLevel > 0) {
            g_Pc.m_bTargetIsPc = 1;
            g_Pc.m_nTargetIndex = g_Pc.FindPcIndex(kPlayer);
        }
        keys.Press(kAttackKey);
        const std::vector<Bytes> sent = TakeSends();
        int attacks = 0;
        for (const Bytes& m : sent) {
            if (TypeOf(m) == 293) {
                ++attacks;
                EXPECT_EQ(c.nExpected, 293);
                EXPECT_EQ(IntAt(m, 8), kMonster);
                EXPECT_EQ(IntAt(m, 12), kMonsterCell);
                EXPECT_EQ(IntAt(m, 16), kMonsterId);
            } else if (TypeOf(m) == 344) {
                ++attacks;
                EXPECT_EQ(c.nExpected, 344);
                EXPECT_EQ(IntAt(m, 8), kPlayer);
            }
        }
        EXPECT_EQ(attacks, c.nExpected != 0 ? 1 : 0);
    }
    g_Map.m_nHoveredNpc = -1;
}

// A bow in the second hand shoots only with ammunition: D sends no attack and
// the main bar's battle button (window 5, control 43) asks for no mode
// without it; with ammunition in the equipment both go on.
TEST_F(PcAttacksTest, ABowInTheSecondHandNeedsAmmunition) {
    KeyInput keys;
    ItemRecord saved[10];
    std::copy(std::begin(g_Pc.m_MyItem0), std::end(g_Pc.m_MyItem0), saved);
    const int bow = Item(1, 1, 2);
    Model(1).m_Attr[CItemModel::kAttrRange] = 6;
    // The ammunition's model: codes 0x100034nn (type 3, sub-type 4), number 1.
    CItemModel& ammunition = Model(2);
    std::fill(std::begin(ammunition.m_Attr), std::end(ammunition.m_Attr), 0);
    ammunition.m_Attr[CItemModel::kAttrType] = 3;
    ammunition.m_Attr[CItemModel::kAttrSubType] = 4;
    ammunition.m_Attr[CItemModel::kAttrNumber] = 1;
    // A shield (kind 1, weapon kind 0) in the second hand needs none.
    Reset();
    Hold(-1, Item(3, 1, 0));
    std::fill(std::begin(g_Pc.m_MyItem0), std::end(g_Pc.m_MyItem0), ItemRecord{});
    EXPECT_TRUE(g_Pc.HasAmmunitionIfNeeded());
    for (const bool bArrows : {false, true}) {
        SCOPED_TRACE(bArrows ? "with ammunition" : "without");
        Reset();
        Hold(-1, bow);
        std::fill(std::begin(g_Pc.m_MyItem0), std::end(g_Pc.m_MyItem0), ItemRecord{});
        if (bArrows) {
            g_Pc.m_MyItem0[8].nItemCode = 0x10003401;
            g_Pc.m_MyItem0[8].nDurability = 10;
        }
        EXPECT_EQ(g_Pc.HasAmmunitionIfNeeded(), bArrows);
        g_Pc.m_MyCharacter.m_dwAttackSent = plat::TickCount() - 1000;
        PlaceNpc(kMonster, kMonsterId, kMonsterCell, 3);
        g_Pc.m_bTargetIsPc = 0;
        g_Pc.m_nTargetIndex = 3;
        keys.Press(0x20);
        int attacks = 0;
        for (const Bytes& m : TakeSends())
            attacks += TypeOf(m) == 293 ? 1 : 0;
        EXPECT_EQ(attacks, bArrows ? 1 : 0);

        CMyCharacter& me = g_Pc.m_MyCharacter;
        me.m_Action.Clear();
        me.m_NextAction.Clear();
        me.m_Action.code = 257; // walking: the mode waits for the walk's end
        g_InterfaceManager.PressControl(5, 43);
        g_InterfaceManager.OnControlClick(5, 43);
        EXPECT_EQ(me.m_NextAction.kind, bArrows ? 4 : 0);
    }
    std::copy(std::begin(saved), std::end(saved), g_Pc.m_MyItem0);
}

// Windows 7 and 14 show the party list from different ends.
TEST_F(PcAttacksTest, SkillOnPartyMember) {
    for (int i = 0; i < 3; ++i) {
        Arrive(2001 + i, kOwnCell + W + i);
        g_InterfaceManager.m_PartyList[i].nId = 2001 + i;
    }
    g_InterfaceManager.m_nPartyCount = 3;
    AddSkill({101});
    AddSkill({900});
    struct Case {
        int window, control, skill;
        int target; // -1 nothing
    };
    const Case cases[] = {
        {7, 23, 101, 2003},  {7, 21, 101, 2001}, {7, 20, 101, -1}, {7, 24, 101, -1}, {14, 19, 101, 2001},
        {14, 21, 101, 2003}, {14, 22, 101, -1},  {8, 19, 101, -1}, {7, 23, 900, -1},
    };
    for (const Case& c : cases) {
        Current(c.skill);
        g_Pc.UseSkillOnPartyMember(c.window, c.control);
        std::vector<SkillSent> expected;
        if (c.target != -1)
            expected.push_back({c.skill, -1, c.target});
        EXPECT_EQ(SkillRequests(TakeSends()), expected) << c.window << " " << c.control << " " << c.skill;
    }
    // A party count past the list reads only the list's 8 entries; an empty
    // entry is nobody, not the own character.
    g_InterfaceManager.m_nPartyCount = 40;
    Current(101);
    g_Pc.UseSkillOnPartyMember(7, 16);
    EXPECT_EQ(SkillRequests(TakeSends()), (std::vector<SkillSent>{{101, -1, 2001}})) << "entry 0 of 8";
    g_Pc.UseSkillOnPartyMember(14, 26);
    g_Pc.UseSkillOnPartyMember(7, 19);
    EXPECT_TRUE(SkillRequests(TakeSends()).empty());
}

// The action button (the right one under game type 0) on a row of the party
// list aims the current skill at that row's member; off the rows it uses the
// skill as before (the own target: none here, so nothing is sent).
TEST_F(PcAttacksTest, TheActionButtonOnAPartyRowUsesTheSkillOnThatMember) {
    for (int i = 0; i < 3; ++i) {
        Arrive(2001 + i, kOwnCell + W + i);
        g_InterfaceManager.m_PartyList[i].nId = 2001 + i;
    }
    g_InterfaceManager.m_nPartyCount = 3;
    AddSkill({101});
    Current(101);
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& list = ui.m_pInterfaceMenu[7];
    const uint32_t savedCount = list.m_nControlCount;
    const int savedOffset[2] = {list.m_nOffsetX, list.m_nOffsetY};
    const uint8_t savedShown = list.m_bShown;
    std::vector<MenuControl> savedRows(list.m_Controls + 16, list.m_Controls + 24);
    list.m_nControlCount = std::max(list.m_nControlCount, 24u);
    list.m_nOffsetX = list.m_nOffsetY = 0;
    // Rows 16..23 of 120 x 18 pixels down from (100, 100).
    for (int c = 16; c <= 23; ++c) {
        MenuControl& row = list.m_Controls[c];
        row = MenuControl{};
        row.m_fX = 100.0f;
        row.m_fY = 100.0f + 20.0f * static_cast<float>(c - 16);
        const int source[4] = {0, 0, 120, 18};
        std::copy(std::begin(source), std::end(source), row.m_rcSource);
        row.m_fScaleX = row.m_fScaleY = 1.0f;
    }
    list.m_bShown = 1;
    const uint8_t savedGameType = g_App.m_Settings.byGameType;
    g_App.m_Settings.byGameType = 0;
    KeyInput keys;
    const auto actionClick = [](int x, int y) {
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
        for (const bool bDown : {true, false}) {
            inputtest::MouseButton(SDL_BUTTON_RIGHT, x, y, bDown);
            g_Input.m_pMouse->ProcessButtons();
        }
    };
    struct Case {
        int row; // control of window 7, -1 off the list
        int target;
    };
    // Window 7 counts from the bottom: 23 the third member, 21 the first.
    for (const Case c : {Case{23, 2003}, Case{21, 2001}, Case{20, -1}, Case{-1, -1}}) {
        const int y = c.row < 0 ? 400 : 100 + 20 * (c.row - 16) + 9;
        actionClick(160, y);
        EXPECT_EQ(ui.m_nHoverWindow, c.row < 0 ? -1 : 7) << c.row;
        std::vector<SkillSent> expected;
        if (c.target != -1)
            expected.push_back({101, -1, c.target});
        EXPECT_EQ(SkillRequests(TakeSends()), expected) << c.row;
        g_Pc.m_MyCharacter.m_EventAction.Clear();
    }
    g_App.m_Settings.byGameType = savedGameType;
    std::copy(savedRows.begin(), savedRows.end(), list.m_Controls + 16);
    list.m_nControlCount = savedCount;
    list.m_nOffsetX = savedOffset[0];
    list.m_nOffsetY = savedOffset[1];
    list.m_bShown = savedShown;
}

// A player's hit on an NPC: the attacker plays its attack, the NPC shows the
// spark, the number and the mark by the map and the attacker's setting.
TEST_F(PcAttacksTest, HitsOnNpcs) {
    struct Case {
        const char* what;
        bool own;
        uint8_t combatFlag;
        int map;
        int kind;
        int damage;
        uint8_t critical;
        bool inView;
        bool mark, number;
    };
    const Case cases[] = {
        {"own hit, own setting hides numbers", true, 1, 5, kMonster, 30, 0, true, true, false},
        {"own critical hit", true, 0, 5, kMonster, 30, 1, true, true, true},
        {"own miss", true, 0, 5, kMonster, 0, 0, true, true, false},
        {"other's critical hit", false, 0, 5, kMonster, 30, 1, true, true, true},
        {"other's hidden hit", false, 1, 5, kMonster, 30, 0, true, false, false},
        {"other's hit on map 98", false, 1, 98, kMonster, 30, 0, true, true, true},
        {"kind 3", true, 0, 5, 3, 30, 0, true, false, false},
        {"out of view", false, 0, 5, kMonster, 30, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        g_Map.m_nLoadedMap = c.map;
        PlaceNpc(c.kind, kMonsterId, kMonsterCell, 4);
        g_Map.m_NpcTable[4].m_bInView = c.inView ? 1 : 0;
        g_Map.m_NpcInfo[4].hitDelay = 5.0f;
        g_Pc.m_MyEntry.byCombatFlag = c.combatFlag;
        int attacker = kOwnId;
        if (!c.own) {
            attacker = 2001;
            Arrive(2001, kOwnCell - 2, c.combatFlag);
        }
        g_Pc.OnSM_294(attacker, kMonsterId, c.damage, kMotion, kMonsterCell, c.critical);

        float t = c.damage == 0 ? 0.0f : c.own ? kOwnT : kOtherT;
        if (!c.own) {
            const CCharacter& chr = Chr(2001);
            EXPECT_EQ(chr.m_Action.code, 294);
            EXPECT_EQ(chr.m_Action.kind, c.kind);
            EXPECT_EQ(chr.m_Action.uniq, kMonsterId);
            EXPECT_EQ(chr.m_Action.skill, kMotion);
            EXPECT_EQ(chr.m_Action.cellX, kMonsterCell % W);
            EXPECT_EQ(chr.m_Action.cellZ, kMonsterCell / W);
            EXPECT_EQ(chr.m_Action.step[0], g_Map.m_NpcTable[4].m_matWorld.m[3][0]);
        }
        EXPECT_EQ(g_Map.m_NpcInfo[4].hitDelay, c.inView ? t : 5.0f);
        const Lines effects = TakeAddedEffects();
        if (c.inView && c.damage != 0) {
            ASSERT_EQ(effects.size(), 1u);
            const double delay = t * 0.001;
            if (c.critical)
                EXPECT_EQ(effects[0], Effect(delay, 52, 0, 0.4, kMonsterId, c.kind));
            else
                EXPECT_TRUE(effects[0] == Effect(delay, 9, 0, 0.4, kMonsterId, c.kind) ||
                            effects[0] == Effect(delay, 10, 0, 0.4, kMonsterId, c.kind))
                    << effects[0];
        } else {
            EXPECT_TRUE(effects.empty());
        }
        Lines text;
        const int d = combattest::DelayMs(t);
        if (c.mark) {
            text.push_back(combattest::Line(c.damage == 0 ? "MissMark(%d,%d,%d)" : "HitMark(%d,%d,%d)",
                                            c.kind, kMonsterId, d));
            if (c.own && c.critical)
                text.push_back(combattest::Line("Banner(%d,%d,%d)", c.kind, kMonsterId, d));
        }
        if (c.number)
            text.push_back(combattest::Line("AddDamage(%d,%d,%d,%d,%d,00ffffff)", c.damage, c.kind,
                                            kMonsterId, d, c.critical));
        EXPECT_EQ(TakeAddedCombatText(), text);
    }
}

// What is dropped: a cell off the map or without an NPC; an unknown
// attacker is asked for. The own hit in automatic play steps the automatic use.
TEST_F(PcAttacksTest, HitsDroppedAskedForAndAutomatic) {
    PlaceNpc(kMonster, kMonsterId, kMonsterCell, 4);
    for (int cell : {-1, W * W, 0x7FFFFFFF, kMonsterCell + 3}) {
        g_Pc.OnSM_294(kOwnId, kMonsterId, 30, kMotion, cell, 0);
        g_Pc.OnSM_294(4242, kMonsterId, 30, kMotion, cell, 0);
        EXPECT_TRUE(TakeAddedCombatText().empty()) << cell;
        EXPECT_TRUE(TakeSends().empty()) << cell;
    }
    g_Pc.OnSM_294(4242, kMonsterId, 30, kMotion, kMonsterCell, 0);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), 391);
    EXPECT_EQ(IntAt(sent[0], 12), 4242);
    EXPECT_TRUE(TakeAddedCombatText().empty());

    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_AutoPlay.m_bActive = 1;
    g_Pc.m_nAutoBuffIndex = 4;
    g_RoamPoint.m_dwLastKill = 0;
    g_Pc.OnSM_294(kOwnId, kMonsterId, 30, kMotion, kMonsterCell, 0);
    EXPECT_EQ(g_Pc.m_nAutoBuffIndex, 5);
    EXPECT_NE(g_RoamPoint.m_dwLastKill, 0u);
    ui.m_AutoPlay.Reset();
    g_Pc.m_nAutoBuffIndex = 0;

    // A mounted archer's hit: the arrow and its strike.
    g_Pc.m_MyEntry.nIndex = 3;
    Hold(Item(2, 5, 0), -1);
    TakeAddedEffects();
    g_Pc.OnSM_294(kOwnId, kMonsterId, 0, kMotion, kMonsterCell, 0);
    EXPECT_EQ(TakeAddedEffects(), (Lines{Effect(0.1, 296, 1, 0.4, kMonsterId, kMonster),
                                         Effect(0.5, 7, 0, 0.4, kMonsterId, kMonster)}));
}

// A skill motion starts on the acting character toward its target; absent
// actors and targets drop the message.
TEST_F(PcAttacksTest, SkillMotions) {
    PlaceNpc(kMonster, kMonsterId, kMonsterCell, 4);
    Arrive(2001, kOwnCell - 2);
    const CCharacter& npc = g_Map.m_NpcTable[4];

    g_Pc.OnSM_341(kMonster, kMonsterId, -1, kOwnId);
    EXPECT_EQ(npc.m_Action.code, 341);
    EXPECT_EQ(npc.m_Action.uniq, kOwnId);
    EXPECT_EQ(npc.m_Action.kind, CPcManager::kOwnIndex);

    g_Pc.OnSM_341(-1, 2001, kMonster, kMonsterId);
    EXPECT_EQ(Chr(2001).m_Action.code, 341);
    EXPECT_EQ(Chr(2001).m_Action.kind, kMonster);
    EXPECT_EQ(Chr(2001).m_Action.uniq, kMonsterId);

    g_Pc.OnSM_341(-1, kOwnId, -1, 2001);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 341);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.uniq, 2001);

    // Dropped: -1 as the target (not the own character), absent actors and
    // an NPC that cannot be aimed at.
    Reset();
    PlaceNpc(kMonster, kMonsterId, kMonsterCell, 4);
    PlaceNpc(kMonster + 1, 701, kMonsterCell + 1, 5);
    Arrive(2001, kOwnCell - 2);
    g_Pc.OnSM_341(-1, 2001, -1, -1);
    g_Pc.OnSM_341(-1, 2001, kMonster + 1, 701);
    g_Pc.OnSM_341(-1, 2999, kMonster, kMonsterId);
    g_Pc.OnSM_341(kMonster, 702, -1, kOwnId);
    g_Pc.OnSM_341(-1, -1, kMonster, kMonsterId);
    EXPECT_EQ(Chr(2001).m_Action.code, 0);
    EXPECT_EQ(npc.m_Action.code, 0);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 0);
}

} // namespace pcattacks

namespace pcattacks {

// Mode 4 is asked for only while the weapon is not drawn (state flag 4).
TEST_F(PcAttacksTest, ModeFourOnlyWithoutTheWeaponDrawn) {
    Flag(4, 1);
    g_Pc.RequestMode4IfAllowed();
    EXPECT_TRUE(TakeSends().empty());
    Flag(4, 0);
    g_Pc.RequestMode4IfAllowed();
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][8], 4) << "the mode";
}

} // namespace pcattacks
