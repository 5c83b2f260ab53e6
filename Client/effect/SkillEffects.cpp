// The visual side of an NPC's attack: the steps of its row of the attack
// effect table, run in order.
#include "effect/EffectManager.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "effect/ParticleManager.h"
#include "effect/SkillEffectTable.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The line of set 30: one effect per 12 units within 0.25 s, at most 64.
constexpr float kSkillFxLineSpacing = 12.0f;
constexpr float kSkillFxLineTime = 0.25f;
constexpr int kSkillFxLineMaxSteps = 64;
constexpr int kSkillFxLineSet = 30;
constexpr int kSkillFxLineEndSet = 26;
constexpr float kSkillFxLineLife = 0.4f;

// Checkerboards: 11 x 11 cells, kind 98, life 2.
constexpr int kSkillFxBoardReach = 5;
constexpr int kSkillFxBoardKind = 98;
constexpr float kSkillFxBoardLife = 2.0f;
constexpr float kSkillFxCellSize = 8.0f;

// The strikes: height above the target and offset beside it.
struct SkillFxStrikeOffset {
    // h is added to the height of the target's middle; e is multiplied by the step's angle and
    // added to z, so the sign of the angle picks the side.
    float h, e;
};
constexpr SkillFxStrikeOffset kSkillFxStrikes[3] = {{40.0f, 50.0f}, {30.0f, 40.0f}, {50.0f, 30.0f}};
constexpr float kSkillFxStrikeLife = 0.4f;
constexpr int kSkillFxStrikeKind = 1;

constexpr float kSkillFxBoneShift = 40.0f;
constexpr float kSkillFxFrontDist = 4.0f;

// What one call works with.
struct SkillFxCall {
    int npcKind = 0;
    int npcUnique = 0;
    int target = 0;
    const CCharacter* npc = nullptr;
    // One past the last slot, so a call that never looked up its NPC holds no valid index; npc
    // stays null and m stays 0 in the same case.
    int npcSlot = CMapBase::kNpcSlots;
    float m = 0.0f; // the NPC's motion time, s
    // Stays at the origin until a BoneGate step finds the bone, so steps placed at Bone or
    // BoneMoved belong after their gate.
    plat::Vec3 bone{};
};

float SkillFxValue(const SkillFxTime& t, const SkillFxCall& call) {
    return t.c + t.k * call.m;
}

// True when the step reads anything of the NPC. PlaySkillEffect looks the NPC up only if some step
// says so, therefore a new op or place that uses call.npc, npcSlot or m must be reported here, or
// it would run with a null pointer or a slot past the table.
bool SkillFxUsesNpc(const SkillFxStep& s) {
    // A factor of the motion time needs the NPC whatever the op is.
    if (s.delay.k != 0.0f || s.life.k != 0.0f || s.delay2.k != 0.0f)
        return true;
    switch (s.op) {
    case SkillFxOp::Strikes:
    case SkillFxOp::Line:
    case SkillFxOp::BoneGate:
        return true;
    case SkillFxOp::Checkerboard:
        return s.centre == SkillFxCentre::NpcCell;
    default:
        break;
    }
    return s.at != SkillFxAt::Zero && s.at != SkillFxAt::TargetMid;
}

plat::Vec3 SkillFxFront(const SkillFxCall& call, float fDist, float fAngle) {
    plat::Vec3 p;
    g_Pc.GetNpcPointInFront(p, call.npcUnique, call.npcKind, fDist, fAngle);
    return p;
}

plat::Vec3 SkillFxTargetMid(const SkillFxCall& call) {
    return g_Pc.GetActorPointAtHeight(-1, call.target, 0.5f);
}

// fAngle and the step's dist count for Front only; the two mixed places below use the fixed
// distance and angle 0.
plat::Vec3 SkillFxPoint(const SkillFxStep& s, const SkillFxCall& call, float fAngle) {
    switch (s.at) {
    case SkillFxAt::Zero:
        break;
    case SkillFxAt::TargetMid:
        return SkillFxTargetMid(call);
    case SkillFxAt::NpcMid:
        return g_Pc.GetActorPointAtHeight(call.npcKind, call.npcUnique, 0.5f);
    case SkillFxAt::Front:
        return SkillFxFront(call, s.dist, fAngle);
    case SkillFxAt::FrontAtTarget: {
        // Stands before the NPC in x and z but at the height of the target's middle.
        const plat::Vec3 f = SkillFxFront(call, kSkillFxFrontDist, 0.0f);
        return {f.x, SkillFxTargetMid(call).y, f.z};
    }
    case SkillFxAt::FrontOnGround: {
        const plat::Vec3 f = SkillFxFront(call, kSkillFxFrontDist, 0.0f);
        return {f.x, g_Map.GetNpcWorldPosition(call.npcKind, call.npcUnique).y, f.z};
    }
    case SkillFxAt::Bone:
        return call.bone;
    case SkillFxAt::BoneMoved:
        return {call.bone.x, call.bone.y, call.bone.z + kSkillFxBoneShift};
    }
    // Zero ends here.
    return {0.0f, 0.0f, 0.0f};
}

void SkillFxAddEffect(float fDelay, int nSet, int nKind, float fLife, SkillFxOn on, const SkillFxCall& call,
                      const plat::Vec3& p, float fYaw = 0.0f) {
    // The owner handed on is either the NPC with its kind or the target with kind -1, the same -1
    // that the height lookups here use for the target.
    const bool npc = on == SkillFxOn::Npc;
    g_EffectManager.AddEffect(fDelay, nSet, nKind, fLife, npc ? call.npcUnique : call.target,
                              npc ? call.npcKind : -1, p.x, p.y, p.z, fYaw, -1);
}

// The attacked player's cell: the own character's or a table player's.
bool SkillFxTargetCell(const SkillFxCall& call, int& nCell) {
    // The own character is asked first because its cell is kept in m_MyEntry and not looked up
    // through the table.
    if (call.target == g_Pc.GetMyUniqueId()) {
        nCell = g_Pc.m_MyEntry.nCell;
        return true;
    }
    if (call.target == -1)
        return false;
    // Both ends of the index are checked before the table is read; nCell stays untouched on
    // failure.
    const int index = g_Pc.FindPcIndex(call.target);
    if (index < 0 || index >= CPcManager::kMaxPcs)
        return false;
    nCell = g_Pc.m_PcTable[index].nCell;
    return true;
}

// Every other cell (x + z odd) of the 11 x 11 around the centre that lies on
// the map; false when the target has no cell.
bool SkillFxCheckerboard(const SkillFxStep& s, const SkillFxCall& call) {
    int cell = 0;
    if (s.centre == SkillFxCentre::NpcCell)
        cell = g_Map.m_NpcInfo[call.npcSlot].cell;
    else if (!SkillFxTargetCell(call, cell))
        return false;
    const int w = g_Pc.m_nMapWidth;
    // A width of 0 would divide by zero below. The board is left out, but true lets the later
    // steps of the row run.
    if (w <= 0)
        return true;
    // The grid holds at most 512 x 512 cells.
    const int64_t side = std::min<int64_t>(w, CMapBase::kGridSide);
    // Cells are numbered row by row: with a width of 256, cell 1000 is x 232, z 3.
    const int64_t cx = cell % w, cz = cell / w;
    const float delay = SkillFxValue(s.delay, call);
    // Signed coordinates let the board start left of or above the map; cells beyond an edge are
    // skipped, not wrapped to the other side.
    for (int64_t z = cz - kSkillFxBoardReach; z <= cz + kSkillFxBoardReach; ++z) {
        if (z < 0 || z >= side)
            continue;
        for (int64_t x = cx - kSkillFxBoardReach; x <= cx + kSkillFxBoardReach; ++x) {
            // The parity is that of the map, not of the board: around a centre with an even x + z
            // 60 of the 121 cells are lit, around an odd one 61, the centre among them.
            if (x < 0 || x >= side || (x + z) % 2 == 0)
                continue;
            const float y = static_cast<float>(g_Map.m_HeightGrid[z][x].height) + 1.0f;
            // The middle of the cell, 1 unit above its height: x 10 gives 84.
            const plat::Vec3 p{static_cast<float>(x) * kSkillFxCellSize + kSkillFxCellSize * 0.5f, y,
                               static_cast<float>(z) * kSkillFxCellSize + kSkillFxCellSize * 0.5f};
            SkillFxAddEffect(delay, s.a, kSkillFxBoardKind, kSkillFxBoardLife, SkillFxOn::Target, call, p);
        }
    }
    return true;
}

// Adds three pairs of effects. The first of a pair hangs at its own offset, the second is given
// the origin, and each of the two runs on its own delay and delay step.
void SkillFxStrikes(const SkillFxStep& s, const SkillFxCall& call) {
    const plat::Vec3 f = SkillFxFront(call, kSkillFxFrontDist, 0.0f);
    const float y = SkillFxTargetMid(call).y;
    for (int k = 0; k < 3; ++k) {
        const SkillFxStrikeOffset& o = kSkillFxStrikes[k];
        // With angle 1 the first strike is 40 above the target's middle and 50 further along z;
        // angle -1 puts it 50 to the other side.
        const plat::Vec3 p{f.x, y + o.h, f.z + s.angle * o.e};
        const float fk = static_cast<float>(k);
        SkillFxAddEffect(SkillFxValue(s.delay, call) + fk * s.delayStep, s.a, kSkillFxStrikeKind,
                         kSkillFxStrikeLife, SkillFxOn::Target, call, p);
        SkillFxAddEffect(SkillFxValue(s.delay2, call) + fk * s.delayStep2, s.b, 0, kSkillFxStrikeLife,
                         SkillFxOn::Target, call, {0.0f, 0.0f, 0.0f});
    }
}

// False when the target is nobody the client knows.
bool SkillFxLine(const SkillFxCall& call) {
    // The cell itself is not used; the lookup only tests that the target is known before its
    // position is asked for.
    int cell = 0;
    if (!SkillFxTargetCell(call, cell))
        return false;
    const plat::Vec3 s = SkillFxFront(call, kSkillFxFrontDist, 0.0f);
    const plat::Vec3 e = g_Pc.GetActorPointAtHeight(-1, call.target, 0.0f);
    const plat::Vec3 d{e.x - s.x, e.y - s.y, e.z - s.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Whole steps of 12 units, at most 64 (a far point would fill the slots).
    const float steps = length / kSkillFxLineSpacing;
    // A length of 100 gives 8.33 and so 8 steps. The limit is applied before the cast, so a huge
    // length cannot overflow the int, and under 12 units n is 0, which skips the loop and its
    // divisions.
    const int n =
        steps >= 1.0f ? static_cast<int>(std::min(steps, static_cast<float>(kSkillFxLineMaxSteps))) : 0;
    // The NPC's own facing turns the line's effects.
    const float yaw = g_Map.GetNpcFacing(call.npcKind, call.npcUnique);
    for (int i = 0; i < n; ++i) {
        // t stops short of 1 because the end point gets its own effect after the loop.
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const plat::Vec3 p{s.x + d.x * t, s.y + d.y * t, s.z + d.z * t};
        // The starts are spread evenly over the line time: with 8 steps, effect 3 begins after
        // 0.09375 s.
        SkillFxAddEffect(kSkillFxLineTime / static_cast<float>(n) * static_cast<float>(i), kSkillFxLineSet, 1,
                         kSkillFxLineLife, SkillFxOn::Target, call, p, yaw);
    }
    // Added even when n is 0, so a target close by still gets the end of the line.
    SkillFxAddEffect(kSkillFxLineTime, kSkillFxLineSet, 1, kSkillFxLineLife, SkillFxOn::Target, call, e, yaw);
    SkillFxAddEffect(kSkillFxLineTime, kSkillFxLineEndSet, 0, kSkillFxLineLife, SkillFxOn::Target, call,
                     {0.0f, 0.0f, 0.0f}, yaw);
    return true;
}

// The bone position when the NPC has the attachment bone slot, posed at the
// last frame of its motion.
bool SkillFxFindBone(SkillFxCall& call, int nSlot) {
    const int frames = g_Player_Manager.GetMotionFrames(call.npc, call.npc->m_nMotion);
    plat::Matrix4 m;
    if (!call.npc->GetBoneMatrix(nSlot, m, frames))
        return false;
    // The fourth row of the matrix holds the translation.
    call.bone = {m.m[3][0], m.m[3][1], m.m[3][2]};
    return true;
}

// Runs one step; false ends the branch.
bool SkillFxRun(const SkillFxStep& s, SkillFxCall& call, size_t& nSkip) {
    switch (s.op) {
    case SkillFxOp::BoneGate:
        // Without the bone the next s.b steps are passed over and the row goes on behind them. A
        // negative b counts as 0, since as a size_t it would become huge and skip the rest of the
        // row.
        if (!SkillFxFindBone(call, s.a))
            nSkip = static_cast<size_t>(std::max<int16_t>(s.b, 0));
        return true;
    case SkillFxOp::Shake:
        // The second value is passed as a whole number, its fraction dropped.
        g_Camera.StartShake(SkillFxValue(s.delay, call), static_cast<int>(SkillFxValue(s.life, call)));
        return true;
    case SkillFxOp::Checkerboard:
        return SkillFxCheckerboard(s, call);
    case SkillFxOp::Strikes:
        SkillFxStrikes(s, call);
        return true;
    case SkillFxOp::Line:
        return SkillFxLine(call);
    case SkillFxOp::Ring: {
        const plat::Vec3 p = SkillFxPoint(s, call, s.angle);
        g_EffectManager.AddRingBurst(SkillFxValue(s.delay, call), SkillFxValue(s.life, call), p.x, p.y, p.z);
        return true;
    }
    case SkillFxOp::Effect:
    case SkillFxOp::Particle:
        break;
    }
    // Effect and Particle share this loop; a repeat of 0 or less adds nothing. With delay 0.1,
    // delayStep 0.2 and repeat 3 the starts are 0.1, 0.3 and 0.5 s.
    for (int i = 0; i < s.repeat; ++i) {
        const float fi = static_cast<float>(i);
        const float delay = SkillFxValue(s.delay, call) + fi * s.delayStep;
        const float life = SkillFxValue(s.life, call);
        // The turn per repeat moves only steps placed at Front, fanning them out around the NPC.
        const plat::Vec3 p = SkillFxPoint(s, call, s.angle + fi * s.angleStep);
        if (s.op == SkillFxOp::Particle)
            g_ParticleManager.AddParticleSys(s.a, p, -1, delay, life);
        else
            SkillFxAddEffect(delay, s.a, s.b, life, s.on, call, p);
    }
    return true;
}

} // namespace

void CEffectManager::PlaySkillEffect(int nNpcKind, int nNpcUnique, int nAttackKind, int /*nValue*/,
                                     int nTargetUnique) {
    // An attack without a row shows nothing.
    const std::vector<SkillFxStep>* steps = FindSkillFxSteps(nNpcKind, nAttackKind);
    if (steps == nullptr)
        return;
    SkillFxCall call;
    call.npcKind = nNpcKind;
    call.npcUnique = nNpcUnique;
    call.target = nTargetUnique;
    // Asked for the whole row before its first step runs, so a missing NPC stops everything and
    // not half of it, while a row that needs only the target plays without one.
    if (std::any_of(steps->begin(), steps->end(), SkillFxUsesNpc)) {
        call.npcSlot = g_Map.FindNpc(nNpcKind, nNpcUnique, -1);
        if (call.npcSlot < 0 || call.npcSlot >= CMapBase::kNpcSlots)
            return;
        call.npc = &g_Map.m_NpcTable[call.npcSlot];
        // From milliseconds to seconds, the unit SkillFxValue works in.
        call.m = call.npc->GetMotionTime() * 0.001f;
    }
    // Set by a BoneGate step through SkillFxRun and counted down here, one for each step passed
    // over.
    size_t skip = 0;
    for (const SkillFxStep& s : *steps) {
        if (skip > 0) {
            --skip;
            continue;
        }
        // A step without a known target ends the row; what earlier steps added stays.
        if (!SkillFxRun(s, call, skip))
            return;
    }
}
