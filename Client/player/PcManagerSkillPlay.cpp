// What a skill shows: the steps of the caster's row of the player skill
// table (PcSkillEffectTable.cpp), the own caster's timers and name strip,
// and the NPC skill actions by the NPC effect table.
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "effect/PcSkillEffectTable.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float kSkillPlayCellSize = 8.0f;
constexpr float kSkillPlayFrontDist = 4.0f;
// Lines: one effect per 12 units, spread over 0.25 s.
constexpr int kSkillPlayLineSpacing = 12;
constexpr float kSkillPlayLineTime = 0.25f;
// No point of the map lies farther from another than this; a longer line
// would come from a broken position.
constexpr float kSkillPlayLineMaxLength = 8192.0f;
// Showers: three waves.
constexpr float kSkillPlayShowerDelay[3] = {0.0f, 0.3f, 0.6f};
constexpr float kSkillPlayShowerRaise[3] = {40.0f, 30.0f, 50.0f};
constexpr float kSkillPlayShowerShift = 40.0f;
constexpr int kSkillPlayShowerHit = 118;
// The ground fan of skill 4.
constexpr int kSkillPlayFanPoints = 15;
constexpr float kSkillPlayFanDist = 15.0f;
constexpr float kSkillPlayFanStep = 0.4187f;
constexpr float kSkillPlayFanFirst = -0.785f;
constexpr int kSkillPlayWaterKind = 2;
// NPC skill actions.
constexpr int kSkillPlaySilentNpc = 58;

// What one playback works with.
struct SkillPlayCall {
    int skill = 0;
    int caster = 0;      // unique id
    int casterIndex = 0; // table index, 256 own
    int targetKind = -1; // -1 a player
    int target = 0;      // unique id (the own id for the own character)
    float t = 0.0f;      // the caster's motion time, s
};

float SkillPlayTime(const PcSkillTime& t, const SkillPlayCall& call) {
    return t.c + t.k * call.t;
}

void SkillPlayAdd(float fDelay, int nSet, int nKind, float fLife, PcSkillOn on, const SkillPlayCall& call,
                  const plat::Vec3& p = {0.0f, 0.0f, 0.0f}, float fYaw = 0.0f, int nTrail = -1) {
    const bool caster = on == PcSkillOn::Caster;
    g_EffectManager.AddEffect(fDelay, nSet, nKind, fLife, caster ? call.caster : call.target,
                              caster ? -1 : call.targetKind, p.x, p.y, p.z, fYaw, nTrail);
}

// The point fDist in front of the target, turned by fAngle.
plat::Vec3 SkillPlayTargetFront(const SkillPlayCall& call, float fDist, float fAngle) {
    plat::Vec3 p;
    if (call.targetKind == -1)
        g_Pc.GetPointInFront(p, call.target, fDist, fAngle);
    else
        g_Pc.GetNpcPointInFront(p, call.target, call.targetKind, fDist, fAngle);
    return p;
}

plat::Vec3 SkillPlayCasterFront(const SkillPlayCall& call, float fDist, float fAngle) {
    plat::Vec3 p;
    g_Pc.GetPointInFront(p, call.caster, fDist, fAngle);
    return p;
}

float SkillPlayCasterHeight(const SkillPlayCall& call, float fFraction) {
    return g_Pc.GetActorPointAtHeight(-1, call.caster, fFraction).y;
}

plat::Vec3 SkillPlayFrom(const PcSkillFrom& from, const SkillPlayCall& call) {
    if (from.used == 0)
        return {0.0f, 0.0f, 0.0f};
    plat::Vec3 p = from.dist != 0.0f ? SkillPlayCasterFront(call, from.dist, 0.0f)
                                     : g_Pc.GetActorPointAtHeight(-1, call.caster, from.fraction);
    p.y = SkillPlayCasterHeight(call, from.fraction) + from.raise;
    if (from.riderRaise != 0 && g_Pc.IsRidingHorse(call.casterIndex))
        p.y += 10.0f;
    return p;
}

// The cell of the target: an NPC's own cell, a player's table cell, the
// own character's grid cell; -1 when unknown.
int SkillPlayTargetCell(const SkillPlayCall& call) {
    if (call.targetKind != -1)
        return g_Map.GetNpcCell(call.targetKind, call.target);
    if (call.target == g_Pc.GetMyUniqueId())
        return g_Pc.m_nMyGridCell;
    const int i = g_Pc.FindPcIndex(call.target);
    return i >= 0 && i < CPcManager::kMaxPcs ? g_Pc.m_PcTable[i].nCell : -1;
}

// The area's reach by the own level of the skill.
int SkillPlayAreaRadius(int nSkill) {
    const int level = g_SkillManager.GetSkillLevel(nSkill);
    if (level >= 1 && level <= 2)
        return 2;
    if (level >= 3 && level <= 5)
        return 3;
    if (level >= 6 && level <= 8)
        return 4;
    if (level >= 9 && level <= 11)
        return 5;
    if (level >= 12 && level <= 14)
        return 6;
    return 7;
}

// Every cell around the target's cell whose x + z is odd, on the map, at the
// centre's height.
void SkillPlayArea(const PcSkillStep& s, const SkillPlayCall& call) {
    const int w = g_Pc.m_nMapWidth;
    const int cell = SkillPlayTargetCell(call);
    if (w <= 0 || !g_Pc.IsCellOnMap(cell))
        return;
    const int cx = cell % w, cz = cell / w;
    if (cx >= CMapBase::kGridSide || cz >= CMapBase::kGridSide)
        return;
    const float y = static_cast<float>(g_Map.m_HeightGrid[cz][cx].height) + 1.0f;
    const int r = SkillPlayAreaRadius(call.skill);
    for (int z = std::max(cz - r, 0); z <= std::min(cz + r, w - 1); ++z)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, w - 1); ++x) {
            if ((x + z) % 2 == 0)
                continue;
            const plat::Vec3 p{static_cast<float>(x) * kSkillPlayCellSize + kSkillPlayCellSize * 0.5f, y,
                               static_cast<float>(z) * kSkillPlayCellSize + kSkillPlayCellSize * 0.5f};
            SkillPlayAdd(0.0f, s.a, 98, 2.0f, PcSkillOn::Target, call, p);
        }
}

// A line of set a from in front of the caster to the target's feet, then
// set a there and set b on the target.
void SkillPlayLine(const PcSkillStep& s, const SkillPlayCall& call) {
    plat::Vec3 a = SkillPlayCasterFront(call, kSkillPlayFrontDist, 0.0f);
    a.y = SkillPlayCasterHeight(call, 0.0f);
    const plat::Vec3 b = g_Pc.GetActorPointAtHeight(call.targetKind, call.target, 0.0f);
    const plat::Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const int n = std::isfinite(length)
                      ? static_cast<int>(std::min(length, kSkillPlayLineMaxLength)) / kSkillPlayLineSpacing
                      : 0;
    const float delay = SkillPlayTime(s.delay, call);
    const float yaw = g_Pc.GetPcDirection(call.caster);
    for (int i = 0; i < n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        const plat::Vec3 p{a.x + d.x * f, a.y + d.y * f, a.z + d.z * f};
        SkillPlayAdd(delay + kSkillPlayLineTime * f, s.a, 1, 0.4f, PcSkillOn::Target, call, p, yaw);
    }
    SkillPlayAdd(delay + kSkillPlayLineTime, s.a, 1, 0.4f, PcSkillOn::Target, call, b, yaw);
    SkillPlayAdd(delay + kSkillPlayLineTime, s.b, 0, 0.4f, PcSkillOn::Target, call, {0.0f, 0.0f, 0.0f}, yaw);
}

// Three waves of set a falling from above the target, each with the hit.
void SkillPlayShower(const PcSkillStep& s, const SkillPlayCall& call) {
    const plat::Vec3 f = SkillPlayTargetFront(call, kSkillPlayFrontDist, 0.0f);
    const float mid = g_Pc.GetActorPointAtHeight(call.targetKind, call.target, 0.5f).y;
    for (int k = 0; k < 3; ++k) {
        const plat::Vec3 p{f.x, mid + kSkillPlayShowerRaise[k], f.z - kSkillPlayShowerShift};
        SkillPlayAdd(kSkillPlayShowerDelay[k], s.a, 1, 0.4f, PcSkillOn::Target, call, p);
        SkillPlayAdd(kSkillPlayShowerDelay[k], kSkillPlayShowerHit, 0, 0.4f, PcSkillOn::Target, call);
    }
}

// rand() / 32767 mapped to lo..hi.
float SkillPlayRandom(float fLo, float fHi) {
    return fLo + (fHi - fLo) * static_cast<float>(plat::CrtRand()) / static_cast<float>(plat::kCrtRandMax);
}

// A particle system at a random point around the caster or the target,
// linked to the caster.
void SkillPlaySpark(const PcSkillStep& s, const SkillPlayCall& call) {
    const float dist = SkillPlayRandom(-4.0f, 4.0f);
    const float angle = SkillPlayRandom(-1.57f, 1.57f);
    plat::Vec3 p;
    if (s.on == PcSkillOn::Caster) {
        p = SkillPlayCasterFront(call, dist, angle);
        p.y = SkillPlayCasterHeight(call, SkillPlayRandom(2.0f, 4.0f));
    } else {
        p = SkillPlayTargetFront(call, dist, angle);
    }
    g_ParticleManager.AddParticleSys(s.a, p, call.caster);
}

// Fifteen particle systems in a fan in front of the caster: set a when the
// caster stands on water, else set b.
void SkillPlayGroundFan(const PcSkillStep& s, const SkillPlayCall& call) {
    const PcTableEntry& e =
        call.casterIndex == CPcManager::kOwnIndex ? g_Pc.m_MyEntry : g_Pc.m_PcTable[call.casterIndex];
    int kind = 0;
    if (g_Pc.IsCellOnMap(e.nCell)) {
        const int w = g_Pc.m_nMapWidth;
        const int x = e.nCell % w, z = e.nCell / w;
        if (x < CMapBase::kGridSide && z < CMapBase::kGridSide)
            kind = g_Map.m_HeightGrid[z][x].surface;
    }
    const int type = kind == kSkillPlayWaterKind ? s.a : s.b;
    for (int i = 0; i < kSkillPlayFanPoints; ++i) {
        const float fi = static_cast<float>(i);
        const plat::Vec3 p =
            SkillPlayCasterFront(call, kSkillPlayFanDist, fi * kSkillPlayFanStep + kSkillPlayFanFirst);
        g_ParticleManager.AddParticleSys(type, p, -1, 1.0f + 0.015f * fi, 100.0f);
    }
}

// Set a when the target player (or, for any other target, the own
// character) is of job 11 or 12, else set b.
void SkillPlayJobMissile(const PcSkillStep& s, const SkillPlayCall& call) {
    int job = g_Pc.m_MyEntry.nJob;
    if (call.targetKind == -1) {
        const int i = g_Pc.FindPcIndex(call.target);
        if (i >= 0 && i < CPcManager::kMaxPcs)
            job = g_Pc.m_PcTable[i].nJob;
    }
    const int set = job == 11 || job == 12 ? s.a : s.b;
    SkillPlayAdd(SkillPlayTime(s.delay, call), set, 12, SkillPlayTime(s.life, call), PcSkillOn::Target, call,
                 SkillPlayFrom(s.from, call));
}

// Runs one step; false ends the row.
bool SkillPlayRun(const PcSkillStep& s, const SkillPlayCall& call) {
    switch (s.op) {
    case PcSkillOp::Effect: {
        const float yaw = s.casterYaw != 0 ? g_Pc.GetPcDirection(call.caster) : 0.0f;
        SkillPlayAdd(SkillPlayTime(s.delay, call), s.a, s.b, SkillPlayTime(s.life, call), s.on, call,
                     SkillPlayFrom(s.from, call), yaw, s.trail);
        return true;
    }
    case PcSkillOp::JobMissile:
        SkillPlayJobMissile(s, call);
        return true;
    case PcSkillOp::Line:
        SkillPlayLine(s, call);
        return true;
    case PcSkillOp::Shower:
        SkillPlayShower(s, call);
        return true;
    case PcSkillOp::Spark:
        SkillPlaySpark(s, call);
        return true;
    case PcSkillOp::Area:
        SkillPlayArea(s, call);
        return true;
    case PcSkillOp::Shake:
        g_Camera.StartShake(SkillPlayTime(s.delay, call) * 1000.0f, static_cast<int>(s.life.c));
        return true;
    case PcSkillOp::Particle:
        g_ParticleManager.AddParticleSys(s.a, call.target, call.targetKind, -1, SkillPlayTime(s.delay, call),
                                         SkillPlayTime(s.life, call), 0.0f, -1);
        return true;
    case PcSkillOp::GroundFan:
        SkillPlayGroundFan(s, call);
        return true;
    case PcSkillOp::Summon:
        g_Map.CreateSummon(s.a, call.targetKind, call.target, call.caster, 2);
        return true;
    case PcSkillOp::NpcOnly:
        return call.targetKind != -1;
    }
    return true;
}

} // namespace

void CPcManager::StartOwnSkillTimers(int nSkill) {
    if (nSkill == 100)
        return;
    switch (g_SkillManager.GetSkillTimerKind(nSkill)) {
    case 0:
        g_SkillManager.StartSkillCooldown(nSkill);
        break;
    case 1:
        g_SkillManager.StartSkillCooldown(nSkill);
        g_SkillManager.StartSkillDuration(nSkill);
        g_SkillManager.SetSkillOn(nSkill);
        break;
    case 2:
        g_SkillManager.StartSkillCooldown(nSkill);
        g_SkillManager.SetSkillOn(nSkill);
        break;
    default:
        break;
    }
    g_InterfaceManager.m_SkillNameStrip.Show(0.0f, nSkill);
}

void CPcManager::PlayNpcSkillAction(int nCasterKind, int nCasterId, int nTargetKind, int nTargetId) {
    // Only kinds of the NPC effect table, and only present ones.
    if (nCasterKind < 0 || nCasterKind >= CEffectManager::kNpcRows ||
        !g_Map.NpcExists(nCasterKind, nCasterId))
        return;
    if (nCasterKind == kSkillPlaySilentNpc)
        return;
    const NpcEffectRow* row = g_EffectManager.GetNpcEffect(nCasterKind);
    if (row == nullptr)
        return;
    const plat::Vec3 from = GetActorPointAtHeight(nCasterKind, nCasterId, 0.5f);
    if (row->nSetMissile >= 0)
        g_EffectManager.AddEffect(0.3f, row->nSetMissile, 12, 0.4f, nTargetId, nTargetKind, from.x, from.y,
                                  from.z);
    if (row->nSetImpact >= 0)
        g_EffectManager.AddEffect(0.7f, row->nSetImpact, 0, 1.0f, nTargetId, nTargetKind);
}

void CPcManager::PlaySkillAction(int nSkill, int nCasterKind, int nCasterId, int nTargetKind, int nTargetId,
                                 int /*nVariant*/) {
    const bool leap = nCasterKind == -1 && IsLeapSkill(nSkill);
    // The target: the own character, a present player or an existing NPC;
    // a leap's target field is its landing cell.
    if (!leap) {
        if (nTargetKind == -1) {
            if (IsOwnId(nTargetId))
                nTargetId = m_MyEntry.nUnique;
            else if (FindPresent(nTargetId) < 0)
                return;
        } else if (!g_Map.NpcExists(nTargetKind, nTargetId)) {
            return;
        }
    }
    if (nCasterKind != -1) {
        PlayNpcSkillAction(nCasterKind, nCasterId, nTargetKind, nTargetId);
        return;
    }
    const bool own = IsMe(nCasterId);
    const int index = own ? kOwnIndex : FindPresent(nCasterId);
    if (index < 0)
        return;
    const CCharacter& caster = own ? static_cast<const CCharacter&>(m_MyCharacter) : m_PcCharacter[index];

    SkillPlayCall call;
    call.skill = nSkill;
    call.caster = nCasterId;
    call.casterIndex = index;
    call.targetKind = leap ? -1 : nTargetKind;
    call.target = leap ? nCasterId : nTargetId;
    call.t = caster.GetMotionTime() * 0.001f;
    if (const std::vector<PcSkillStep>* steps = FindPcSkillSteps(nSkill))
        for (const PcSkillStep& s : *steps)
            if (!SkillPlayRun(s, call))
                break;
    if (own)
        StartOwnSkillTimers(nSkill);
}
