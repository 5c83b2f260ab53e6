// Skill use (377) and its playback: the effects of the skill rows for the
// own character and another player, lines, areas and the ground fan, the
// own timers and name strip, leaps with their cells, occupancy and unite
// partner, interrupted uses, NPC skill actions and absent characters; on a
// map of 32 cells a row.
#include "SkillFixture.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/ScopedEffectTypes.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pcskilluse {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using effecttest::ScopedEffectTypes;
using effecttest::TakeAddedEffects;
using skilltest::SkillRow;

constexpr int W = 32;
constexpr int kOwnId = 1000;
constexpr int kOtherId = 2000;
constexpr int kThirdId = 2100;
constexpr int kOwnX = 16, kOwnZ = 16;
constexpr int kOwnCell = kOwnZ * W + kOwnX;
constexpr int kNpcKind = 41;
constexpr int kNpcId = 700;
constexpr int kMotion = 110;
// Ten frames of 64 ms.
constexpr int kFrames = 10;
constexpr float kT = 0.64f;

int Cell(int x, int z) {
    return z * W + x;
}

void Put(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

Bytes Msg260(int id, int cell) {
    Bytes m(164, 0);
    m[0] = 260 & 0xFF;
    m[1] = 260 >> 8;
    Put(m, 8, id);
    Put(m, 12, cell);
    std::memcpy(m.data() + 20, "Tamsin", 6);
    Put(m, 36, 1);
    Put(m, 108, -1);
    m[139] = 2;
    return m;
}

std::string Fx(double delay, int set, int kind, double life, int unique, int index) {
    char line[128];
    std::snprintf(line, sizeof(line), "CEffectManager::AddEffect(%.2f,%d,%d,%.1f,%d,%d)", delay, set, kind,
                  life, unique, index);
    return line;
}

// The busy instance slots' positions, in slot order (read before they are taken).
std::vector<plat::Vec3> EffectPositions() {
    std::vector<plat::Vec3> out;
    for (const CEffectInstance& inst : g_EffectManager.m_Instance)
        if (!inst.IsFree())
            out.push_back({inst.m_vPos[0], inst.m_vPos[1], inst.m_vPos[2]});
    return out;
}

class PcSkillUseTest : public skilltest::SkillFixture {
protected:
    void SetUp() override {
        SkillFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_dwSavedFrame = LoadFrameTime();
        StoreFrameTime(40000);
        g_Map.m_nMapSize = W / 2;
        m_nSavedOwnIndex = g_Pc.m_MyCharacter.m_nTableIndex;
        g_Pc.m_MyCharacter.m_nTableIndex = CPcManager::kOwnIndex;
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
        for (int m = 0; m < 2; ++m) {
            m_SavedRow[m] = g_Player_Manager.m_Motions[m][kMotion];
            g_Player_Manager.m_Motions[m][kMotion] = {3, -1, kFrames};
        }
        m_SavedNpcRow = g_EffectManager.m_NpcEffect[kNpcKind];
        m_SavedSilentRow = g_EffectManager.m_NpcEffect[58];
        Reset();
    }
    void TearDown() override {
        Reset();
        g_EffectManager.m_NpcEffect[kNpcKind] = m_SavedNpcRow;
        g_EffectManager.m_NpcEffect[58] = m_SavedSilentRow;
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_MyCharacter.m_nTableIndex = m_nSavedOwnIndex;
        for (int m = 0; m < 2; ++m)
            g_Player_Manager.m_Motions[m][kMotion] = m_SavedRow[m];
        if (m_bOwnNpcInfo)
            g_Player_Manager.m_pNpcModelInfo.reset();
        if (m_bOwnPcInfo)
            g_Player_Manager.m_pPcModelInfo.reset();
        g_Map.m_nMapSize = 0;
        StoreFrameTime(m_dwSavedFrame);
        g_App.m_nGameMode = m_nSavedMode;
        SkillFixture::TearDown();
    }
    // The own character at (16, 16) facing -z; nobody else; flat ground.
    void Reset() {
        g_Pc.ClearAllPcs();
        g_Pc.ResetState(0);
        g_Pc.m_nMapWidth = W;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nCell = g_Pc.m_MyEntry.nPrevCell = kOwnCell;
        g_Pc.m_nMyGridCell = kOwnCell;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nJob = 0;
        CMyCharacter& me = g_Pc.m_MyCharacter;
        me.m_LinkInfo.Clear();
        me.m_Action.Clear();
        me.m_NextAction.Clear();
        me.m_EventAction.Clear();
        me.m_Pos.SetCell(kOwnX, kOwnZ);
        me.m_matWorld = plat::Matrix4::Identity();
        me.m_matWorld.m[3][0] = kOwnX * 8.0f + 4.0f;
        me.m_matWorld.m[3][2] = kOwnZ * 8.0f + 4.0f;
        me.m_fHeading = 0.0f;
        me.m_nMotion = kMotion;
        g_SkillManager.m_nSkillCount = 0;
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcTable[i].Remove();
            g_Map.m_NpcInfo[i] = NpcInfo{};
        }
        g_Map.m_nNpcCount = 0;
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
        for (int z = 0; z < W; ++z)
            for (int x = 0; x < W; ++x)
                g_Map.m_HeightGrid[z][x] = HeightCell{};
        g_Camera.m_byShakeState = 0;
        for (CSkillNameStrip::Slot& slot : g_InterfaceManager.m_SkillNameStrip.m_Slot)
            slot = CSkillNameStrip::Slot{};
        TakeAddedEffects();
        TakeObservedCalls();
    }
    // Another player at the cell, in view, in its skill motion.
    static CCharacter& Arrive(int id, int cell) {
        g_Pc.OnSM_260(Msg260(id, cell).data());
        CCharacter& chr = Chr(id);
        chr.m_bInView = 1;
        chr.m_nMotion = kMotion;
        chr.m_matWorld = plat::Matrix4::Identity();
        chr.m_matWorld.m[3][0] = static_cast<float>(cell % W) * 8.0f + 4.0f;
        chr.m_matWorld.m[3][2] = static_cast<float>(cell / W) * 8.0f + 4.0f;
        TakeAddedEffects();
        TakeObservedCalls();
        return chr;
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
        ++g_Map.m_nNpcCount;
    }
    static bool StripShows() { return g_InterfaceManager.m_SkillNameStrip.m_Slot[0].fLife >= 0.0f; }

    int m_nSavedMode = 0;
    uint32_t m_dwSavedFrame = 0;
    int m_nSavedOwnIndex = -1;
    bool m_bOwnNpcInfo = false;
    bool m_bOwnPcInfo = false;
    MotionRow m_SavedRow[2];
    NpcEffectRow m_SavedNpcRow{};
    NpcEffectRow m_SavedSilentRow{};
};

// The rows' effects for the own caster (motion 0.64 s) at another player.
TEST_F(PcSkillUseTest, SkillRowsStartTheirEffects) {
    const int o = kOwnId, t = kOtherId;
    struct Case {
        int skill;
        Lines effects;
        bool shake = false;
    };
    Lines streams;
    const int kinds[9] = {5, 27, 25, 28, 22, 24, 23, 6, 26};
    for (int i = 0; i < 9; ++i)
        streams.push_back(Fx(0.05 * (i + 1), 62, kinds[i], 0.4, t, -1));
    streams.push_back(Fx(0.45, 64, 0, 1.0, t, -1));
    Lines series = {Fx(0, 112, 0, 1.5, o, -1), Fx(0, 117, 0, 1.5, t, -1)};
    for (int k = 0; k < 7; ++k)
        series.push_back(Fx(0.25 + 0.2 * k, 118 + k, 0, 1.5, t, -1));
    const Case cases[] = {
        // The target's effect starts before the motion ends: T - 1.0 < 0.
        {2, {Fx(0, 15, 0, kT, o, -1), Fx(kT - 1.0, 8, 0, 1.5, t, -1)}, true},
        {3, {Fx(kT, 43, 0, kT + 0.5, o, -1)}},
        {13, {Fx(0, 192, 0, 1.5, o, -1), Fx(0.3, 193, 0, 1.5, t, -1)}},
        {39, {Fx(kT, 396, 1, 0.4, t, -1)}},
        {89, {Fx(kT, 396, 12, 0.4, t, -1), Fx(kT + 0.4, 397, 0, 1.0, t, -1)}, true},
        {20, {Fx(0, 402, 0, 2.0, t, -1)}},
        {507, {Fx(0, 247, 0, 3.0, o, -1)}},
        {355, {Fx(0, 225, 18, 3.0, o, -1), Fx(0, 225, 19, 3.0, o, -1)}},
        {55, streams},
        {160, series, true},
        {150, {}}, // NPC targets only
        {107, {}}, // no row
    };
    Arrive(kOtherId, Cell(16, 10));
    for (const Case& c : cases) {
        g_Camera.m_byShakeState = 0;
        g_Pc.PlaySkillAction(c.skill, -1, kOwnId, -1, kOtherId, 0);
        EXPECT_EQ(TakeAddedEffects(), c.effects) << c.skill;
        EXPECT_EQ(g_Camera.m_byShakeState != 0, c.shake) << c.skill;
    }
}

// Skill 100 flies effect 201 at jobs 11 and 12, else effect 1; an NPC
// target counts the own character's job. Skill 454 summons kind 296.
TEST_F(PcSkillUseTest, SpecialRows) {
    Arrive(kOtherId, Cell(16, 10));
    PlaceNpc(kNpcKind, kNpcId, Cell(20, 20));
    const struct {
        int job, ownJob, kind, id, set;
    } cases[] = {
        {11, 0, -1, kOtherId, 201},     {12, 0, -1, kOtherId, 201},   {3, 12, -1, kOtherId, 1},
        {3, 11, kNpcKind, kNpcId, 201}, {11, 3, kNpcKind, kNpcId, 1},
    };
    for (const auto& c : cases) {
        Entry(kOtherId).nJob = c.job;
        g_Pc.m_MyEntry.nJob = c.ownJob;
        g_Pc.PlaySkillAction(100, -1, kOwnId, c.kind, c.id, 0);
        EXPECT_EQ(TakeAddedEffects(),
                  (Lines{Fx(kT, c.set, 12, 0.4, c.id, c.kind), Fx(kT + 0.5, 2, 0, 0.4, c.id, c.kind)}))
            << c.job << " " << c.ownJob << " " << c.kind;
    }

    g_Pc.PlaySkillAction(454, -1, kOwnId, kNpcKind, kNpcId, 0);
    EXPECT_EQ(TakeAddedEffects(),
              (Lines{Fx(1.0, 239, 0, 3.0, kNpcId, kNpcKind), Fx(0, 226, 0, 3.0, kNpcId, kNpcKind)}));
    EXPECT_LT(g_Map.FindNpcByKindAndMaster(296, kOwnId), CMapBase::kNpcSlots);
}

// A line puts one effect every 12 units from 4 in front of the caster to
// the target's feet, then the end effects.
TEST_F(PcSkillUseTest, LinesByDistance) {
    const struct {
        int skill, set, end;
        float delay;
    } skills[] = {{66, 476, 477, 0.8f}, {103, 30, 26, 0.0f}};
    const struct {
        float distance;
        int n;
    } distances[] = {{11.0f, 0}, {12.0f, 1}, {40.0f, 3}};
    CCharacter& target = Arrive(kOtherId, Cell(16, 2));
    // The line starts at the own cell's centre, 4 further along -z.
    const plat::Vec3 a{kOwnX * 8.0f + 4.0f, 0.0f, kOwnZ * 8.0f + 4.0f - 4.0f};
    for (const auto& s : skills)
        for (const auto& d : distances) {
            target.m_matWorld.m[3][2] = a.z - d.distance;
            g_Pc.PlaySkillAction(s.skill, -1, kOwnId, -1, kOtherId, 0);
            const std::vector<plat::Vec3> where = EffectPositions();
            Lines want;
            for (int i = 0; i < d.n; ++i)
                want.push_back(Fx(kT + s.delay + 0.25 * i / d.n, s.set, 1, 0.4, kOtherId, -1));
            want.push_back(Fx(kT + s.delay + 0.25, s.set, 1, 0.4, kOtherId, -1));
            want.push_back(Fx(kT + s.delay + 0.25, s.end, 0, 0.4, kOtherId, -1));
            EXPECT_EQ(TakeAddedEffects(), want) << s.skill << " at " << d.distance;
            ASSERT_EQ(where.size(), want.size());
            for (int i = 0; i < d.n; ++i)
                EXPECT_NEAR(where[static_cast<size_t>(i)].z, a.z - d.distance * static_cast<float>(i) / d.n,
                            1e-3)
                    << s.skill << " " << i;
            EXPECT_NEAR(where[static_cast<size_t>(d.n)].z, a.z - d.distance, 1e-3) << s.skill;
        }
}

// Skill 128's area: every cell with x + z odd within the radius of the own
// level, on the map, at the centre's height; then the shower.
TEST_F(PcSkillUseTest, AreaAroundTheTarget) {
    AddSkill({128, 255, 0, 1});
    const struct {
        int x, z, level, cells;
    } cases[] = {
        {10, 10, 1, 12}, // 5 x 5 around an even centre
        {0, 10, 1, 7},   // cut by the map's left edge
        {31, 31, 2, 4},  // the far corner
        {10, 10, 0, 112} // not learned: radius 7, 15 x 15
    };
    for (const auto& c : cases) {
        g_SkillManager.m_nLevel[0] = c.level;
        PlaceNpc(kNpcKind, kNpcId, Cell(c.x, c.z));
        g_Map.m_HeightGrid[c.z][c.x].height = 6;
        g_Pc.PlaySkillAction(128, -1, kOwnId, kNpcKind, kNpcId, 0);
        int cells = 0;
        for (const CEffectInstance& inst : g_EffectManager.m_Instance) {
            if (inst.IsFree() || inst.m_nSet != 186)
                continue;
            ++cells;
            const int x = static_cast<int>(inst.m_vPos[0]) / 8, z = static_cast<int>(inst.m_vPos[2]) / 8;
            EXPECT_EQ((x + z) % 2, 1) << x << "," << z;
            EXPECT_TRUE(x >= 0 && x < W && z >= 0 && z < W) << x << "," << z;
            EXPECT_EQ(inst.m_nKind, 98);
            EXPECT_FLOAT_EQ(inst.m_vPos[1], 7.0f);
        }
        EXPECT_EQ(cells, c.cells) << c.x << "," << c.z << " level " << c.level;
        const Lines added = TakeAddedEffects();
        EXPECT_EQ(added.size(), static_cast<size_t>(c.cells + 6)) << "three waves of two";
        g_Map.m_NpcInfo[0] = NpcInfo{};
        g_Map.m_HeightGrid[c.z][c.x].height = 0;
    }
}

// Skill 4's fifteen particle systems: type 55 on water, 23 on land.
TEST_F(PcSkillUseTest, GroundFanByGroundKind) {
    ScopedEffectTypes types(100);
    for (const auto& [surface, type] : {std::pair{2, 55}, std::pair{0, 23}}) {
        g_Map.m_HeightGrid[kOwnZ][kOwnX].surface = static_cast<uint8_t>(surface);
        g_Pc.PlaySkillAction(4, -1, kOwnId, -1, kOwnId, 0);
        EXPECT_EQ(ScopedEffectTypes::Systems(type).size(), 15u) << surface;
        EXPECT_EQ(ScopedEffectTypes::Systems(55 + 23 - type).size(), 0u) << surface;
        EXPECT_EQ(TakeAddedEffects(), (Lines{Fx(kT, 16, 0, 0.3, kOwnId, -1)}));
        g_ParticleManager.RemoveAllParticleSys();
    }
}

// The own caster starts the timers of the skill's timer kind and shows its
// name, also without a row; skill 100 does neither; another caster neither.
TEST_F(PcSkillUseTest, OwnTimersAndNameStrip) {
    const struct {
        int skill, timerKind, caster;
        bool delay, duration, on, strip;
    } cases[] = {
        {107, 0, kOwnId, true, false, false, true},   {2, 1, kOwnId, true, true, true, true},
        {3, 2, kOwnId, true, false, true, true},      {4, 7, kOwnId, false, false, false, true},
        {100, 0, kOwnId, false, false, false, false}, {2, 1, kOtherId, false, false, false, false},
    };
    Arrive(kOtherId, Cell(16, 10));
    for (const auto& c : cases) {
        g_SkillManager.m_nSkillCount = 0;
        AddSkill({c.skill});
        Row(c.skill).byTimerKind = static_cast<uint8_t>(c.timerKind);
        for (CSkillNameStrip::Slot& slot : g_InterfaceManager.m_SkillNameStrip.m_Slot)
            slot = CSkillNameStrip::Slot{};
        g_Pc.PlaySkillAction(c.skill, -1, c.caster, -1, kOwnId, 0);
        EXPECT_EQ(Row(c.skill).fDelayTimer != 0.0f, c.delay) << c.skill;
        EXPECT_EQ(Row(c.skill).fDurationTimer != 0.0f, c.duration) << c.skill;
        EXPECT_EQ(Row(c.skill).bOn == 1, c.on) << c.skill;
        EXPECT_EQ(StripShows(), c.strip) << c.skill;
        TakeAddedEffects();
        g_ParticleManager.RemoveAllParticleSys();
    }
}

// An outcome other than 0 and 4 only stops the caster: no effect, no name,
// no timer.
TEST_F(PcSkillUseTest, InterruptedUseResetsTheCaster) {
    AddSkill({2});
    CCharacter& other = Arrive(kOtherId, Cell(16, 10));
    for (int caster : {kOwnId, kOtherId}) {
        CCharacter& chr = caster == kOwnId ? static_cast<CCharacter&>(g_Pc.m_MyCharacter) : other;
        chr.m_Action.code = 257;
        chr.m_NextAction.code = 294;
        g_Pc.OnSM_377(0x31, 2, -1, caster, -1, kOtherId); // outcome 1, variant 3
        EXPECT_EQ(chr.m_Action.code, 0) << caster;
        EXPECT_EQ(chr.m_NextAction.code, 0) << caster;
        EXPECT_EQ(TakeAddedEffects(), Lines{}) << caster;
        EXPECT_FALSE(StripShows());
        EXPECT_EQ(Row(2).fDelayTimer, 0.0f);
    }
}

// A leap moves the caster's cell and occupancy and its unite partner
// before the effects, and carries the offset to the landing cell.
TEST_F(PcSkillUseTest, LeapMovesTheCasterAndItsPartner) {
    CCharacter& other = Arrive(kOtherId, Cell(4, 5));
    Arrive(kThirdId, Cell(20, 20));
    const int from = Cell(4, 5), to = Cell(7, 3);
    g_Map.m_HeightGrid[5][4].height = 2;
    g_Map.m_HeightGrid[3][7].height = 9;
    g_Map.m_OccupancyGrid[4][5].Set(13, 0, kOtherId);
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = kOtherId;

    g_Pc.OnSM_377(0, 403, -1, kOtherId, to, -1);
    EXPECT_EQ(Entry(kOtherId).nCell, to);
    EXPECT_EQ(Entry(kOtherId).nPrevCell, from);
    EXPECT_EQ(g_Map.m_OccupancyGrid[4][5].type, 0);
    EXPECT_TRUE(g_Map.m_OccupancyGrid[7][3].IsOccupiedBy(0, kOtherId));
    EXPECT_EQ(g_Map.m_OccupancyGrid[7][3].type, 13);
    // The own character goes with its partner.
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, to);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Pos.cell[0].cellX, 7);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Pos.cell[0].cellZ, 3);
    // The record: skill and offset (3 * 8, 9 - 2, -2 * 8), and the row's effect on the caster.
    EXPECT_EQ(other.m_Action.skill, 403);
    EXPECT_FLOAT_EQ(other.m_Action.step[0], 24.0f);
    EXPECT_FLOAT_EQ(other.m_Action.step[1], 7.0f);
    EXPECT_FLOAT_EQ(other.m_Action.step[2], -16.0f);
    EXPECT_EQ(TakeAddedEffects(), Lines{Fx(0, 228, 0, 3.0, kOtherId, -1)});

    // The own leap takes its partner along.
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = kThirdId;
    g_Pc.OnSM_377(0, 15, -1, kOwnId, Cell(9, 9), -1);
    EXPECT_EQ(g_Pc.m_MyEntry.nCell, Cell(9, 9));
    EXPECT_EQ(g_Pc.m_MyEntry.nPrevCell, to);
    EXPECT_EQ(g_Pc.m_nMyGridCell, Cell(9, 9));
    EXPECT_EQ(Entry(kThirdId).nCell, Cell(9, 9));
    EXPECT_EQ(Entry(kThirdId).nPrevCell, Cell(9, 9));
    EXPECT_EQ(Chr(kThirdId).m_Pos.cell[0].cellX, 9);

    // A landing cell off the map changes nothing and shows nothing.
    for (int cell : {-1, W * W, 0x7FFFFFFF}) {
        g_Pc.OnSM_377(0, 15, -1, kOtherId, cell, -1);
        EXPECT_EQ(Entry(kOtherId).nCell, to) << cell;
        EXPECT_EQ(g_Pc.m_MyEntry.nCell, Cell(9, 9)) << cell;
        EXPECT_EQ(TakeAddedEffects(), Lines{}) << cell;
    }
}

// NPC skill actions: the missile and impact of the NPC's row, none for kind
// 58 and none for kinds outside the table or absent NPCs.
TEST_F(PcSkillUseTest, NpcSkillActions) {
    g_EffectManager.m_NpcEffect[kNpcKind] = {kNpcKind, -1, -1, -1, -1, 301, 302};
    g_EffectManager.m_NpcEffect[58] = {58, -1, -1, -1, -1, 303, 304};
    Arrive(kOtherId, Cell(16, 10));
    PlaceNpc(kNpcKind, kNpcId, Cell(20, 20), 0);
    PlaceNpc(58, kNpcId + 1, Cell(22, 20), 1);
    g_Pc.PlaySkillAction(-1, kNpcKind, kNpcId, -1, kOtherId, 0);
    EXPECT_EQ(TakeAddedEffects(),
              (Lines{Fx(0.3, 301, 12, 0.4, kOtherId, -1), Fx(0.7, 302, 0, 1.0, kOtherId, -1)}));
    const struct {
        int kind, id, targetKind, target;
    } silent[] = {
        {58, kNpcId + 1, -1, kOtherId}, {kNpcKind, kNpcId + 5, -1, kOtherId}, {650, kNpcId, -1, kOtherId},
        {-7, kNpcId, -1, kOtherId},     {kNpcKind, kNpcId, -1, kThirdId},     {kNpcKind, kNpcId, 12, 5},
    };
    for (const auto& c : silent) {
        g_Pc.PlaySkillAction(-1, c.kind, c.id, c.targetKind, c.target, 0);
        EXPECT_EQ(TakeAddedEffects(), Lines{}) << c.kind << " " << c.id << " " << c.target;
    }
}

// An absent caster or target shows nothing and starts no timer; 377 from a
// caster out of view gives it no action and shows nothing.
TEST_F(PcSkillUseTest, AbsentCasterOrTarget) {
    AddSkill({2});
    CCharacter& other = Arrive(kOtherId, Cell(16, 10));
    const struct {
        int caster, targetKind, target;
    } cases[] = {{kThirdId, -1, kOtherId}, {kOwnId, -1, kThirdId}, {kOwnId, kNpcKind, kNpcId}};
    for (const auto& c : cases) {
        g_Pc.PlaySkillAction(2, -1, c.caster, c.targetKind, c.target, 0);
        g_Pc.OnSM_377(0, 2, -1, c.caster, c.targetKind, c.target);
        EXPECT_EQ(TakeAddedEffects(), Lines{}) << c.caster << " " << c.target;
        EXPECT_EQ(Row(2).fDelayTimer, 0.0f);
        EXPECT_FALSE(StripShows());
    }
    other.m_bInView = 0;
    g_Pc.OnSM_377(0, 2, -1, kOtherId, -1, kOwnId);
    EXPECT_EQ(TakeAddedEffects(), Lines{});
    EXPECT_NE(other.m_Action.skill, 2);
}

// The own use at another player: the combat clock runs for target types 4
// and 5 only, and the use plays.
TEST_F(PcSkillUseTest, OwnUseAtAPlayerRunsTheCombatClock) {
    Arrive(kOtherId, Cell(16, 10));
    for (const auto& [type, runs] : {std::pair{4, true}, std::pair{5, true}, std::pair{1, false}}) {
        g_SkillManager.m_nSkillCount = 0;
        AddSkill({2});
        Row(2).nTargetType = type;
        g_dwPlayerCombatTime = 0;
        g_Pc.OnSM_377(0x40, 2, -1, kOwnId, -1, kOtherId); // variant 4, outcome 0
        EXPECT_EQ(g_dwPlayerCombatTime != 0, runs) << type;
        EXPECT_EQ(TakeAddedEffects().size(), 2u) << type;
        EXPECT_TRUE(StripShows());
        EXPECT_NE(Row(2).fDelayTimer, 0.0f);
    }
    g_dwPlayerCombatTime = 0;
}

} // namespace pcskilluse
