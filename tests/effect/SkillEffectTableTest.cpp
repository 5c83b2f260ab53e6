// NPC attack effects: every NPC kind and attack kind against the rows of
// SkillEffectRows.txt, on a small world with one NPC, the own character and
// a table player; and the edge cases of the table.
#include "EffectInstanceFixture.h"
#include "SkillEffectRows.h"
#include "fixtures/ScopedEffectTypes.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace effecttest;
using namespace skfxtest;

namespace {

constexpr int kSkfxSlot = 9;
constexpr int kSkfxNpcId = 4400;
constexpr int kSkfxTableId = 2002;
constexpr int kSkfxTableIndex = 5;
// Neither the own character nor the table player has this id, so World leaves its target unknown.
constexpr int kSkfxAbsentId = 3003;
constexpr int kSkfxMapWidth = 64;
constexpr int kSkfxMotion = 1;
constexpr int kSkfxFrames = 17; // 17 x 84 ms
constexpr int kSkfxAni = 1790;  // NPC animation row; table index 600 + 1790
constexpr int kSkfxBones = 4;
// Bits 0 to 2, one for each attachment slot that the tests fill.
constexpr int kSkfxAllBones = 7;
constexpr float kSkfxFacing = 0.7f;
const plat::Vec3 kSkfxNpcPos{164.0f, 12.0f, 244.0f};

// The same layout that Expect takes apart for the checkerboard: (12, 25) gives 25 * 64 + 12 =
// 1612.
int SkfxCell(int x, int z) {
    return z * kSkfxMapWidth + x;
}

// Key f of bone b.
plat::Vec3 SkfxKey(int b, int f) {
    // The coordinates depend on both bone and key, so reading a neighbouring bone or frame gives
    // another position. Bone 1 at key 17 is (18, 10.5, -14).
    return {static_cast<float>(b + f), 2.0f * b + 0.5f * f, 3.0f * b - f};
}

// Life and delay are printed to five decimals, in line with the 1e-5 tolerance in Mismatch, so a
// reported difference can be seen in the text.
std::string SkfxDescribe(const WantEffect& w) {
    char line[200];
    std::snprintf(line, sizeof(line), "E(%d/%d/%.5f) after %.5f on (%d,%d) at (%.3f,%.3f,%.3f) yaw %.4f",
                  w.set, w.kind, w.life, w.delay, w.unique, w.index, w.pos.x, w.pos.y, w.pos.z, w.yaw);
    return line;
}

bool SkfxNear(const plat::Vec3& a, const plat::Vec3& b, double tol) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// Runs the real effect code against global managers and compares what it started with what Expect
// derives from the rows. A run sets the bones and the NPC, clears earlier effects, calls
// PlaySkillEffect, and then compares. The globals outlive a test, so SetUp's changes to them are
// undone in TearDown.
class SkillEffectTableTest : public EffectInstanceFixture {
protected:
    void SetUp() override {
        EffectInstanceFixture::SetUp();
        m_types = std::make_unique<ScopedEffectTypes>(100);
        m_savedWidth = g_Pc.m_nMapWidth;
        g_Pc.m_nMapWidth = kSkfxMapWidth;
        // Heights run from 0 to 16 and differ between neighbouring cells, so a checkerboard effect
        // that takes its height from the cell beside it does not match.
        for (int z = 0; z < kSkfxMapWidth; ++z)
            for (int x = 0; x < kSkfxMapWidth; ++x)
                g_Map.m_HeightGrid[z][x].height = static_cast<int16_t>((x * 3 + z * 5) % 17);

        // Every NPC model: motion 1 of 17 frames, bones 1..3 on slots 0..2.
        CResAni& ani = g_Player_Manager.m_Anis[Player_Manager::kNpcAniBase + kSkfxAni];
        ani.m_nBoneCount = kSkfxBones;
        // One more than the motion's frame count, because the keys run from 0 to 17 inclusive and
        // World expects the bone at key 17.
        ani.m_nFrameCount = kSkfxFrames + 1;
        ani.m_Bones.assign(kSkfxBones, AniBone{});
        for (int b = 0; b < kSkfxBones; ++b)
            for (int f = 0; f <= kSkfxFrames; ++f) {
                const plat::Vec3 p = SkfxKey(b, f);
                ani.m_Bones[static_cast<size_t>(b)].keys.push_back({0.0f, 0.0f, 0.0f, 1.0f, p.x, p.y, p.z});
            }
        SetMotionFrames(kSkfxFrames);
        SetBones(kSkfxAllBones);

        // The own character and the table player stand in different cells, (12, 25) and (60, 62),
        // so a board around the wrong one shows. The second is near the map's edge, which makes
        // each board around it a clipped one.
        g_Pc.m_MyEntry.nCell = SkfxCell(12, 25);
        PcTableEntry& entry = g_Pc.m_PcTable[kSkfxTableIndex];
        entry.nUnique = kSkfxTableId;
        entry.nCell = SkfxCell(60, 62);
        CCharacter& pc = g_Pc.m_PcCharacter[kSkfxTableIndex];
        pc.m_bPC = 1;
        pc.m_nTableIndex = kSkfxTableIndex;
        PlaceCharacter(pc, 300.0f, 5.0f, 420.0f);
        PutNpc(0);
    }
    void TearDown() override {
        // The effect types go first and the base fixture last, the reverse of the order in SetUp.
        m_types.reset();
        g_Map.m_NpcInfo[kSkfxSlot] = NpcInfo{};
        CCharacter& npc = g_Map.m_NpcTable[kSkfxSlot];
        npc.m_matWorld = plat::Matrix4::Identity();
        npc.m_nAniIdx = -1;
        npc.m_nMotion = 0;
        npc.m_fHeading = 0.0f;
        CResAni& ani = g_Player_Manager.m_Anis[Player_Manager::kNpcAniBase + kSkfxAni];
        ani.m_Bones.clear();
        ani.m_nBoneCount = 0;
        ani.m_nFrameCount = 0;
        CPcManager::InitPcEntry(g_Pc.m_PcTable[kSkfxTableIndex]);
        g_Pc.m_PcCharacter[kSkfxTableIndex].m_matWorld = plat::Matrix4::Identity();
        for (int z = 0; z < kSkfxMapWidth; ++z)
            for (int x = 0; x < kSkfxMapWidth; ++x)
                g_Map.m_HeightGrid[z][x].height = 0;
        g_Pc.m_nMapWidth = m_savedWidth;
        g_Camera.m_byShakeState = 0;
        EffectInstanceFixture::TearDown();
    }

    // May be called again within a test: assign replaces the earlier rows. All NPC models share
    // one animation row, so the kind alone does not change the motion time.
    static void SetMotionFrames(int nFrames) {
        for (int k = 0; k < Player_Manager::kNpcModelCount; ++k) {
            ChrModelInfo& info = g_Player_Manager.m_pNpcModelInfo[k];
            info.m_Motions.assign(ChrModelInfo::kNpcMotionCount, MotionRow{});
            // PutNpc plays this motion, so its frame count sets m in the rows: 17 frames of 84 ms
            // are 1.428 s.
            info.m_Motions[kSkfxMotion] = {kSkfxAni, -1, nFrames};
            info.m_Motions[3] = {kSkfxAni, -1, nFrames};
        }
    }
    // Attachment bone slot s (0..2) is bone s + 1 where bit s of the mask is set.
    static void SetBones(int nMask) {
        // An entry of 0 stands for no bone. Mask 7 gives 1, 2, 3, 0 and mask 4 gives 0, 0, 3, 0;
        // the fourth slot stays empty for the masks used here.
        for (int k = 0; k < Player_Manager::kNpcModelCount; ++k)
            for (int s = 0; s < 4; ++s)
                g_Player_Manager.m_pNpcModelInfo[k].m_nAttachBone[s] = (nMask >> s & 1) != 0 ? s + 1 : 0;
    }
    // The NPC of the kind at cell (20, 30), or none.
    static void PutNpc(int nKind, bool bPresent = true) {
        NpcInfo& info = g_Map.m_NpcInfo[kSkfxSlot];
        // Resetting the entry first is what makes an NPC absent. The character below is filled in
        // either way, so World can still read a motion time when bPresent is false.
        info = NpcInfo{};
        if (bPresent) {
            info.idx = nKind;
            info.uniq = kSkfxNpcId;
            info.cell = SkfxCell(20, 30);
        }
        CCharacter& npc = g_Map.m_NpcTable[kSkfxSlot];
        npc.m_bPC = 0;
        npc.m_nTableIndex = kSkfxSlot;
        npc.m_nMotion = kSkfxMotion;
        npc.m_nAniIdx = Player_Manager::kNpcAniBase + kSkfxAni;
        npc.m_fHeading = kSkfxFacing;
        npc.m_vScale[0] = npc.m_vScale[1] = npc.m_vScale[2] = 1.0f;
        PlaceCharacter(npc, kSkfxNpcPos.x, kSkfxNpcPos.y, kSkfxNpcPos.z);
    }

    // Describes for Expect the state that the game code sees. Call it after SetMotionFrames and
    // PutNpc, because it reads the motion time and frame count from the NPC's character; nBones
    // must be the mask last given to SetBones.
    static RowWorld World(int nKind, int nTarget, int nBones, bool bPresent) {
        RowWorld w;
        w.npcKind = nKind;
        w.npcUnique = kSkfxNpcId;
        w.target = nTarget;
        w.npcPresent = bPresent;
        w.npcCell = SkfxCell(20, 30);
        // The factor turns milliseconds into the seconds that the rows mean by m.
        w.m = g_Map.m_NpcTable[kSkfxSlot].GetMotionTime() * 0.001;
        const int frames = g_Player_Manager.GetMotionFrames(&g_Map.m_NpcTable[kSkfxSlot], kSkfxMotion);
        for (int s = 0; s < 3; ++s) {
            w.bone[s] = (nBones >> s & 1) != 0;
            // Slot s carries bone s + 1, so the expected key is that of the next bone. It is added
            // to the NPC's position without turning it by the heading.
            const plat::Vec3 key = SkfxKey(s + 1, frames);
            w.bonePos[s] = {kSkfxNpcPos.x + key.x, kSkfxNpcPos.y + key.y, kSkfxNpcPos.z + key.z};
        }
        // An id that matches neither branch keeps targetKnown false, and Expect then leaves out
        // lines and boards around the target.
        if (nTarget == kMyId) {
            w.targetKnown = true;
            w.targetCell = g_Pc.m_MyEntry.nCell;
        } else if (nTarget == kSkfxTableId) {
            w.targetKnown = true;
            w.targetCell = g_Pc.m_PcTable[kSkfxTableIndex].nCell;
        }
        w.mapWidth = kSkfxMapWidth;
        w.npcFacing = kSkfxFacing;
        return w;
    }

    // Must run before each call under test: Mismatch counts every busy instance and particle
    // system, whoever started it.
    static void ClearStarted() {
        for (CEffectInstance& inst : g_EffectManager.m_Instance)
            inst.Clear();
        g_ParticleManager.RemoveAllParticleSys();
        g_Camera.m_byShakeState = 0;
    }

    // The first difference between what was started and what is wanted.
    static std::string Mismatch(const Wanted& want) {
        // Busy instances are gathered in slot order and the k-th is compared with the k-th wanted
        // one, so the order of starting is tested as well. The count is compared first, which
        // keeps the index into want.effects within range.
        std::vector<const CEffectInstance*> got;
        for (const CEffectInstance& inst : g_EffectManager.m_Instance)
            if (!inst.IsFree())
                got.push_back(&inst);
        if (got.size() != want.effects.size())
            return "effects: " + std::to_string(got.size()) + " started, " +
                   std::to_string(want.effects.size()) + " wanted" +
                   (want.effects.empty() ? "" : ", first " + SkfxDescribe(want.effects[0]));
        for (size_t k = 0; k < got.size(); ++k) {
            const CEffectInstance& g = *got[k];
            const WantEffect& w = want.effects[k];
            // Copying the instance into a WantEffect lets the same function print both sides of a
            // difference.
            const WantEffect seen{g.m_nSet,
                                  g.m_nKind,
                                  g.m_fLife,
                                  g.m_fDelay,
                                  g.m_lTargetUnique,
                                  g.m_nTargetIndex,
                                  {g.m_vPos[0], g.m_vPos[1], g.m_vPos[2]},
                                  g.m_fObjectYaw};
            if (seen.set != w.set || seen.kind != w.kind || std::fabs(seen.life - w.life) > 1e-5 ||
                std::fabs(seen.delay - w.delay) > 1e-5 || seen.unique != w.unique || seen.index != w.index ||
                !SkfxNear(seen.pos, w.pos, 1e-3) || std::fabs(seen.yaw - w.yaw) > 1e-5 ||
                g.m_nTrailTexture != -1)
                return "effect " + std::to_string(k) + ": started " + SkfxDescribe(seen) + ", wanted " +
                       SkfxDescribe(w);
        }
        const auto& systems = g_ParticleManager.m_vecParticleSystem;
        if (systems.size() != want.particles.size())
            return "particle systems: " + std::to_string(systems.size()) + " started, " +
                   std::to_string(want.particles.size()) + " wanted";
        for (size_t k = 0; k < systems.size(); ++k) {
            const CParticleSystem& s = *systems[k];
            const WantParticle& w = want.particles[k];
            // The particle type is recovered as the distance of the system's data pointer from the
            // start of the type array.
            const int type = static_cast<int>(s.m_pData - g_ParticleManager.m_pParticleData.get());
            if (type != w.type || !SkfxNear(s.m_vPos, w.pos, 1e-3) ||
                std::fabs(s.m_fDelay - w.delay) > 1e-5 || std::fabs(s.m_fLife - w.life) > 1e-5 ||
                s.m_nOwner != -1 || s.m_lTargetUnique != -1)
                return "particle system " + std::to_string(k) + " of type " + std::to_string(type) +
                       " differs";
        }
        // The camera holds one shake state, so a row with two shakes could not be compared here.
        if (want.shakes.size() > 1)
            return "more than one shake in a row";
        const bool shook = g_Camera.m_byShakeState != 0;
        if (shook != !want.shakes.empty())
            return shook ? "an unwanted shake" : "no shake";
        if (shook) {
            const WantShake& w = want.shakes[0];
            // The end is an absolute time: the current frame time plus delay plus duration. With a
            // frame time of 1000, a delay of 200 and a duration of 300 it is 1500.
            const int end = static_cast<int>(g_dwFrameTime) + static_cast<int>(w.delayMs) + w.durationMs;
            if (std::fabs(g_Camera.m_fShakeDelay - w.delayMs) > 1e-2 || g_Camera.m_nShakeEnd != end)
                return "shake after " + std::to_string(g_Camera.m_fShakeDelay) + " ms, wanted " +
                       std::to_string(w.delayMs);
        }
        return "";
    }

    static const RowBranches& Rows() {
        // Read on first use and then shared by the tests, so the file is parsed once per run of
        // the program.
        static const RowBranches rows =
            ReadRows(std::string(VERHOLT_SOURCE_DIR) + "/tests/effect/SkillEffectRows.txt");
        return rows;
    }

    std::unique_ptr<ScopedEffectTypes> m_types;
    int m_savedWidth = 0;
};

TEST_F(SkillEffectTableTest, TheRowsReadStrictly) {
    const RowBranches& rows = Rows();
    EXPECT_EQ(rows.count({524, 7}), 1u);
    EXPECT_EQ(rows.count({537, 4}), 1u) << "a range of NPC kinds";
    EXPECT_EQ(rows.count({522, 5}), 1u) << "a range of attack kinds";
    // A pair without a row is legal and means that nothing should start; EdgeCases checks the same
    // pair through the game code.
    EXPECT_EQ(rows.count({58, 7}), 0u);
    for (const char* bad :
         {"E(1/2/3) on X after 0", "E(1/2/3) on T after n", "E(1/2/3) on T after 0 at Tfoot",
          "E(1/2/3) on T after 0 twice", "P(4) at Tmid after 0", "swirl(1, 2)",
          "checkerboard(1, 0) around the moon", "strike triple (2; 0, 0, 0)"}) {
        // Each text breaks one rule: an unknown binding, an unknown word in a delay, an unknown
        // point, a trailing word, a particle system without a life, an unknown step, a wrong
        // centre and a side other than +1 or -1.
        EXPECT_THROW(ParseRowText(bad), RowError) << bad;
    }
    EXPECT_NEAR(EvalRowExpr("-0.4187 * i - 0.785", 0.0, 2.0), -1.6224, 1e-9);
    EXPECT_NEAR(EvalRowExpr("M * 0.0002 + 0.1", 1.5), 0.4, 1e-9);
}

// Every pair of NPC kind 0..649 and attack kind -1..8, with and without the
// NPC's bones, on the own character, a table player and an absent id, and
// with the NPC absent.
TEST_F(SkillEffectTableTest, EveryKindAndAttackStartsWhatItsRowSays) {
    const RowBranches& rows = Rows();
    const std::vector<RowOp> none;
    int played = 0;
    for (int kind = 0; kind < Player_Manager::kNpcModelCount; ++kind) {
        for (int attack = -1; attack <= 8; ++attack) {
            const auto found = rows.find({kind, attack});
            // Pairs that no row lists are played too, against an empty list, so an effect started
            // for them is reported.
            const std::vector<RowOp>& ops = found == rows.end() ? none : found->second;
            struct Run {
                int target;
                int bones;
                bool present;
            };
            // The three targets are crossed with all bones and with none. Masks 1, 2 and 4 then
            // offer a single slot each, which shows when the game asks for a different slot than
            // the row's gate. The last run removes the NPC.
            for (const Run& run :
                 {Run{kMyId, kSkfxAllBones, true}, Run{kSkfxTableId, kSkfxAllBones, true},
                  Run{kSkfxAbsentId, kSkfxAllBones, true}, Run{kMyId, 0, true}, Run{kSkfxTableId, 0, true},
                  Run{kSkfxAbsentId, 0, true}, Run{kMyId, 1, true}, Run{kMyId, 2, true}, Run{kMyId, 4, true},
                  Run{kMyId, kSkfxAllBones, false}}) {
                // The world must be complete before the call; World is built afterwards from the
                // same kind, target, mask and presence.
                SetBones(run.bones);
                PutNpc(kind, run.present);
                ClearStarted();
                g_EffectManager.PlaySkillEffect(kind, kSkfxNpcId, attack, 77, run.target);
                const Wanted want = Expect(ops, World(kind, run.target, run.bones, run.present));
                // Counts the runs in which something was wanted. Without the check after the
                // loops, the test would also pass if the rows and the game both produced nothing.
                played += want.effects.empty() && want.particles.empty() && want.shakes.empty() ? 0 : 1;
                const std::string diff = Mismatch(want);
                ASSERT_EQ(diff, "") << "NPC kind " << kind << ", attack " << attack << ", target "
                                    << run.target << ", bone mask " << run.bones
                                    << (run.present ? "" : ", NPC absent");
            }
        }
    }
    EXPECT_GT(played, 1000);
}

TEST_F(SkillEffectTableTest, EdgeCases) {
    // The counts are written out by hand and do not come from the row reader, so a mistake shared
    // by reader and table can still show up here.
    struct Case {
        const char* what;
        int kind, attack;
        int bones;
        int effects, particles;
    };
    // The 34 of kind 86 with slot 2 are the 32 effects of a ring plus the hit and the NPC's own
    // set; bone mask 4 is the bit of slot 2.
    const Case cases[] = {
        {"58 attack 7 plays nothing", 58, 7, kSkfxAllBones, 0, 0},
        {"190 attack 7 plays nothing", 190, 7, kSkfxAllBones, 0, 0},
        {"173 attack 0 asks for the bone only", 173, 0, kSkfxAllBones, 0, 0},
        {"524 attack 7: two effects", 524, 7, kSkfxAllBones, 2, 0},
        {"524 attack 4: five effects", 524, 4, kSkfxAllBones, 5, 0},
        {"86 attack 5 without the bone: only the NPC's own set", 86, 5, 0, 1, 0},
        {"86 attack 5 with bone slot 2: the ring, the hit and the NPC's set", 86, 5, 4, 34, 0},
        {"160 attack 4: a circle of fifteen systems", 160, 4, 0, 0, 15},
    };
    for (const Case& c : cases) {
        SetBones(c.bones);
        PutNpc(c.kind);
        ClearStarted();
        g_EffectManager.PlaySkillEffect(c.kind, kSkfxNpcId, c.attack, 0, kMyId);
        EXPECT_EQ(BusySlots(), c.effects) << c.what;
        EXPECT_EQ(g_ParticleManager.m_vecParticleSystem.size(), static_cast<size_t>(c.particles)) << c.what;
    }

    // 86 without the bone: set 68 on the NPC after 1 s for m - 1, negative
    // for a short motion.
    for (int frames : {kSkfxFrames, 10}) {
        // 17 frames give a life of 1.428 - 1 = 0.428, and 10 frames give 0.84 - 1 = -0.16. The
        // effect is expected to start in both cases, with the negative life unchanged.
        SetMotionFrames(frames);
        SetBones(0);
        PutNpc(86);
        ClearStarted();
        g_EffectManager.PlaySkillEffect(86, kSkfxNpcId, 5, 0, kMyId);
        ASSERT_EQ(BusySlots(), 1);
        const CEffectInstance& inst = Slot(0);
        EXPECT_EQ(inst.m_nSet, 68);
        EXPECT_EQ(inst.m_nKind, 29);
        EXPECT_FLOAT_EQ(inst.m_fDelay, 1.0f);
        EXPECT_NEAR(inst.m_fLife, frames * 0.084f - 1.0f, 1e-5);
        EXPECT_EQ(inst.m_lTargetUnique, kSkfxNpcId);
        EXPECT_EQ(inst.m_nTargetIndex, 86);
    }
    // The cases below need the normal motion length again. The next check confirms that the
    // 10-frame run really had a negative life.
    SetMotionFrames(kSkfxFrames);
    EXPECT_LT(10 * 0.084f - 1.0f, 0.0f);

    // 376 attack 7 with the target just in front: the last two effects only.
    PutNpc(376);
    plat::Vec3 front;
    g_Pc.GetNpcPointInFront(front, kSkfxNpcId, 376, 4.0f, 0.0f);
    // Five units off in x and z is about 7.1 along the ground, less than one 12-unit step, so no
    // steps are placed and the two closing effects remain.
    PlaceMe(front.x + 5.0f, front.y, front.z + 5.0f);
    ClearStarted();
    g_EffectManager.PlaySkillEffect(376, kSkfxNpcId, 7, 0, kMyId);
    ASSERT_EQ(BusySlots(), 2);
    EXPECT_EQ(Slot(0).m_nSet, 30);
    EXPECT_EQ(Slot(1).m_nSet, 26);
    EXPECT_FLOAT_EQ(Slot(0).m_fDelay, 0.25f);
    EXPECT_FLOAT_EQ(Slot(1).m_fDelay, 0.25f);
    // A target across the map: at most 64 steps before the last two.
    PlaceMe(front.x + 5000.0f, front.y, front.z);
    // 5000 / 12 would be 416 steps; the cap leaves 64, and the two closing effects make 66.
    ClearStarted();
    g_EffectManager.PlaySkillEffect(376, kSkfxNpcId, 7, 0, kMyId);
    EXPECT_EQ(BusySlots(), 66);
    // A target that nobody knows: no line.
    ClearStarted();
    g_EffectManager.PlaySkillEffect(376, kSkfxNpcId, 7, 0, kSkfxAbsentId);
    EXPECT_EQ(BusySlots(), 0);

    // A checkerboard at the map's corner: the 6 x 6 cells on the map, half of them.
    g_Pc.m_MyEntry.nCell = SkfxCell(63, 63);
    // The board spans 58 to 68 in both directions and the map ends at 63, so 36 cells remain, of
    // which 18 have an odd sum.
    PutNpc(397);
    ClearStarted();
    g_EffectManager.PlaySkillEffect(397, kSkfxNpcId, 6, 0, kMyId);
    int board = 0;
    for (const CEffectInstance& inst : g_EffectManager.m_Instance) {
        // Other sets are passed over, so effects besides the board do not disturb the count.
        if (inst.IsFree() || inst.m_nSet != 186)
            continue;
        ++board;
        // Dividing by 8 and dropping the rest leads from a cell's middle back to the cell: 468 / 8
        // is 58.
        const int x = static_cast<int>(inst.m_vPos[0]) / 8, z = static_cast<int>(inst.m_vPos[2]) / 8;
        EXPECT_TRUE(x >= 58 && x <= 63 && z >= 58 && z <= 63 && (x + z) % 2 == 1) << x << "," << z;
    }
    EXPECT_EQ(board, 18);

    // Branches that do not use the NPC play while it is absent; others do not.
    PutNpc(395, false);
    for (const auto& [kind, attack, count] :
         {std::tuple{395, 2, 1}, std::tuple{352, 0, 1}, std::tuple{376, 6, 1}, std::tuple{352, 4, 0},
          std::tuple{197, 5, 0}}) {
        ClearStarted();
        g_EffectManager.PlaySkillEffect(kind, kSkfxNpcId, attack, 0, kMyId);
        EXPECT_EQ(BusySlots(), count) << kind << " attack " << attack;
    }
}

} // namespace
