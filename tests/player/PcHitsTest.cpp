// Blows by players on a small map (16 cells a row): on NPCs (309), on
// players (345) with the map-and-setting rules of the combat text, the
// reactions of 403 and the refresh of the own character's target records.
#include "fixtures/AddedCombatText.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/ScopedEffectTypes.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/ParticleManager.h"
#include "effect/ParticleSystem.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Named: the test programs are unity builds.
namespace pchits {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using combattest::TakeAddedCombatText;
using effecttest::TakeAddedEffects;

// A cell number is row times W plus column. 3 * W + 4 is 52, which gives column 4 and row 3 back.
constexpr int W = 16;
constexpr int kOwnId = 1000;
// Cell 136, column 8 and row 8. A cell is 8 units wide, so its centre is at 8 * 8 + 4 = 68 on both
// axes, where SetUp puts the own character.
constexpr int kOwnCell = 8 * W + 8;
constexpr uint32_t kNow = 50000;
// Attack motion 66 lasts 5 frames for the own body model (0) and 8 for the
// others' (1): 320 and 512 ms.
constexpr int kMotion = 66;
// A motion frame counts 64 ms here: 5 frames give 320 and 8 give 512. As the two differ, a delay
// in a result tells whose motion timed the blow.
constexpr float kOwnT = 320.0f;
constexpr float kOtherT = 512.0f;
// An index into the item model table. The archer test changes the type of this model, and the
// fixture saves and restores it.
constexpr int kArcherItem = 4321;

// Copies the value in the machine's byte order, which also works at unaligned offsets. There is no
// bounds check, so at + 4 has to lie within the message.
void Put(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// The type is stored low byte first: 345 is 0x159, so the bytes are 0x59 and 0x01. The rest is
// zero, and the builders below put their fields at offset 8 and later.
Bytes Message(uint16_t type, size_t size) {
    Bytes m(size, 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}

// Builds the message that brings another player into the table. A combatFlag of 0 lets the combat
// text show, and a state of 7 makes the player marked, which adds effect 65 when it is struck.
Bytes Msg260(int id, int cell, uint8_t combatFlag, uint8_t state = 0) {
    Bytes m = Message(260, 164);
    Put(m, 8, id);
    Put(m, 12, cell);
    // Only the five letters are copied; the zeros from Message end the name.
    std::memcpy(m.data() + 20, "Brann", 5);
    Put(m, 36, 1); // gender: body model 1
    Put(m, 108, -1);
    m[137] = state;
    m[139] = 2;
    m[161] = combatFlag;
    return m;
}

// A damage of 0 is a miss. The motion is an index into the motion rows of the attacker's body
// model and sets the delay of the blow.
Bytes Msg345(int attacker, int struck, int motion, int damage, uint8_t critical) {
    Bytes m = Message(345, 28);
    Put(m, 8, attacker);
    Put(m, 12, struck);
    Put(m, 16, motion);
    Put(m, 20, damage);
    m[24] = critical;
    return m;
}

// The kind chooses between timed effects (2, 3 and 4) and a reaction (the others tested here).
Bytes Msg403(int id, uint8_t kind, uint8_t flag) {
    Bytes m = Message(403, 16);
    Put(m, 8, id);
    m[12] = kind;
    m[13] = flag;
    return m;
}

// Empties the send queue and returns the messages in plain form. Calls that ignore the result
// serve to discard what has piled up.
std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        // Decodes inside the slot, so this has to come before the bytes are copied out.
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// Gives the line that the effect fixture records. The delay is in seconds with two decimals, so
// 512 ms appears as 0.51 and 320 ms as 0.32. For a player, unique is the id and index is -1; for
// an NPC, index is its kind.
std::string Effect(double delay, int set, int kind, double life, int unique, int index) {
    char line[128];
    std::snprintf(line, sizeof(line), "CEffectManager::AddEffect(%.2f,%d,%d,%.1f,%d,%d)", delay, set, kind,
                  life, unique, index);
    return line;
}

std::string Mark(int id, float t) {
    return combattest::Line("HitMarkOnPlayer(%d,%d)", id, combattest::DelayMs(t));
}
// A kind of -1 stands for a player, and an NPC is named by kind and unique number together. The
// delay is converted by the same DelayMs as in the marks, so both lines of a blow agree.
std::string Number(int value, int kind, int id, float t, int critical) {
    return combattest::Line("AddDamage(%d,%d,%d,%d,%d,00ffffff)", value, kind, id, combattest::DelayMs(t),
                            critical);
}

// The handlers under test work on global managers. SetUp therefore saves what it changes and fixes
// the clock, the map and the motion lengths; Reset gives an empty world between cases, and
// TearDown puts the saved values back.
class PcHitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_bySavedEffect = g_App.m_Settings.byEffect;
        g_App.m_Settings.byEffect = 1;
        m_dwSavedFrame = LoadFrameTime();
        // With the clock fixed, the combat time can be compared with an exact value.
        StoreFrameTime(kNow);
        m_nSavedMap = g_Map.m_nLoadedMap;
        // Map 5 is one where the players' settings decide about the combat text; tests that need
        // the exception switch to 98.
        g_Map.m_nLoadedMap = 5;
        Reset();
        g_Map.m_nMapSize = W / 2;
        m_nSavedOwnIndex = g_Pc.m_MyCharacter.m_nTableIndex;
        m_SavedOwnMatrix = g_Pc.m_MyCharacter.m_matWorld;
        // Notes whether the state block was missing, since TearDown may free only a block that the
        // fixture itself made.
        m_bOwnPcState = g_Pc.m_MyCharacter.m_pPcState == nullptr;
        g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
        g_Pc.m_MyCharacter.CreatePcState();
        g_Pc.m_MyCharacter.m_matWorld.m[3][0] = 68.0f;
        g_Pc.m_MyCharacter.m_matWorld.m[3][2] = 68.0f;

        // Motion rows need the model tables as the start-up leaves them.
        if (!g_Player_Manager.m_pNpcModelInfo) {
            g_Player_Manager.m_pNpcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
            // Tells TearDown that the table was made here; one that already existed has to stay.
            m_bOwnNpcInfo = true;
        }
        if (!g_Player_Manager.m_pPcModelInfo) {
            g_Player_Manager.m_pPcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
            m_bOwnPcInfo = true;
        }
        m_SavedRow[0] = g_Player_Manager.m_Motions[0][kMotion];
        m_SavedRow[1] = g_Player_Manager.m_Motions[1][kMotion];
        // The third number is the length in frames. Row 0 serves the own body model and row 1 that
        // of the players Arrive brings in.
        g_Player_Manager.m_Motions[0][kMotion] = {3, -1, 5};
        g_Player_Manager.m_Motions[1][kMotion] = {3, -1, 8};
        m_nSavedItemType = g_Player_Manager.m_ItemModels[kArcherItem].m_Attr[CItemModel::kAttrType];
        // Setting up may itself have queued messages or recorded calls, so both lists are emptied
        // last.
        TakeSends();
        TakeObservedCalls();
    }
    void TearDown() override {
        // Reset has to run first: it sets the map width to W and the own id to kOwnId, and would
        // otherwise undo the 512 and the -1 assigned below.
        Reset();
        g_Pc.m_nMapWidth = 512;
        if (m_bOwnPcState)
            g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_MyCharacter.m_nTableIndex = m_nSavedOwnIndex;
        g_Pc.m_MyCharacter.m_matWorld = m_SavedOwnMatrix;
        g_Pc.m_MyEntry.nUnique = -1;
        g_Player_Manager.m_Motions[0][kMotion] = m_SavedRow[0];
        g_Player_Manager.m_Motions[1][kMotion] = m_SavedRow[1];
        g_Player_Manager.m_ItemModels[kArcherItem].m_Attr[CItemModel::kAttrType] = m_nSavedItemType;
        if (m_bOwnNpcInfo)
            g_Player_Manager.m_pNpcModelInfo.reset();
        if (m_bOwnPcInfo)
            g_Player_Manager.m_pPcModelInfo.reset();
        g_Map.m_nMapSize = 0;
        g_Map.m_nLoadedMap = m_nSavedMap;
        StoreFrameTime(m_dwSavedFrame);
        g_App.m_Settings.byEffect = m_bySavedEffect;
        g_App.m_nGameMode = m_nSavedMode;
    }
    // Leaves the own character alone on an empty map. Tests whose cases bring in their own players
    // call it for each case, because players otherwise stay in the table.
    static void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_nMapWidth = W;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nCell = g_Pc.m_MyEntry.nPrevCell = kOwnCell;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Pc.m_MyCharacter.m_EventAction.Clear();
        g_Pc.m_MyEntry.byCombatFlag = 0;
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyEntry.nHitValue = 0.0f;
        g_Pc.m_nUnitePartner = -1;
        // Zero means that no fight of the own character has been noted, which several tests rely
        // on.
        g_dwPlayerCombatTime = 0;
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcTable[i].Remove();
            g_Map.m_NpcInfo[i] = NpcInfo{};
        }
        // PlaceNpc counts up from here, so the counter has to go back together with the slots.
        g_Map.m_nNpcCount = 0;
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
        g_Map.ClearGroundMarks();
        g_ParticleManager.RemoveAllParticleSys();
        // The lists are emptied at the end, because the clearing above may add to them.
        TakeAddedEffects();
        TakeAddedCombatText();
        TakeSends();
    }
    // Brings a player in through the real handler and then drops the effects, sends and calls this
    // caused. The assertion leaves only this helper, so a test would still go on after a failed
    // arrival.
    static void Arrive(int id, int cell, uint8_t combatFlag, uint8_t state = 0) {
        g_Pc.OnSM_260(Msg260(id, cell, combatFlag, state).data());
        ASSERT_LT(g_Pc.FindPcIndex(id), CPcManager::kMaxPcs) << id;
        TakeAddedEffects();
        TakeSends();
        TakeObservedCalls();
    }
    // The id has to be present. For an absent one FindPcIndex gives no index below kMaxPcs, and
    // the access would go past the table. The same holds for Chr.
    static PcTableEntry& Entry(int id) { return g_Pc.m_PcTable[g_Pc.FindPcIndex(id)]; }
    static CCharacter& Chr(int id) { return g_Pc.m_PcCharacter[g_Pc.FindPcIndex(id)]; }
    // An NPC standing on a cell of the map's table (slot 0 unless given).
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
        // Cell 85 gives column 85 % 16 = 5 and row 85 / 16 = 5, so the NPC stands at 44 on both
        // axes.
        chr.m_matWorld.m[3][0] = static_cast<float>(cell % W) * 8.0f + 4.0f;
        chr.m_matWorld.m[3][2] = static_cast<float>(cell / W) * 8.0f + 4.0f;
        ++g_Map.m_nNpcCount;
    }
    static void Blow(int attacker, int struck, int damage, uint8_t critical = 0, int motion = kMotion) {
        g_Pc.OnSM_345(Msg345(attacker, struck, motion, damage, critical).data());
    }

    int m_nSavedMode = 0;
    uint8_t m_bySavedEffect = 1;
    uint32_t m_dwSavedFrame = 0;
    int m_nSavedMap = -1;
    // This flag and the two like it are true only when the fixture created the object, and they
    // decide what TearDown frees.
    bool m_bOwnNpcInfo = false;
    bool m_bOwnPcState = false;
    int m_nSavedOwnIndex = -1;
    plat::Matrix4 m_SavedOwnMatrix;
    bool m_bOwnPcInfo = false;
    MotionRow m_SavedRow[2];
    uint8_t m_nSavedItemType = 0;
};

// Two other players: the attacker plays its attack at the struck player; the
// text shows on map 98 or when either player's setting is 0.
TEST_F(PcHitsTest, BlowsBetweenTwoOtherPlayers) {
    struct Case {
        const char* what;
        int map;
        uint8_t attackerFlag, struckFlag;
        int damage;
        uint8_t effects;
        bool shown;
    };
    const Case cases[] = {
        {"both hide, map 5", 5, 1, 1, 30, 1, false},
        {"both hide, map 98", 98, 1, 1, 30, 1, true},
        {"the attacker shows", 5, 0, 1, 30, 1, true},
        {"the struck player shows", 5, 1, 0, 30, 0, true},
        {"a miss", 5, 0, 0, 0, 1, true},
        {"a negative value", 5, 0, 0, -4, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        g_Map.m_nLoadedMap = c.map;
        // Only the fourth case turns the effects off. Its text still has to appear, as that
        // setting governs effect 52 and not the numbers.
        g_App.m_Settings.byEffect = c.effects;
        Arrive(2001, 3 * W + 4, c.attackerFlag);
        Arrive(2002, 3 * W + 6, c.struckFlag);
        // An arbitrary value that only a real hit may replace; after a miss or a negative damage
        // it has to be 7 still.
        Entry(2002).nHitValue = 7.0f;
        Blow(2001, 2002, c.damage, 1);

        const CCharacter& attacker = Chr(2001);
        EXPECT_EQ(attacker.m_EventAction.code, 294);
        EXPECT_EQ(attacker.m_EventAction.skill, kMotion);
        // The attack is aimed at the struck player's place in the world as well as at its cell,
        // column 6 and row 3.
        EXPECT_EQ(attacker.m_EventAction.step[0], Chr(2002).m_matWorld.m[3][0]);
        EXPECT_EQ(attacker.m_EventAction.step[2], Chr(2002).m_matWorld.m[3][2]);
        EXPECT_EQ(attacker.m_EventAction.cellX, 6);
        EXPECT_EQ(attacker.m_EventAction.cellZ, 3);
        EXPECT_EQ(attacker.m_Action.code, 294) << "the attack runs";

        const bool hit = c.damage > 0;
        // The attacker has body model 1, so its 8 frames delay the hit by 512 ms.
        EXPECT_EQ(Entry(2002).nHitValue, hit ? kOtherT : 7.0f);
        Lines text;
        // Three outcomes when the text shows: 0 gives a miss mark, 30 a hit mark and a number, and
        // -4 a hit mark without a number.
        if (c.shown) {
            text.push_back(c.damage == 0
                               ? combattest::Line("MissMark(-1,2002,%d)", combattest::DelayMs(kOtherT))
                               : Mark(2002, kOtherT));
            if (hit)
                text.push_back(Number(c.damage, -1, 2002, kOtherT, 1));
        }
        EXPECT_EQ(TakeAddedCombatText(), text);
        EXPECT_EQ(TakeAddedEffects(), hit && c.effects ? Lines{Effect(0.51, 52, 0, 0.4, 2002, -1)} : Lines{});
        EXPECT_EQ(g_dwPlayerCombatTime, 0u) << "not the own fight";
        // Both players are in the table, so nobody has to be asked for.
        EXPECT_TRUE(TakeSends().empty());
    }
}

// The own blow on a player: the own motion times it; the struck player's
// setting decides outside map 98; a player not in the table shows it all.
TEST_F(PcHitsTest, TheOwnBlowOnAPlayer) {
    struct Case {
        const char* what;
        int map;
        uint8_t struckFlag;
        bool present;
        bool shown;
    };
    const Case cases[] = {
        {"hides, map 5", 5, 1, true, false},
        {"hides, map 98", 98, 1, true, true},
        {"shows", 5, 0, true, true},
        {"not in the table", 5, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        g_Map.m_nLoadedMap = c.map;
        if (c.present)
            Arrive(2002, 3 * W + 6, c.struckFlag, 7);
        // The clock moves on after the arrival, so the combat time below can only come from the
        // moment of the blow.
        StoreFrameTime(kNow + 10);
        Blow(kOwnId, 2002, 40, 1);
        EXPECT_EQ(g_Pc.m_MyCharacter.m_EventAction.code, 0) << "the own character plays its own attack";
        if (c.present) {
            // The struck player has body model 1, yet the delay is 320 ms: the attacker's motion
            // counts, and that is the own one.
            EXPECT_EQ(Entry(2002).nHitValue, kOwnT);
        }
        Lines text;
        if (c.shown) {
            // A critical blow of the own character adds a banner between mark and number. The
            // critical blows between two other players in the test above have none.
            text = {Mark(2002, kOwnT), combattest::Line("Banner(-1,2002,%d)", combattest::DelayMs(kOwnT)),
                    Number(40, -1, 2002, kOwnT, 1)};
        }
        EXPECT_EQ(TakeAddedCombatText(), text);
        // Effect 52 does not depend on the text rules: it comes when the text is hidden and also
        // when the struck player is absent. Effect 65 needs the state in the table entry, so it
        // comes for a present player only.
        Lines effects = {Effect(0.32, 52, 0, 0.4, 2002, -1)};
        if (c.present)
            effects.push_back(Effect(0.0, 65, 0, 2.0, 2002, -1)) /* marked (state 7) */;
        EXPECT_EQ(TakeAddedEffects(), effects);
        EXPECT_EQ(g_dwPlayerCombatTime, kNow + 10);
    }
    // A miss restarts the fight's clock too.
    StoreFrameTime(kNow + 99);
    // The last case left player 2002 out of the table, so this is a miss on an absent player, and
    // it still sets the time.
    Blow(kOwnId, 2002, 0);
    EXPECT_EQ(g_dwPlayerCombatTime, kNow + 99);
}

TEST_F(PcHitsTest, BlowsOnTheOwnCharacter) {
    Arrive(2001, 8 * W + 9, 0);
    // Effects are off for the whole test, which shows that effect 53 on the own character ignores
    // the setting that governs effect 52.
    g_App.m_Settings.byEffect = 0;
    // A zero-damage blow on map 98: the (miss) mark, no number, no effect 53,
    // nHitValue kept.
    g_Map.m_nLoadedMap = 98;
    // As with the 7 above, a value that the miss has to leave alone.
    g_Pc.m_MyEntry.nHitValue = 3.0f;
    Blow(2001, kOwnId, 0);
    EXPECT_EQ(TakeAddedCombatText(),
              (Lines{combattest::Line("MissMark(-1,%d,%d)", kOwnId, combattest::DelayMs(kOtherT))}));
    EXPECT_TRUE(TakeAddedEffects().empty());
    EXPECT_EQ(g_Pc.m_MyEntry.nHitValue, 3.0f);
    const CharAction& attack = Chr(2001).m_EventAction;
    EXPECT_EQ(attack.code, 294);
    EXPECT_EQ(attack.step[0], 68.0f) << "aimed at the own position";
    EXPECT_EQ(attack.cellX, 8);
    EXPECT_EQ(attack.cellZ, 8);

    // A hit: the attacker's motion times it; effect 53 whatever the setting.
    g_Map.m_nLoadedMap = 5;
    // The blow is critical, but no banner follows: the flag only appears as the last number of the
    // damage line.
    Blow(2001, kOwnId, 25, 1);
    EXPECT_EQ(TakeAddedCombatText(),
              (Lines{Mark(kOwnId, kOtherT), combattest::Line("AddDamageOnPlayer(25,%d,%d,1)", kOwnId,
                                                             combattest::DelayMs(kOtherT))}));
    EXPECT_EQ(TakeAddedEffects(), (Lines{Effect(0.51, 53, 0, 0.4, kOwnId, -1)}));
    EXPECT_EQ(g_Pc.m_MyEntry.nHitValue, kOtherT);

    // The attacker's setting hides the text outside map 98; a marked own
    // character shows effect 65.
    Entry(2001).byCombatFlag = 1;
    g_Pc.m_MyEntry.byState = 7;
    Blow(2001, kOwnId, 25);
    EXPECT_TRUE(TakeAddedCombatText().empty());
    EXPECT_EQ(TakeAddedEffects(),
              (Lines{Effect(0.51, 53, 0, 0.4, kOwnId, -1), Effect(0.0, 65, 0, 2.0, kOwnId, -1)}));
    // Being struck does not start the fight clock; the blows that do are those of the own
    // character and of its partner.
    EXPECT_EQ(g_dwPlayerCombatTime, 0u);

    // An attacker not in the table is asked for once; nothing shows, not
    // even the mark of the marked own character.
    Blow(2999, kOwnId, 25);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    // The shift binds tighter than the bitwise or, so this reads low byte | (high byte << 8), here
    // 0x87 and 0x01.
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391);
    EXPECT_EQ(sent[0][8], 0);
    EXPECT_EQ(IntAt(sent[0], 12), 2999);
    EXPECT_EQ(IntAt(sent[0], 16), 0);
    EXPECT_TRUE(TakeAddedCombatText().empty());
    EXPECT_TRUE(TakeAddedEffects().empty());
}

TEST_F(PcHitsTest, TheUnitePartnersBlowRestartsTheFightClock) {
    Arrive(2001, 3 * W + 4, 1);
    Arrive(2002, 3 * W + 6, 1);
    Arrive(2003, 3 * W + 8, 1);
    // Makes 2001 the partner through the link info of the own character, the first of the two
    // places tested here.
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 2001;
    Blow(2003, 2002, 10);
    EXPECT_EQ(g_dwPlayerCombatTime, 0u) << "another player's blow";
    Blow(2001, 2002, 10);
    EXPECT_EQ(g_dwPlayerCombatTime, kNow);
    // The partner's blow restarts the clock but is timed like any other player's, by the 512 ms of
    // its own motion.
    EXPECT_EQ(Entry(2002).nHitValue, kOtherT);
    // The partner's blow counts even when the partner is known only by the
    // player manager's partner id.
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = -1;
    // With the link info cleared, only this id can identify the partner. The blow below is a miss,
    // so it also shows that a partner's miss counts.
    g_Pc.m_nUnitePartner = 2003;
    // A new time is needed, since the clock already holds kNow from the blow before.
    StoreFrameTime(kNow + 5);
    Blow(2003, 2001, 0);
    EXPECT_EQ(g_dwPlayerCombatTime, kNow + 5);
}

TEST_F(PcHitsTest, AbsentPlayersAndMotionsOutsideTheRows) {
    Arrive(2002, 3 * W + 6, 0, 7);
    // Between two others of whom one is absent: nothing but the mark of a
    // present marked target.
    Blow(2999, 2002, 30);
    EXPECT_TRUE(TakeAddedCombatText().empty());
    EXPECT_EQ(TakeAddedEffects(), (Lines{Effect(0.0, 65, 0, 2.0, 2002, -1)}));
    // Now the struck player is the absent one. There is no entry to read a mark from, so even
    // effect 65 stays away.
    Blow(2002, 2998, 30);
    EXPECT_TRUE(TakeAddedCombatText().empty());
    EXPECT_TRUE(TakeAddedEffects().empty());
    EXPECT_TRUE(TakeSends().empty()) << "only the own character's attackers are asked for";

    // A motion outside the rows times nothing and is never played.
    Arrive(2001, 3 * W + 4, 0);
    // One value below the rows and two above them; used as an index unchecked, each would read
    // outside the table.
    for (int motion : {-3, 255, 100000}) {
        SCOPED_TRACE(motion);
        // The requested number is still stored in the event action, so only the motion in use can
        // show that it was not started.
        const int before = Chr(2001).m_nMotion;
        Blow(2001, 2002, 30, 0, motion);
        EXPECT_EQ(Chr(2001).m_EventAction.skill, motion);
        EXPECT_EQ(Chr(2001).m_nMotion, before);
        EXPECT_EQ(Entry(2002).nHitValue, 0.0f);
        // The blow is not dropped: mark and number appear with a delay of 0.
        EXPECT_EQ(TakeAddedCombatText(), (Lines{Mark(2002, 0.0f), Number(30, -1, 2002, 0.0f, 0)}));
        // The hit and the marked target (state 7) also add effects, which are not compared here
        // and must not reach the next round.
        TakeAddedEffects();
    }
}

TEST_F(PcHitsTest, AMountedArchersStrike) {
    Arrive(2001, 3 * W + 4, 1);
    Arrive(2002, 3 * W + 6, 1);
    // The archer's strike depends on the item type and not on the item number; neighbour 4322
    // serves below as an item that is no match.
    g_Player_Manager.m_ItemModels[kArcherItem].m_Attr[CItemModel::kAttrType] = 5;
    CCharacter& archer = Chr(2001);
    archer.m_pPcState->held[0] = kArcherItem;
    archer.m_pPcState->flags[4] = 1;
    // Keeps the two lines of the strike, effect 296 and effect 7 at half a second, so that other
    // effects of the blow cannot disturb the comparison.
    const auto strike = [] {
        Lines out;
        for (const std::string& line : TakeAddedEffects())
            if (line.find(",296,") != std::string::npos || line.find("(0.50,7,") != std::string::npos)
                out.push_back(line);
        return out;
    };
    struct Case {
        const char* what;
        int model;
        int item;
        uint8_t flag;
        bool strikes;
    };
    const Case cases[] = {
        {"mounted archer", 3, kArcherItem, 1, true},
        {"second mounted body", 4, kArcherItem, 1, true},
        {"on foot", 1, kArcherItem, 1, false},
        {"state byte 5 clear", 3, kArcherItem, 0, false},
        {"another item", 3, kArcherItem + 1, 1, false},
        {"an item model past the table", 3, 1 << 20, 1, false},
    };
    for (const Case& c : cases) {
        // The strike needs all of these at once: body model 3 or 4, a held item of type 5 and the
        // set flag. The failing cases each break one of them. 1 << 20 is past the item table and
        // has to be refused before it is used as an index.
        Entry(2001).nIndex = c.model;
        archer.m_pPcState->held[0] = c.item;
        archer.m_pPcState->flags[4] = c.flag;
        // The damage is 0, so the strike effects do not depend on a hit.
        Blow(2001, 2002, 0);
        EXPECT_EQ(strike(),
                  c.strikes ? (Lines{Effect(0.1, 296, 1, 0.4, 2002, -1), Effect(0.5, 7, 0, 0.4, 2002, -1)})
                            : Lines{})
            << c.what;
    }
}

TEST_F(PcHitsTest, BlowsOnNpcs) {
    constexpr int kKind = 12, kUnique = 77, kCell = 5 * W + 5;
    effecttest::ScopedEffectTypes types(20);
    PlaceNpc(kKind, kUnique, kCell);
    Arrive(2001, 5 * W + 7, 1);

    struct Case {
        const char* what;
        int attacker;
        int map;
        uint8_t flag;
        int damage;
        bool shown;
    };
    const Case cases[] = {
        {"a hiding player, map 5", 2001, 5, 1, 30, false},
        {"a hiding player, map 98", 2001, 98, 1, 30, true},
        {"a showing player", 2001, 5, 0, 30, true},
        {"a showing player's miss", 2001, 5, 0, 0, true},
        {"the own character, whatever its setting", kOwnId, 5, 1, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Map.m_nLoadedMap = c.map;
        // Both flags get the same value. The last case can therefore show that the own blow is
        // displayed although its flag is 1, which hides the other player's blow on map 5.
        Entry(2001).byCombatFlag = c.flag;
        g_Pc.m_MyEntry.byCombatFlag = c.flag;
        // Player 2001 stays for all cases. Without this the attack of the case before would remain
        // and break the last one, which expects the code 0.
        Chr(2001).m_EventAction.Clear();
        g_Pc.OnSM_309(kKind, kUnique, c.attacker, kMotion, c.damage);
        const bool own = c.attacker == kOwnId;
        const CharAction& attack = Chr(2001).m_EventAction;
        if (own) {
            // An own blow starts no attack from the message, neither on the own character nor on
            // the other player.
            EXPECT_EQ(attack.code, 0);
            EXPECT_EQ(g_Pc.m_MyCharacter.m_EventAction.code, 0);
        } else {
            EXPECT_EQ(attack.code, 294);
            EXPECT_EQ(attack.kind, kKind);
            EXPECT_EQ(attack.uniq, kUnique);
            EXPECT_EQ(attack.skill, kMotion);
            EXPECT_EQ(attack.step[0], 5 * 8.0f + 4.0f);
            EXPECT_EQ(attack.step[2], 5 * 8.0f + 4.0f);
        }
        // Whoever strikes, the own motion times the blow.
        Lines text;
        // The number carries a critical value of 0, as OnSM_309 receives no such flag. Unlike in a
        // blow between players, the delay is 320 ms even for attacker 2001, whose own motion takes
        // 512.
        if (c.shown && c.damage > 0) {
            text.push_back(combattest::Line("HitMark(%d,%d,%d)", kKind, kUnique, combattest::DelayMs(kOwnT)));
            text.push_back(Number(c.damage, kKind, kUnique, kOwnT, 0));
        } else if (c.shown) {
            text.push_back(
                combattest::Line("MissMark(%d,%d,%d)", kKind, kUnique, combattest::DelayMs(kOwnT)));
        }
        EXPECT_EQ(TakeAddedCombatText(), text);
        EXPECT_EQ(TakeAddedEffects(),
                  c.damage > 0 ? Lines{Effect(0.32, 52, 0, 0.4, kUnique, kKind)} : Lines{});
        // One spark system per blow, a miss and a hidden text included. Its delay is in seconds
        // and matches that of the text.
        const auto sparks = types.Systems(14);
        ASSERT_EQ(sparks.size(), 1u);
        EXPECT_FLOAT_EQ(sparks[0]->m_fDelay, 0.32f);
        EXPECT_FLOAT_EQ(sparks[0]->m_vPos.x, 5 * 8.0f + 4.0f);
        EXPECT_FLOAT_EQ(sparks[0]->m_vPos.z, 5 * 8.0f + 4.0f);
        // The systems would add up over the cases, and the count of one would fail in the second.
        g_ParticleManager.RemoveAllParticleSys();
    }
    EXPECT_TRUE(TakeSends().empty());

    // An unknown attacker is asked for once and nothing shows.
    g_Pc.OnSM_309(kKind, kUnique, 2999, kMotion, 30);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391);
    EXPECT_EQ(IntAt(sent[0], 12), 2999);
    // An NPC that is not there (a free slot's kind -1 included) drops the
    // message before anyone is asked for.
    g_Pc.OnSM_309(kKind, kUnique + 1, 2999, kMotion, 30);
    // Kind and unique number both have to match: 13 with 77 finds nobody, just as 12 with 78 did
    // not.
    g_Pc.OnSM_309(kKind + 1, kUnique, 2001, kMotion, 30);
    g_Pc.OnSM_309(-1, -1, 2001, kMotion, 30);
    EXPECT_TRUE(TakeSends().empty());
    EXPECT_TRUE(TakeAddedCombatText().empty());
    EXPECT_TRUE(TakeAddedEffects().empty());
    EXPECT_TRUE(types.Systems(14).empty());
}

TEST_F(PcHitsTest, ReactionsAndEffectsOnOneCharacter) {
    Arrive(2001, 3 * W + 4, 0);
    struct Case {
        int id;
        uint8_t kind;
        Lines effects;
    };
    // Kind 2 starts two effects, and kinds 3 and 4 one each. An absent id and the id -1 start
    // none.
    const Case cases[] = {
        {kOwnId, 2, {Effect(0, 77, 99, 10.0, kOwnId, -1), Effect(0, 152, 99, 10.0, kOwnId, -1)}},
        {2001, 3, {Effect(0, 152, 99, 10.0, 2001, -1)}},
        {2001, 4, {Effect(0, 295, 99, 30.0, 2001, -1)}},
        {2999, 2, {}},
        {-1, 4, {}},
    };
    for (const Case& c : cases) {
        g_Pc.OnSM_403(Msg403(c.id, c.kind, 1).data());
        EXPECT_EQ(TakeAddedEffects(), c.effects) << c.id << " kind " << int(c.kind);
    }
    // Outside the world nothing starts.
    g_App.m_nGameMode = CClientApp::kModeWorldLoaded;
    g_Pc.OnSM_403(Msg403(kOwnId, 2, 1).data());
    EXPECT_TRUE(TakeAddedEffects().empty());
    // The reactions below are to run in the world mode again.
    g_App.m_nGameMode = CClientApp::kModeWorld;

    // Other kinds are reactions: pose byte by kind 0 and 1, left by others.
    CCharacter& other = Chr(2001);
    struct Reaction {
        uint8_t kind, flag;
        uint8_t poseByte;
        int action;
        uint8_t firstPhase;
    };
    // The order of the rows matters, as the pose byte carries over. Kind 0 sets 1, kind 1 sets 2
    // and kind 9 leaves the 2. In the last row kind 0 comes with flag 2 and the byte stays 2, so
    // the kind alone does not write it. firstPhase is 1 for flag 1 and 0 for the other flags
    // tried.
    const Reaction reactions[] = {
        {0, 1, 1, 403, 1}, {1, 1, 2, 403, 1}, {9, 1, 2, 403, 1}, {1, 0, 2, 403, 0}, {0, 2, 2, 403, 0},
    };
    other.m_Action.Clear();
    for (const Reaction& r : reactions) {
        g_Pc.OnSM_403(Msg403(2001, r.kind, r.flag).data());
        EXPECT_EQ(other.m_pPcState->flags[9], r.poseByte) << int(r.kind) << "/" << int(r.flag);
        EXPECT_EQ(other.m_Action.code, r.action) << int(r.kind);
        EXPECT_EQ(other.m_Action.firstPhase, r.firstPhase) << int(r.kind) << "/" << int(r.flag);
    }
    g_Pc.OnSM_403(Msg403(kOwnId, 1, 1).data());
    // The byte lies in the state block that SetUp made for the own character; without the block
    // there would be nothing to read.
    EXPECT_EQ(g_Pc.m_MyCharacter.m_pPcState->flags[9], 2);
    g_Pc.OnSM_403(Msg403(2999, 0, 1).data()); // absent: nothing
    EXPECT_TRUE(TakeAddedEffects().empty());
}

TEST_F(PcHitsTest, PlayerTargetRecordsFollowTheirPlayer) {
    Arrive(2001, 3 * W + 4, 0);
    Arrive(2002, 3 * W + 6, 0);
    CharAction target;
    g_Pc.MakeTargetAction(target, 2001);
    ASSERT_EQ(target.uniq, 2001);

    // It moves: the record follows.
    Entry(2001).nCell = 6 * W + 2;
    Chr(2001).m_matWorld.m[3][0] = 20.0f;
    Chr(2001).m_matWorld.m[3][2] = 52.0f;
    // Works on a copy, because the original record is the starting point of every case further
    // down.
    CharAction record = target;
    EXPECT_TRUE(g_Pc.RefreshPcTarget(record));
    EXPECT_EQ(record.cellX, 2);
    EXPECT_EQ(record.cellZ, 6);
    EXPECT_EQ(record.step[0], 20.0f);
    EXPECT_EQ(record.step[2], 52.0f);

    // The own records.
    CharAction own;
    g_Pc.MakeTargetAction(own, kOwnId);
    // Cell 35 is column 3 and row 2. Only the first coordinate is moved, to 3 * 8 + 4 = 28, and
    // that one is checked.
    g_Pc.m_MyEntry.nCell = 2 * W + 3;
    g_Pc.m_MyCharacter.m_matWorld.m[3][0] = 28.0f;
    EXPECT_TRUE(g_Pc.RefreshPcTarget(own));
    EXPECT_EQ(own.cellX, 3);
    EXPECT_EQ(own.cellZ, 2);
    EXPECT_EQ(own.step[0], 28.0f);
    CharAction nobody;
    g_Pc.MakeTargetAction(nobody, -1);
    const CharAction kept = nobody;
    EXPECT_TRUE(g_Pc.RefreshPcTarget(nobody));
    EXPECT_EQ(std::memcmp(&nobody, &kept, sizeof(kept)), 0) << "-1 keeps the record as it is";
    // The death of the own character refuses every refresh tried here, even the record with -1
    // that held a moment ago.
    g_Pc.m_MyCharacter.m_Action.code = CharAction::kDeath;
    EXPECT_FALSE(g_Pc.RefreshPcTarget(own));
    EXPECT_FALSE(g_Pc.RefreshPcTarget(nobody));
    // Otherwise the cases below would all fail for the own death and not for their own reason.
    g_Pc.m_MyCharacter.m_Action.Clear();

    // Records that no longer hold.
    struct Case {
        const char* what;
        // Some of these change the record and others the player. They capture nothing, so a plain
        // function pointer can hold them.
        void (*spoil)(CharAction&);
    };
    const Case cases[] = {
        {"dead", [](CharAction&) { Chr(2001).m_Action.code = CharAction::kDeath; }},
        {"another index", [](CharAction& r) { r.kind = g_Pc.FindPcIndex(2002); }},
        {"not created", [](CharAction&) { Chr(2001).m_bActive = 0; }},
        {"gone", [](CharAction&) { g_Pc.RemovePc(2001); }},
        {"never there", [](CharAction& r) { r.uniq = 2999; }},
    };
    for (const Case& c : cases) {
        CharAction r = target;
        c.spoil(r);
        // Copied after the spoiling, so the comparison shows that a refused refresh writes nothing
        // into the record.
        const CharAction before = r;
        EXPECT_FALSE(g_Pc.RefreshPcTarget(r)) << c.what;
        EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0) << c.what;
        // The fourth case removes the player for good, after which Chr(2001) would index past the
        // table. In the earlier cases the player is revived and made active for the next one.
        if (g_Pc.FindPcIndex(2001) < CPcManager::kMaxPcs) {
            Chr(2001).m_Action.Clear();
            Chr(2001).m_bActive = 1;
        }
    }
}

// The own attack follows its target each step and ends when the target
// goes.
TEST_F(PcHitsTest, TheOwnAttackFollowsItsTarget) {
    Arrive(2001, 3 * W + 4, 0);
    PlaceNpc(12, 77, 5 * W + 5);
    CMyCharacter& me = g_Pc.m_MyCharacter;

    CharAction onPlayer;
    g_Pc.MakeTargetAction(onPlayer, 2001);
    // The record becomes the running action, which is what RefreshActionTarget brings up to date
    // in place.
    me.m_Action = onPlayer;
    Entry(2001).nCell = 4 * W + 4;
    EXPECT_TRUE(me.RefreshActionTarget());
    EXPECT_EQ(me.m_Action.cellZ, 4);

    CharAction onNpc{};
    onNpc.Clear();
    onNpc.code = 294;
    // This value sends the lookup to the map's NPC table, where kind and uniq have to match an
    // NPC. PlaceNpc gives its NPCs the same race of -1.
    onNpc.target = -1; // an NPC's race
    onNpc.kind = 12;
    onNpc.uniq = 77;
    me.m_Action = onNpc;
    // PlaceNpc used slot 0, so this moves the target one row on, from row 5 to row 6.
    g_Map.m_NpcInfo[0].cell = 6 * W + 5;
    EXPECT_TRUE(me.RefreshActionTarget());
    EXPECT_EQ(me.m_Action.cellZ, 6);

    // A dead NPC takes no further blow: the attack ends with its motion.
    g_Map.m_NpcTable[0].m_Action.code = 298;
    EXPECT_FALSE(me.RefreshActionTarget());
    // A failed refresh alone does not stop the attack; ContinueAttack is the step that clears the
    // action.
    me.ContinueAttack();
    EXPECT_EQ(me.m_Action.code, 0);

    // Other actions are left alone.
    me.m_Action.Clear();
    // The action names player 2999, who does not exist. The refresh still succeeds, because a code
    // such as 257 is no attack and its target is not looked up.
    me.m_Action.code = 257;
    me.m_Action.uniq = 2999;
    EXPECT_TRUE(me.RefreshActionTarget());
}

} // namespace pchits
