// The map's fight messages on a small map (16 cells a row): deaths, NPC
// attacks, timed hits and their times, number rules, the requests for
// unknown fighters, statuses and the creatures' acts.
#include "SessionFixture.h"
#include "fixtures/AddedCombatText.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/OpenFrustum.h"
#include "fixtures/ScopedEffectTypes.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/NpcFightTimes.h"
#include "world/OccupancyCell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using combattest::TakeAddedCombatText;
using effecttest::TakeAddedEffects;
using Calls = std::vector<std::string>;

// Hands fight messages to the map and checks the actions, effects, numbers, status marks and
// requests that come out. A handler takes the show time from the attacker's motion, so the tests
// read that motion time first and build the expected text from it. Results gather in separate
// records, which the Take helpers empty; a test therefore drains a record before the step it
// judges. The base fixture swaps the global NPC data and map values for neutral ones on 16-cell
// rows and restores them, and the derived one prepares the own character as a target.
constexpr int kFightW = 16;
// Some expected texts contain this id as plain digits, 4242, and must change with it.
constexpr int kFightOwnId = 4242;
constexpr int kWolf = 5;   // a monster
// The fixture gives this kind size 2, which shrinks the dust of its fall. Its number 20 also
// stands as plain digits in the expected texts.
constexpr int kMouse = 20; // a small monster
constexpr uint8_t kEffectsOff = 0;

// Builds the message that makes an NPC appear. The cell at 16 comes before the id at 20, unlike
// the order of the arguments; bytes without a value stay 0.
Bytes Msg276(int nKind, int nUnique, int nCell) {
    Bytes m(52, 0);
    m[0] = 276 & 0xFF;
    m[1] = 276 >> 8;
    std::memcpy(m.data() + 8, &nKind, 4);
    std::memcpy(m.data() + 16, &nCell, 4);
    std::memcpy(m.data() + 20, &nUnique, 4);
    return m;
}

// Builds a creature attack: the sub-code at 8, then player, target, damage and target kind as four
// integers from 12 on. The sub-code chooses which creature strikes.
Bytes Msg447(uint8_t bySub, int nPlayer, int nTarget, int nDamage, int nTargetKind) {
    Bytes m(28, 0);
    m[0] = 447 & 0xFF;
    m[1] = 447 >> 8;
    m[8] = bySub;
    std::memcpy(m.data() + 12, &nPlayer, 4);
    std::memcpy(m.data() + 16, &nTarget, 4);
    std::memcpy(m.data() + 20, &nDamage, 4);
    std::memcpy(m.data() + 24, &nTargetKind, 4);
    return m;
}

// Keeps the calls that begin with the prefix, in their order.
Calls Starting(const Calls& calls, const std::string& prefix) {
    Calls out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// Takes formats with one floating point conversion, such as the delay of an effect in seconds.
// Times in combat text are whole milliseconds and use FmtMs.
std::string Fmt(const char* pszFormat, double a) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), pszFormat, a);
    return buf;
}

// The format with the delay as the combat text keeps it (whole ms).
std::string FmtMs(const char* pszFormat, double fDelay) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), pszFormat, combattest::DelayMs(fDelay));
    return buf;
}

// Looks for a running effect that matches in all four values: set, kind, and the id and kind of
// its target. Free entries are skipped, as what they still hold does not count.
bool HasEffect(int nSet, int nKind, int nUnique, int nIndex) {
    for (const CEffectInstance& inst : g_EffectManager.m_Instance)
        if (!inst.IsFree() && inst.m_nSet == nSet && inst.m_nKind == nKind &&
            inst.m_lTargetUnique == nUnique && inst.m_nTargetIndex == nIndex)
            return true;
    return false;
}

const OccupancyCell& FightGridCell(int nCell) {
    // Splits the cell number into column and row, column first: cell 4 * 16 + 9 = 73 becomes
    // [9][4].
    return g_Map.m_OccupancyGrid[nCell % kFightW][nCell / kFightW];
}

// Arriving NPCs mark their cells, so the grid is emptied between cases that use the same cell
// again.
void ClearFightOccupancy() {
    for (auto& column : g_Map.m_OccupancyGrid)
        for (OccupancyCell& cell : column)
            cell.Clear();
}

// Swaps the global NPC attributes, effect rows, map values and settings for known ones and puts
// them back. The player, the NPC table and the marks are shared by the handlers and start empty.
class MapNpcFightsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ResetSelectScreen();
        std::copy(std::begin(g_Player_Manager.m_NpcAttr), std::end(g_Player_Manager.m_NpcAttr), s_SavedAttr);
        // After saving, each kind becomes a plain monster with default attributes, so the results
        // do not depend on any data loaded before.
        for (NpcAttr& attr : g_Player_Manager.m_NpcAttr) {
            attr = NpcAttr{};
            attr.monster = 1;
        }
        // This has to follow the loop, which would set the size back to its default.
        g_Player_Manager.m_NpcAttr[kMouse].size = 2;
        std::copy(std::begin(g_EffectManager.m_NpcEffect), std::end(g_EffectManager.m_NpcEffect),
                  s_SavedRows);
        // The rows were saved just before. A test that needs an effect row fills it in itself.
        g_EffectManager.ClearNpcEffects();
        m_nSavedWidth = g_Pc.m_nMapWidth;
        g_Pc.m_nMapWidth = kFightW;
        m_nSavedSize = g_Map.m_nMapSize;
        // Half the cells of a row, 8 here, to agree with the width of 16.
        g_Map.m_nMapSize = kFightW / 2;
        m_nSavedMap = g_Map.m_nLoadedMap;
        // Not map 98, where the number-hiding byte has no effect.
        g_Map.m_nLoadedMap = 1;
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_bySavedEffect = g_App.m_Settings.byEffect;
        m_dwSavedFrame = g_dwFrameTime;
        // Expected times count from here: a death with a delay of 250 falls at 5250, and a status
        // mark of four seconds ends at 9000.
        g_dwFrameTime = 5000;
        ClearFightOccupancy();
        g_Pc.m_MyEntry.nUnique = kFightOwnId;
        g_Pc.m_MyEntry.byCombatFlag = 0;
        g_Pc.m_MyEntry.byState = 0;
        // The handlers store the show time of a hit here, so it starts at 0 to make a new value
        // visible.
        g_Pc.m_MyEntry.nHitValue = 0.0f;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Map.m_nNpcCount = 0;
        g_Map.m_nLinkHitDamage = 0;
        std::fill(std::begin(g_Pc.m_OverheadMark), std::end(g_Pc.m_OverheadMark), OverheadMark{});
        // Set-up leaves traces as well, so all four records are emptied before the test begins.
        TakeObservedCalls();
        TakeAddedEffects();
        TakeAddedCombatText();
        TakeSent();
    }
    void TearDown() override {
        TakeAddedEffects();
        std::fill(std::begin(g_Pc.m_OverheadMark), std::end(g_Pc.m_OverheadMark), OverheadMark{});
        TakeAddedCombatText();
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_Action.Clear();
        // The own-target fixture creates this state; it is released here for both fixtures.
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.ResetPcTable();
        g_Pc.m_nMapWidth = m_nSavedWidth;
        g_Map.m_nMapSize = m_nSavedSize;
        g_Map.m_nLoadedMap = m_nSavedMap;
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_Settings.byEffect = m_bySavedEffect;
        g_dwFrameTime = m_dwSavedFrame;
        ClearFightOccupancy();
        // The saved rows go back whole, which also undoes what a single test changed in them.
        std::copy(std::begin(s_SavedAttr), std::end(s_SavedAttr), g_Player_Manager.m_NpcAttr);
        std::copy(std::begin(s_SavedRows), std::end(s_SavedRows), g_EffectManager.m_NpcEffect);
        g_InterfaceManager.CloseWindow(45);
        ResetSelectScreen();
        g_Map.m_nNpcCount = 0;
        SessionTest::TearDown();
    }

    // Lets an NPC appear through the real message handler, so its table slot and grid cell are set
    // together. It returns the slot, which the tests use as an index into the NPC tables.
    static int Arrive(int nKind, int nUnique, int nCell) {
        const int slot = g_Map.OnSM_276(Msg276(nKind, nUnique, nCell).data(), -1);
        EXPECT_GE(slot, 0) << nKind << " " << nUnique;
        return slot;
    }

    // One static copy serves all the tests: it is filled in set-up and is good until tear-down has
    // copied it back.
    static NpcAttr s_SavedAttr[Player_Manager::kNpcModelCount];
    static NpcEffectRow s_SavedRows[CEffectManager::kNpcRows];
    int m_nSavedWidth = 512, m_nSavedSize = 0, m_nSavedMap = -1, m_nSavedMode = 0;
    uint8_t m_bySavedEffect = 1;
    uint32_t m_dwSavedFrame = 0;
    OpenFrustum m_OpenFrustum;
};

NpcAttr MapNpcFightsTest::s_SavedAttr[Player_Manager::kNpcModelCount];
NpcEffectRow MapNpcFightsTest::s_SavedRows[CEffectManager::kNpcRows];

TEST_F(MapNpcFightsTest, DeathsByKind) {
    // Kind 3 and the kinds from 330 to 504 fall without dust; of these, only kind 3 frees its
    // cells. Normal monsters raise dust of scale 6, the small one of scale 2.
    const struct {
        int kind;
        bool cellsCleared;
        float scale; // of the fall's dust; 0: no dust and no billboard
    } cases[] = {
        {3, true, 0.0f},    {330, false, 0.0f},  {331, false, 0.0f},   {333, false, 0.0f},
        {355, false, 0.0f}, {497, false, 0.0f},  {504, false, 0.0f},   {329, true, 6.0f},
        {505, true, 6.0f},  {kWolf, true, 6.0f}, {kMouse, true, 2.0f},
    };
    effecttest::ScopedEffectTypes types(27);
    int unique = 100;
    for (const auto& c : cases) {
        // A new id for each case keeps effects left from an earlier case from matching.
        ++unique;
        const int cell = 5 * kFightW + 5;
        const int slot = Arrive(c.kind, unique, cell);
        // The death waits for the hit that caused it: 5000 + 250 = 5250.
        g_Map.m_NpcInfo[slot].hitDelay = 250.0f;
        // Names set 77 as the effect that follows this kind, so that the death has an effect to
        // end.
        g_EffectManager.m_NpcEffect[c.kind].nSetFollow = 77;
        TakeObservedCalls();
        TakeAddedEffects();
        // Two effects of the same set and kind but of different NPCs: only the first belongs to
        // the one that dies.
        g_EffectManager.AddEffect(0.0f, 77, 0, 100.0f, unique, c.kind);
        g_EffectManager.AddEffect(0.0f, 77, 0, 100.0f, unique + 1000, c.kind);
        g_Map.OnSM_298(c.kind, unique, 0);
        const CharAction& death = g_Map.m_NpcTable[slot].m_EventAction;
        EXPECT_EQ(death.code, 298) << c.kind;
        EXPECT_FLOAT_EQ(death.time, 5250.0f) << c.kind;
        EXPECT_EQ(death.firstPhase, 0);
        // The follow effect of this NPC ends; another's stays.
        EXPECT_FALSE(HasEffect(77, 0, unique, c.kind)) << c.kind;
        EXPECT_TRUE(HasEffect(77, 0, unique + 1000, c.kind)) << c.kind;
        TakeAddedEffects();
        // Compares two truth values, so it also fails when a cell is freed that should have stayed
        // marked.
        EXPECT_EQ(FightGridCell(cell).type == 0, c.cellsCleared) << c.kind;
        // The fall's dust (particle system 26, half a second) and billboard 20.
        const auto dust = types.Systems(26);
        const auto ring = types.Billboards(20);
        // Dust and billboard come as a pair, so the billboard count is checked against the dust
        // count.
        ASSERT_EQ(dust.size(), c.scale > 0.0f ? 1u : 0u) << c.kind;
        ASSERT_EQ(ring.size(), dust.size()) << c.kind;
        EXPECT_EQ(g_ParticleManager.m_vecParticleSystem.size(), dust.size()) << c.kind;
        EXPECT_EQ(g_BillboardManager.m_vecBillboard.size(), ring.size()) << c.kind;
        if (!dust.empty()) {
            EXPECT_FLOAT_EQ(dust[0]->m_fScale, c.scale) << c.kind;
            EXPECT_FLOAT_EQ(dust[0]->m_fLife, 0.5f);
            EXPECT_EQ(dust[0]->m_nOwner, -1);
            // Both are tied to the dying NPC by id and kind, which lets its removal find the
            // billboard.
            EXPECT_EQ(dust[0]->m_lTargetUnique, unique);
            EXPECT_EQ(dust[0]->m_nTargetIndex, c.kind);
            EXPECT_EQ(ring[0]->m_lTargetUnique, unique);
            EXPECT_EQ(ring[0]->m_nTargetIndex, c.kind);
        }
        g_Map.RemoveNpc(c.kind, unique);
        EXPECT_TRUE(g_BillboardManager.m_vecBillboard.empty()) << "removal ends the NPC's billboards";
        // Removing the NPC ended its billboard; the particle systems are cleared by hand before
        // the next case.
        g_ParticleManager.RemoveAllParticleSys();
        ClearFightOccupancy();
    }
    // Without a follow effect nothing is ended; an absent NPC is ignored.
    g_EffectManager.m_NpcEffect[kWolf].nSetFollow = -1;
    const int slot = Arrive(kWolf, 7, 20);
    TakeObservedCalls();
    // An effect with set -1 would match a careless search for the follow set -1. It has to survive
    // the death.
    g_EffectManager.AddEffect(0.0f, -1, 0, 100.0f, 7, kWolf);
    g_Map.OnSM_298(kWolf, 7, 0);
    EXPECT_TRUE(HasEffect(-1, 0, 7, kWolf));
    TakeAddedEffects();
    // Cleared, so a code other than 0 afterwards could only come from the two messages that
    // follow.
    g_Map.m_NpcTable[slot].m_EventAction.Clear();
    g_Map.OnSM_298(kWolf, 8, 0);
    g_Map.OnSM_298(-1, -1, 0); // a free slot is no NPC
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_EventAction.code, 0);
    EXPECT_TRUE(TakeObservedCalls().empty());
}

TEST_F(MapNpcFightsTest, KillNpcDiesAtTheOwnMotionTimeAndFreesItsCells) {
    const int cell = 2 * kFightW + 3;
    const int slot = Arrive(kWolf, 9, cell);
    ASSERT_NE(FightGridCell(cell).type, 0);
    g_Map.KillNpc(kWolf, 9);
    const CharAction& death = g_Map.m_NpcTable[slot].m_EventAction;
    EXPECT_EQ(death.code, 298);
    // This death waits for the own character's motion, not for the hit delay stored with the NPC.
    EXPECT_FLOAT_EQ(death.time, 5000.0f + g_Pc.m_MyCharacter.GetMotionTime());
    EXPECT_EQ(death.firstPhase, 0);
    // The cell is free as soon as the call returns, although the death itself is still waiting for
    // its time.
    EXPECT_EQ(FightGridCell(cell).type, 0);
    g_Map.m_NpcTable[slot].m_EventAction.Clear();
    g_Map.KillNpc(kWolf, 10);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_EventAction.code, 0);
}

TEST_F(MapNpcFightsTest, AttackShowTimes) {
    // Kinds 41, 43, 45 and 197 show later; their neighbours 40, 46, 196 and 198 keep the time as
    // it is. The 0.7 is added in the unit of the given time, so 1000 becomes 1000.7.
    const struct {
        int kind;
        float add;
    } cases[] = {{40, 0.0f}, {41, 0.7f},  {43, 0.7f},  {45, 0.7f},
                 {46, 0.0f}, {196, 0.0f}, {197, 0.7f}, {198, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(NpcAttackShowTime(c.kind, 1000.0f), 1000.0f + c.add) << c.kind;
}

TEST_F(MapNpcFightsTest, TimedHitShowTimes) {
    // The code chooses what is added: 66 turns 2000 into 2800, 51 into 2000.4. Codes 0, 52 and 315
    // add nothing.
    const struct {
        int code;
        float add;
    } cases[] = {{51, 0.4f},   {102, 0.4f},   {66, 800.0f}, {100, 500.0f}, {103, 0.25f},
                 {151, 0.45f}, {314, 600.0f}, {0, 0.0f},    {52, 0.0f},    {315, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TimedHitShowTime(c.code, 2000.0f), 2000.0f + c.add) << c.code;

    // Codes 200 to 203 belong to these kinds in this order, so code 201 looks for kind 173.
    const int summonKinds[4] = {87, 173, 175, 212};
    for (int i = 0; i < 4; ++i) {
        // Without the summon the given time comes back unchanged.
        EXPECT_FLOAT_EQ(TimedHitShowTime(200 + i, 12345.0f), 12345.0f) << "absent NPC " << summonKinds[i];
        const int slot = Arrive(summonKinds[i], 256, 30 + i);
        // With the summon present, the length of its motion 19 replaces the given time and is not
        // added to it. The summon is looked up under the fixed id 256.
        const float motion19 = g_Map.m_NpcTable[slot].GetMotionTimeOf(19, 0);
        EXPECT_FLOAT_EQ(TimedHitShowTime(200 + i, 12345.0f), motion19) << summonKinds[i];
        // Another id of the kind does not count.
        g_Map.RemoveNpc(summonKinds[i], 256);
        Arrive(summonKinds[i], 257, 30 + i);
        EXPECT_FLOAT_EQ(TimedHitShowTime(200 + i, 12345.0f), 12345.0f) << summonKinds[i];
    }
}

// An unknown attacker or target is asked about once, and nothing else happens.
TEST_F(MapNpcFightsTest, UnknownFightersAreAskedAboutOnce) {
    // The one fighter the map knows. The cases use it as the known attacker, so that just the
    // target is missing, or ask for another id of its kind.
    Arrive(kWolf, 1, 20);
    TakeObservedCalls();
    // Each case runs one handler with one unknown fighter. The request has sub-code 1 for an NPC
    // and 0 for a player, whose kind is -1.
    const struct {
        const char* what;
        void (*run)();
        uint8_t sub;
        int id;
        int kind;
    } cases[] = {
        {"302 attacker", [] { g_Map.OnSM_302(kWolf, 99, 7, 50, 1, 20); }, 1, 99, kWolf},
        {"358 NPC target", [] { g_Map.OnSM_358(kWolf, 1, kWolf, 98, 50, 0, 0, 0); }, 1, 98, kWolf},
        {"358 player target", [] { g_Map.OnSM_358(kWolf, 1, -1, 97, 50, 0, 0, 0); }, 0, 97, -1},
        {"358 own attacker, player target", [] { g_Map.OnSM_358(-1, kFightOwnId, -1, 96, 50, 0, 1, 0); }, 0,
         96, -1},
    };
    for (const auto& c : cases) {
        c.run();
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        ASSERT_EQ(sent[0].size(), 20u);
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391);
        EXPECT_EQ(sent[0][8], c.sub) << c.what;
        EXPECT_EQ(IntAt(sent[0], 12), c.id) << c.what;
        EXPECT_EQ(IntAt(sent[0], 16), c.kind) << c.what;
        // The handler stops at the request, so no other observed call follows.
        EXPECT_EQ(TakeObservedCalls(), Calls{}) << c.what;
    }
    // An absent player attacker ends the timed hit silently; so do the other
    // handlers for absent NPCs.
    g_Map.OnSM_358(-1, 95, kWolf, 1, 50, 0, 0, 0);
    g_Map.OnSM_397(kFightOwnId, kWolf, 99, 1);
    g_Map.OnSM_302(kWolf, 1, 7, 50, 94, 0); // the player target is absent
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(TakeAddedCombatText().empty());
    EXPECT_EQ(g_Pc.m_MyEntry.byState, 0);
}

TEST_F(MapNpcFightsTest, AnNpcAttacksAnNpc) {
    const int attacker = Arrive(kWolf, 1, 20);
    const int targetCell = 4 * kFightW + 9;
    const int target = Arrive(kMouse, 2, targetCell);
    // The race is set by hand to a value that can be recognised in the attacker's action.
    g_Map.m_NpcInfo[target].race = -4;
    TakeObservedCalls();
    // The arguments are the attacker's kind and id, the skill, the damage, the target's id and the
    // target's cell. The target NPC is found through that cell.
    g_Map.OnSM_302(kWolf, 1, 33, 120, 2, targetCell);
    const CharAction& a = g_Map.m_NpcTable[attacker].m_EventAction;
    EXPECT_EQ(a.code, 294);
    EXPECT_EQ(a.target, -4) << "the target's race";
    EXPECT_EQ(a.kind, target) << "the target's slot";
    EXPECT_EQ(a.uniq, 2);
    // Cell 73 is split again: 73 % 16 = 9 and 73 / 16 = 4.
    EXPECT_EQ(a.cellX, 9);
    EXPECT_EQ(a.cellZ, 4);
    EXPECT_EQ(a.skill, 33);
    const plat::Matrix4& m = g_Map.m_NpcTable[target].m_matWorld;
    // The action also keeps where the target stands, taken from the translation row of its matrix.
    EXPECT_FLOAT_EQ(a.step[0], m.m[3][0]);
    EXPECT_FLOAT_EQ(a.step[2], m.m[3][2]);

    // The attacker's motion time is when the blow lands. The number, the mark and the effect all
    // wait for it.
    const float t = g_Map.m_NpcTable[attacker].GetMotionTime();
    // Kind 5 has no attack effects of its own: only the hit shows, as an
    // NPC's number and as a player's number of the same id.
    EXPECT_EQ(TakeAddedCombatText(),
              (Calls{FmtMs("HitMark(20,2,%d)", t), FmtMs("AddDamageOnPlayer(120,2,%d,0)", t),
                     FmtMs("AddDamage(120,20,2,%d,0,00ffffff)", t)}));
    // Effects count their delay in seconds and combat text in milliseconds, hence the factor
    // 0.001.
    EXPECT_EQ(TakeAddedEffects(), Calls{Fmt("CEffectManager::AddEffect(%.2f,53,0,0.4,2,20)", t * 0.001)});
    EXPECT_FLOAT_EQ(g_Pc.m_MyEntry.nHitValue, t);

    // A miss: a hit mark of 0 and no number.
    g_Pc.m_MyEntry.nHitValue = 0.0f;
    // A damage of -1 means a miss.
    g_Map.OnSM_302(kWolf, 1, 33, -1, 2, targetCell);
    EXPECT_EQ(TakeAddedCombatText(), Calls{FmtMs("MissMark(20,2,%d)", t)});
    EXPECT_FLOAT_EQ(g_Pc.m_MyEntry.nHitValue, 0.0f);

    // Nobody at the target cell: no swing, the results still show.
    g_Map.m_NpcTable[attacker].m_EventAction.Clear();
    // Cell 7 * 16 + 7 = 119 is empty, so there is no target to swing at. The id 3 is then treated
    // as a player's.
    g_Map.OnSM_302(kWolf, 1, 33, 5, 3, 7 * kFightW + 7);
    EXPECT_EQ(g_Map.m_NpcTable[attacker].m_EventAction.code, 0);
    // A hit on a player of kind -1 leaves no mark, only its number.
    EXPECT_EQ(TakeAddedCombatText(),
              (Calls{FmtMs("AddDamageOnPlayer(5,3,%d,0)", t), FmtMs("AddDamage(5,-1,3,%d,0,00ffffff)", t)}));
    // An empty target cell is no reason to ask the server.
    EXPECT_TRUE(TakeSent().empty());
}

// The effects and numbers of a player target; the own character is the target.
class MapNpcFightsOwnTargetTest : public MapNpcFightsTest {
protected:
    // Extends the base set-up, which has to run first because it gives the own character its id.
    void SetUp() override {
        MapNpcFightsTest::SetUp();
        CharAction probe = {};
        // Checks beforehand that the own character can be turned into a target. Without a target
        // record the tests below would fail for another reason than the one they name.
        g_Pc.MakeTargetAction(probe, kFightOwnId);
        TakeObservedCalls();
        ASSERT_NE(probe.uniq, -1) << "the own character gives no target record";
        // The effect is chosen from flags inside this state, so it must exist before a test writes
        // to them.
        g_Pc.m_MyCharacter.CreatePcState();
        g_Pc.m_MyEntry.nCell = 3 * kFightW + 3;
    }
};

TEST_F(MapNpcFightsOwnTargetTest, StateFlagsAndTransparencyChooseTheEffect) {
    const int attacker = Arrive(kWolf, 1, 20);
    // A set flag wins over the transparency mode: flag 5 with mode 12 gives set 58, not 169. A
    // miss gives no effect, but a hit with 0 damage still does.
    const struct {
        int flag; // flag byte index set, -1 none
        uint8_t mode;
        int damage;
        int set; // -1 none
    } cases[] = {
        {5, 0, 10, 58},    {6, 0, 10, 175},   {10, 0, 10, 174}, {10, 0, -1, -1}, {-1, 7, 10, 65},
        {-1, 12, 10, 169}, {-1, 13, 10, 170}, {-1, 1, 10, -1},  {5, 12, 10, 58}, {6, 7, 0, 175},
    };
    for (const auto& c : cases) {
        CharPcState& state = *g_Pc.m_MyCharacter.m_pPcState;
        // The state lives through the whole loop, so the flag of the last case has to be cleared.
        std::fill(std::begin(state.flags), std::end(state.flags), 0);
        if (c.flag >= 0)
            state.flags[c.flag] = 1;
        g_Pc.m_MyEntry.byState = c.mode;
        TakeObservedCalls();
        TakeAddedEffects();
        g_Map.OnSM_302(kWolf, 1, 33, c.damage, kFightOwnId, 0);
        EXPECT_EQ(g_Map.m_NpcTable[attacker].m_EventAction.code, 294);
        EXPECT_EQ(g_Map.m_NpcTable[attacker].m_EventAction.skill, 33);
        Calls sets;
        // Effects at a point still go through a placeholder record.
        Calls added = TakeAddedEffects();
        // An effect may be found in either record, so both lists are joined before they are
        // judged.
        for (const std::string& call : Starting(TakeObservedCalls(), "CEffectManager::AddEffect("))
            added.push_back(call);
        for (const std::string& call : added) {
            const size_t comma = call.find(',');
            // Cuts the second argument out of the text, the part between the first and second
            // comma. From "AddEffect(1.20,58,0," this leaves 58.
            const std::string set = call.substr(comma + 1, call.find(',', comma + 1) - comma - 1);
            // Set 53 is the plain hit effect and says nothing about the choice tested here.
            if (set != "53")
                sets.push_back(set);
        }
        if (c.set == -1)
            EXPECT_TRUE(sets.empty())
                << c.flag << " " << int(c.mode) << " " << ::testing::PrintToString(sets);
        else
            EXPECT_EQ(sets, Calls{std::to_string(c.set)}) << c.flag << " " << int(c.mode);
    }
}

// The attack's own effects start with the hit: kind 161's attack 5 puts set
// 44 on the target's middle when the NPC's motion ends.
TEST_F(MapNpcFightsOwnTargetTest, TheAttackKindsEffectsStart) {
    constexpr int kCaster = 161;
    const int attacker = Arrive(kCaster, 9, 20);
    TakeAddedEffects();
    // The third argument, 5, is the attack that brings set 44 for this kind.
    g_Map.OnSM_302(kCaster, 9, 5, 10, kFightOwnId, 0);
    const float m = g_Map.m_NpcTable[attacker].GetMotionTime() * 0.001f;
    // The plain hit effect is there as well; the attack's own effect comes on top of it.
    EXPECT_TRUE(HasEffect(53, 0, kFightOwnId, -1));
    bool found = false;
    for (const CEffectInstance& inst : g_EffectManager.m_Instance) {
        // Free entries can still hold an old set number, so they are passed over first.
        if (inst.IsFree() || inst.m_nSet != 44)
            continue;
        found = true;
        EXPECT_EQ(inst.m_nKind, 0);
        EXPECT_EQ(inst.m_lTargetUnique, kFightOwnId);
        EXPECT_EQ(inst.m_nTargetIndex, -1);
        // The delay is the attacker's whole motion in seconds, so the effect begins when the
        // motion ends.
        EXPECT_FLOAT_EQ(inst.m_fDelay, m);
        // Half the height of the own character, which is addressed as kind -1 and its id.
        const plat::Vec3 mid = g_Pc.GetActorPointAtHeight(-1, kFightOwnId, 0.5f);
        EXPECT_FLOAT_EQ(inst.m_vPos[1], mid.y);
    }
    EXPECT_TRUE(found);
    TakeAddedEffects();
}

TEST_F(MapNpcFightsOwnTargetTest, TheItemServiceClosesOnlyWhenOpen) {
    Arrive(kWolf, 1, 20);
    // A value that can be recognised: it has to come back in byte 9 of the closing message.
    g_InterfaceManager.m_byItemServiceState = 3;
    // The closed window comes first, since the second pass opens it. Being hit with the window
    // closed sends nothing.
    for (bool open : {false, true}) {
        if (open)
            g_InterfaceManager.OpenWindow(45);
        TakeSent();
        g_Map.OnSM_302(kWolf, 1, 33, 10, kFightOwnId, 0);
        const std::vector<Bytes> sent = TakeSent();
        if (!open) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].size(), 20u);
        // Being hit closes the window and tells the server with message 449, sub-code 5.
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 449);
        EXPECT_EQ(sent[0][8], 5);
        EXPECT_EQ(sent[0][9], 3);
        EXPECT_FALSE(g_InterfaceManager.IsWindowShown(45));
    }
    g_InterfaceManager.m_byItemServiceState = 0;
}

// Another player: its hiding byte and map 98 decide the numbers; the item
// service closes when it is the own unite partner.
TEST_F(MapNpcFightsOwnTargetTest, AnotherPlayerTarget) {
    const int attacker = Arrive(kWolf, 1, 20);
    PcTableEntry& other = g_Pc.m_PcTable[7];
    other.nUnique = 77;
    other.nCell = 3 * kFightW + 4;
    CCharacter& chr = g_Pc.m_PcCharacter[7];
    // No arrival message enters this player, so the index and the active flag are set by hand. The
    // action's kind is expected to be this index.
    chr.m_nTableIndex = 7;
    chr.m_bActive = 1;
    g_InterfaceManager.m_byItemServiceState = 2;
    const float t = g_Map.m_NpcTable[attacker].GetMotionTime();
    // The hiding byte removes mark and number on map 1 but not on map 98. The last case also makes
    // the own character the partner, which closes the item service and sends one message.
    const struct {
        uint8_t hides;
        int map;
        int partner;
        Calls numbers;
        size_t sent;
    } cases[] = {
        {0, 1, -1, {FmtMs("HitMarkOnPlayer(77,%d)", t), FmtMs("AddDamageOnPlayer(8,77,%d,0)", t)}, 0},
        {1, 1, -1, {}, 0},
        {1,
         98,
         kFightOwnId,
         {FmtMs("HitMarkOnPlayer(77,%d)", t), FmtMs("AddDamageOnPlayer(8,77,%d,0)", t)},
         1},
    };
    for (const auto& c : cases) {
        other.byCombatFlag = c.hides;
        g_Map.m_nLoadedMap = c.map;
        chr.m_LinkInfo.uniteUniq = c.partner;
        // Cleared in each pass: the show time is kept even in the case where the numbers are
        // hidden.
        other.nHitValue = 0.0f;
        g_InterfaceManager.OpenWindow(45);
        TakeSent();
        TakeObservedCalls();
        TakeAddedCombatText();
        g_Map.OnSM_302(kWolf, 1, 33, 8, 77, 0);
        EXPECT_EQ(g_Map.m_NpcTable[attacker].m_EventAction.kind, 7) << "the player's table index";
        EXPECT_EQ(TakeAddedCombatText(), c.numbers) << int(c.hides) << " " << c.map;
        EXPECT_EQ(TakeSent().size(), c.sent) << c.partner;
        // The window stays open exactly when nothing was sent.
        EXPECT_EQ(g_InterfaceManager.IsWindowShown(45), c.sent == 0) << c.partner;
        EXPECT_FLOAT_EQ(other.nHitValue, t);
        g_InterfaceManager.CloseWindow(45);
    }
    // These fields were set by hand, so they are put back by hand.
    chr.m_LinkInfo.Clear();
    chr.m_nTableIndex = -1;
    chr.m_bActive = 0;
    g_InterfaceManager.m_byItemServiceState = 0;
}

TEST_F(MapNpcFightsOwnTargetTest, TheOwnCharacterAlwaysSeesItsNumbers) {
    const int attacker = Arrive(kWolf, 1, 20);
    // The same byte that hides another player's numbers has no effect when the own character is
    // hit.
    g_Pc.m_MyEntry.byCombatFlag = 1;
    g_Map.OnSM_302(kWolf, 1, 33, 40, kFightOwnId, 0);
    const float t = g_Map.m_NpcTable[attacker].GetMotionTime();
    EXPECT_EQ(TakeAddedCombatText(),
              (Calls{FmtMs("HitMarkOnPlayer(4242,%d)", t), FmtMs("AddDamageOnPlayer(40,4242,%d,0)", t)}));
    EXPECT_FLOAT_EQ(g_Pc.m_MyEntry.nHitValue, t);
    // Kind 557 leaves no mark on the own character.
    Arrive(557, 2, 21);
    // The expected time is still the one read from the wolf, so this relies on both kinds having
    // the same motion time.
    g_Map.OnSM_302(557, 2, 33, 40, kFightOwnId, 0);
    EXPECT_EQ(TakeAddedCombatText(), Calls{FmtMs("AddDamageOnPlayer(40,4242,%d,0)", t)});
}

TEST_F(MapNpcFightsTest, TimedHitOnAnNpcStoresItsDelay) {
    const int attacker = Arrive(kWolf, 1, 20);
    const int target = Arrive(kMouse, 2, 21);
    g_App.m_Settings.byEffect = 1;
    // The attacker's motion is the base of the show time; the code of the hit adds to it.
    const float motion = g_Map.m_NpcTable[attacker].GetMotionTime();
    TakeAddedEffects();
    // The last argument is the code: 66 adds 800 ms. The one before it marks a critical hit.
    g_Map.OnSM_358(kWolf, 1, kMouse, 2, 30, 0, 0, 66);
    // The delay is kept with the target, where a following death message takes it as its waiting
    // time.
    EXPECT_FLOAT_EQ(g_Map.m_NpcInfo[target].hitDelay, motion + 800.0f);
    TakeObservedCalls();
    const Calls effects = TakeAddedEffects();
    ASSERT_EQ(effects.size(), 1u);
    const std::string at = Fmt("CEffectManager::AddEffect(%.2f,", (motion + 800.0f) * 0.001f);
    // Two sets are accepted for an ordinary hit, 9 and 10; the rest of the call must match
    // exactly.
    EXPECT_TRUE(effects[0] == at + "9,0,0.4,2,20)" || effects[0] == at + "10,0,0.4,2,20)") << effects[0];
    EXPECT_EQ(TakeAddedCombatText(), (Calls{FmtMs("HitMark(20,2,%d)", motion + 800.0f),
                                            FmtMs("AddDamage(30,20,2,%d,0,00ffffff)", motion + 800.0f)}));

    // Critical: set 52; no damage or the effects option off: no effect.
    g_Map.OnSM_358(kWolf, 1, kMouse, 2, 30, 0, 1, 0);
    const Calls critical = TakeAddedEffects();
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_NE(critical[0].find(",52,0,0.4,2,20)"), std::string::npos) << critical[0];
    // A critical hit without damage shows no effect even with the option on.
    g_Map.OnSM_358(kWolf, 1, kMouse, 2, 0, 0, 1, 0);
    g_App.m_Settings.byEffect = kEffectsOff;
    g_Map.OnSM_358(kWolf, 1, kMouse, 2, 30, 0, 1, 0);
    EXPECT_TRUE(TakeAddedEffects().empty());

    // An absent NPC attacker counts from 0.
    g_Map.OnSM_358(kWolf, 77, kMouse, 2, 30, 0, 0, 66);
    // The missing attacker has no motion to wait for, so only the 800 of the code remain. Unlike a
    // missing attacker in message 302, it is not asked about.
    EXPECT_FLOAT_EQ(g_Map.m_NpcInfo[target].hitDelay, 800.0f);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(MapNpcFightsTest, TimedHitNumbersOverNpcs) {
    Arrive(kWolf, 1, 20);
    Arrive(kMouse, 2, 21);
    Arrive(3, 3, 22);
    // With effects off, the test is left with marks, banners and numbers.
    g_App.m_Settings.byEffect = kEffectsOff;
    const float own = g_Pc.m_MyCharacter.GetMotionTime();
    // The wolf arrived first in an empty table, so it has slot 0.
    const float wolf = g_Map.m_NpcTable[0].GetMotionTime();
    const int t = combattest::DelayMs(own);
    auto at = [t](const char* pszFormat) { return FmtMs(pszFormat, t); };
    // Codes 553 and 554 colour the number of the own blow, 555 leaves it white, and 101 shows
    // nothing. Kind 3 shows no numbers whoever strikes. The critical blow by the player brings a
    // banner, the one by the NPC does not.
    const struct {
        int attackerKind, attackerId, targetKind, targetId, code;
        uint8_t critical;
        Calls numbers;
    } cases[] = {
        {-1,
         kFightOwnId,
         kMouse,
         2,
         553,
         1,
         {at("HitMark(20,2,%d)"), at("Banner(20,2,%d)"), at("AddDamage(9,20,2,%d,1,0000ff00)")}},
        {-1, kFightOwnId, kMouse, 2, 554, 0, {at("HitMark(20,2,%d)"), at("AddDamage(9,20,2,%d,0,000000ff)")}},
        {-1, kFightOwnId, kMouse, 2, 555, 0, {at("HitMark(20,2,%d)"), at("AddDamage(9,20,2,%d,0,00ffffff)")}},
        {-1, kFightOwnId, kMouse, 2, 101, 0, {}},
        {-1, kFightOwnId, 3, 3, 553, 0, {}},
        {kWolf, 1, 3, 3, 0, 0, {}},
        {kWolf,
         1,
         kMouse,
         2,
         0,
         1,
         {FmtMs("HitMark(20,2,%d)", wolf), FmtMs("AddDamage(9,20,2,%d,1,00ffffff)", wolf)}},
    };
    for (const auto& c : cases) {
        TakeObservedCalls();
        TakeAddedCombatText();
        g_Map.OnSM_358(c.attackerKind, c.attackerId, c.targetKind, c.targetId, 9, 0, c.critical, c.code);
        EXPECT_EQ(TakeAddedCombatText(), c.numbers) << c.attackerId << " " << c.code;
    }
}

// The number-hiding byte: the target's for the own blows, the attacker's
// otherwise; map 98 shows every number.
TEST_F(MapNpcFightsTest, TimedHitNumbersOverPlayersFollowTheHidingByte) {
    Arrive(kMouse, 2, 21);
    g_App.m_Settings.byEffect = kEffectsOff;
    // The other player is only entered with its id, which is enough to be found as attacker and as
    // target.
    PcTableEntry& other = g_Pc.m_PcTable[7];
    other.nUnique = 77;
    // The last column counts the texts: 2 for mark and number, 1 for the number alone as with code
    // 157, 0 when they are hidden.
    const struct {
        int attackerKind, attackerId, targetKind, targetId, code;
        uint8_t otherHides, map;
        size_t numbers;
    } cases[] = {
        {-1, kFightOwnId, -1, 77, 0, 0, 1, 2},                                   // mark and number
        {-1, kFightOwnId, -1, 77, 157, 0, 1, 1},                                 // the number only
        {-1, kFightOwnId, -1, 77, 0, 1, 1, 0},                                   // the target hides
        {-1, kFightOwnId, -1, 77, 0, 1, 98, 2},                                  // not on map 98
        {-1, 77, kMouse, 2, 0, 1, 1, 0},                                         // the attacker hides
        {-1, 77, kMouse, 2, 0, 0, 1, 2},         {kWolf, 1, -1, 77, 0, 1, 1, 2}, // an NPC hides nothing
    };
    for (const auto& c : cases) {
        other.byCombatFlag = c.otherHides;
        // The map is part of the case, because map 98 overrules the hiding byte.
        g_Map.m_nLoadedMap = c.map;
        TakeObservedCalls();
        TakeAddedCombatText();
        g_Map.OnSM_358(c.attackerKind, c.attackerId, c.targetKind, c.targetId, 9, 0, 0, c.code);
        EXPECT_EQ(TakeAddedCombatText().size(), c.numbers)
            << c.attackerId << " " << c.targetId << " " << c.code << " " << int(c.otherHides) << " "
            << int(c.map);
    }
    // A present player target keeps the time; the hit is timed from the own motion.
    other.nHitValue = 0.0f;
    g_Map.OnSM_358(-1, kFightOwnId, -1, 77, 9, 0, 0, 100);
    // Code 100 adds 500 to the own motion time, and the sum is stored with the player who was hit.
    EXPECT_FLOAT_EQ(other.nHitValue, g_Pc.m_MyCharacter.GetMotionTime() + 500.0f);
    EXPECT_TRUE(TakeSent().empty());
}

// The player's status mark, -1 when it has none.
int StatusMarkOf(int nPlayer) {
    // A mark is in use when its kind is not -1. Marks over NPCs carry an NPC index, so -1 there
    // picks the ones over players.
    for (const OverheadMark& mark : g_Pc.m_OverheadMark)
        if (mark.nKind != -1 && mark.nNpcIndex == -1 && mark.nUnique == nPlayer)
            return mark.nKind;
    return -1;
}

TEST_F(MapNpcFightsTest, StatusesNearAnNpc) {
    Arrive(kWolf, 1, 20);
    // Sub-codes up to 6 are stored as they are and larger ones less one: 7 gives 6, and 200 gives
    // 199. The own character also changes its state to 6 on sub-code 1; a status of player 77
    // leaves the own state at 0.
    const struct {
        int player;
        uint8_t sub;
        uint8_t ownState;
        int mark; // the sheet's cell stored
        Calls calls;
    } cases[] = {
        {kFightOwnId, 1, 6, 1, {}}, {77, 1, 0, 1, {}},
        {77, 6, 0, 6, {}},                             // 6: mode 2 of a player not in the table
        {77, 0, 0, 0, {}},          {77, 7, 0, 6, {}}, // 6 and 7 share a cell
        {77, 200, 0, 199, {}},                         // stored, never drawn
    };
    for (const auto& c : cases) {
        // Reset in each pass, so a state left by the first case cannot pass for a change by a
        // later one.
        g_Pc.m_MyEntry.byState = 0;
        TakeObservedCalls();
        g_Map.OnSM_397(c.player, kWolf, 1, c.sub);
        EXPECT_EQ(TakeObservedCalls(), c.calls) << c.player << " " << int(c.sub);
        EXPECT_EQ(g_Pc.m_MyEntry.byState, c.ownState);
        // Player 77 gets several statuses in a row; each new one replaces its mark instead of
        // adding another.
        EXPECT_EQ(StatusMarkOf(c.player), c.mark) << c.player << " " << int(c.sub);
    }
    // One mark a player, for 4 s.
    EXPECT_EQ(std::count_if(std::begin(g_Pc.m_OverheadMark), std::end(g_Pc.m_OverheadMark),
                            [](const OverheadMark& m) { return m.nKind != -1; }),
              2);
    for (const OverheadMark& m : g_Pc.m_OverheadMark) {
        if (m.nKind != -1) {
            // The marks were all set at frame time 5000 and last 4000 ms.
            EXPECT_EQ(m.dwEndTime, 9000u);
        }
    }
    // Beside an absent NPC nothing happens.
    g_Map.OnSM_397(78, kWolf, 2, 1);
    // The pair -1, -1 would match a free slot by its values, but a free slot is no NPC, so the own
    // state stays 0.
    g_Map.OnSM_397(kFightOwnId, -1, -1, 1);
    EXPECT_EQ(StatusMarkOf(78), -1);
    EXPECT_EQ(g_Pc.m_MyEntry.byState, 0);
}

TEST_F(MapNpcFightsTest, TheOwnCreatureAttacks) {
    const int creature = Arrive(kWolf, 50, 20);
    Arrive(kMouse, 2, 21);
    // None of these links names an NPC in use. The damage is stored all the same, but no creature
    // strikes.
    for (int link : {-1, 300, 256}) {
        g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = link;
        TakeObservedCalls();
        g_Map.OnSM_447(Msg447(0, kFightOwnId, 2, 44, kMouse).data());
        EXPECT_EQ(g_Map.m_nLinkHitDamage, 44) << link;
        EXPECT_TRUE(TakeObservedCalls().empty()) << link;
        // Cleared, so the next pass has to store the damage again.
        g_Map.m_nLinkHitDamage = 0;
    }
    EXPECT_TRUE(TakeAddedEffects().empty());
    // From here on the link is the creature's slot, so the same message makes it attack.
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = creature;
    // The creature's earlier strike effect is replaced by a new one.
    g_EffectManager.AddEffect(3.0f, 134, 32, 101.0f, 50, kWolf);
    g_Map.OnSM_447(Msg447(0, kFightOwnId, 2, 44, kMouse).data());
    const CharAction& a = g_Map.m_NpcTable[creature].m_EventAction;
    // The action carries the number of the message as its code, and the target by kind and id.
    EXPECT_EQ(a.code, 447);
    EXPECT_EQ(a.kind, kMouse);
    EXPECT_EQ(a.uniq, 2);
    EXPECT_EQ(TakeAddedEffects(), Calls{"CEffectManager::AddEffect(0.00,134,32,101.0,50,5)"});
    // Busy creature, unknown target, unknown player: nothing.
    g_Map.m_NpcTable[creature].m_Action.code = 294;
    g_Map.OnSM_447(Msg447(0, kFightOwnId, 2, 44, kMouse).data());
    g_Map.m_NpcTable[creature].m_Action.code = 0;
    g_Map.OnSM_447(Msg447(0, kFightOwnId, 3, 44, kMouse).data());
    // Cleared, so the 0 below shows that an attack by an unknown player does not even store its
    // damage of 45.
    g_Map.m_nLinkHitDamage = 0;
    g_Map.OnSM_447(Msg447(0, 31337, 2, 45, kMouse).data());
    EXPECT_EQ(g_Map.m_nLinkHitDamage, 0);
    EXPECT_TRUE(TakeAddedEffects().empty());
}

TEST_F(MapNpcFightsTest, SummonedCreaturesStrike) {
    Arrive(kMouse, 2, 21);
    const int tiger = Arrive(297, 60, 22);
    // A creature is found through its master, so it has to carry the id of the player in the
    // message.
    g_Map.m_NpcInfo[tiger].masterUniq = kFightOwnId;
    const int bird = Arrive(109, 61, 23);
    g_Map.m_NpcInfo[bird].masterUniq = kFightOwnId;
    TakeObservedCalls();
    // Sub-code 1 lets the creature of kind 297 strike: the number shows at once and effect set 187
    // starts without a delay.
    g_Map.OnSM_447(Msg447(1, kFightOwnId, 2, 12, kMouse).data());
    TakeObservedCalls();
    EXPECT_EQ(TakeAddedCombatText(), Calls{"AddDamage(12,20,2,0,0,00ffffff)"});
    EXPECT_EQ(TakeAddedEffects(), Calls{"CEffectManager::AddEffect(0.00,187,1,0.4,2,20)"});

    g_Map.OnSM_447(Msg447(2, kFightOwnId, 2, 13, kMouse).data());
    TakeObservedCalls();
    EXPECT_EQ(TakeAddedCombatText(), Calls{"AddDamage(13,20,2,0,0,00ffffff)"});
    // Sub-code 2 belongs to kind 109. Its effect, set 6, starts 0.2 seconds later, while the
    // number still has a delay of 0.
    EXPECT_EQ(TakeAddedEffects(), Calls{"CEffectManager::AddEffect(0.20,6,1,0.4,2,20)"});

    // Another master's creature, an unknown target, an unknown sub-code.
    g_Map.m_NpcInfo[tiger].masterUniq = 5;
    g_Map.OnSM_447(Msg447(1, kFightOwnId, 2, 12, kMouse).data());
    g_Map.OnSM_447(Msg447(2, kFightOwnId, 99, 12, kMouse).data());
    g_Map.OnSM_447(Msg447(3, kFightOwnId, 2, 12, kMouse).data());
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_TRUE(TakeAddedEffects().empty());
}

} // namespace
