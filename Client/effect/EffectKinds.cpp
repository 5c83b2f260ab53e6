// The per-frame steps of the instance kinds: where an instance's anchor is
// each frame and when it gives up on its target.
#include "EngineLibs/OBJ/Character.h"
#include "effect/EffectManager.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>

namespace {

// Kind 0 compares FindNpc's result with this value to learn that its NPC is gone.
constexpr int kKindActorAbsent = 256;

// A drift velocity in units per second.
struct DriftVelocity {
    // Added to x and z; a drifting instance keeps its height.
    float vx, vz;
};

// Kinds 33 to 96.
constexpr DriftVelocity kDriftTable[64] = {
    {40.0f, 0.0f},          {-40.0f, 0.0f},         {0.0f, 40.0f},          {0.0f, -40.0f},
    {28.3688f, 28.3688f},   {28.3688f, -28.3688f},  {-28.3688f, -28.3688f}, {-28.3688f, 28.3688f},
    {36.8324f, 18.2482f},   {18.2482f, 36.8324f},   {-36.8324f, -18.2482f}, {-18.2482f, -36.8324f},
    {-36.8324f, 18.2482f},  {-18.2482f, 36.8324f},  {36.8324f, -18.2482f},  {18.2482f, -36.8324f},
    {15.3061f, 61.2245f},   {61.2245f, 15.3061f},   {15.3061f, 30.6122f},   {30.6122f, 15.3061f},
    {-15.3061f, -30.6122f}, {-30.6122f, -15.3061f}, {-15.3061f, -61.2245f}, {-61.2245f, -15.3061f},
    {-15.3061f, 30.6122f},  {-30.6122f, 15.3061f},  {-15.3061f, 61.2245f},  {-61.2245f, 15.3061f},
    {15.3061f, -30.6122f},  {30.6122f, -15.3061f},  {15.3061f, -61.2245f},  {61.2245f, -15.3061f},
    {20.0f, 0.0f},          {-20.0f, 0.0f},         {0.0f, 20.0f},          {0.0f, -20.0f},
    {14.1844f, 14.1844f},   {14.1844f, -14.1844f},  {-14.1844f, -14.1844f}, {-14.1844f, 14.1844f},
    {18.4162f, 6.90608f},   {6.90608f, 18.4162f},   {-18.4162f, -6.90608f}, {-6.90608f, -18.4162f},
    {-18.4162f, 6.90608f},  {-6.90608f, 18.4162f},  {18.4162f, -6.90608f},  {6.90608f, -18.4162f},
    {3.82653f, 20.4082f},   {20.4082f, 3.82653f},   {3.82653f, 7.65306f},   {7.65306f, 3.82653f},
    {-3.82653f, -7.65306f}, {-7.65306f, -3.82653f}, {-3.82653f, -20.4082f}, {-20.4082f, -3.82653f},
    {-3.82653f, 7.65306f},  {-7.65306f, 3.82653f},  {-3.82653f, 7.65306f},  {-7.65306f, 3.82653f},
    {3.82653f, -7.65306f},  {7.65306f, -3.82653f},  {3.82653f, -7.65306f},  {7.65306f, -3.82653f},
};

// A curved flight: the goal's shift from the target's feet, whether the
// horizontal vector D is taken from the shifted goal, the side push per
// second (x from D.z, y from abs D, z from D.x) and the trail width.
struct CurvedFlight {
    // The shifts spread flights at one target over points 8 units apart, so that several of them
    // do not land on the same spot.
    float fShiftX, fShiftZ;
    bool bFromGoal;
    float fPushX, fPushY, fPushZ;
    float fTrailWidth;
};

// Kinds 5, 6 and 22 to 28.
constexpr CurvedFlight kCurvedFlights[9] = {
    {-8.0f, -8.0f, true, 2.0f, 2.0f, -2.0f, 2.0f}, // 5
    {-8.0f, 0.0f, false, -2.0f, 2.0f, 2.0f, 4.0f}, // 6
    {-8.0f, 8.0f, true, 2.0f, 2.0f, -2.0f, 2.0f},  // 22
    {8.0f, -8.0f, true, -2.0f, 2.0f, 2.0f, 2.0f},  // 23
    {8.0f, 0.0f, true, 2.0f, 2.0f, -2.0f, 4.0f},   // 24
    {8.0f, 8.0f, true, -2.0f, 2.0f, 2.0f, 2.0f},   // 25
    {0.0f, -8.0f, true, 1.0f, 2.0f, 1.0f, 2.0f},   // 26
    {0.0f, 0.0f, true, 1.0f, 2.0f, 1.0f, 2.0f},    // 27
    {0.0f, 8.0f, true, 1.0f, 2.0f, 1.0f, 2.0f},    // 28
};

// Rows 0 and 1 belong to kinds 5 and 6; from 22 on the row is the kind less 20, so 28 takes row 8,
// the last of the nine. Null means that the kind is no curved flight, which StepInstance uses as
// its test.
const CurvedFlight* CurvedFlightOf(int nKind) {
    if (nKind == 5)
        return &kCurvedFlights[0];
    if (nKind == 6)
        return &kCurvedFlights[1];
    if (nKind >= 22 && nKind <= 28)
        return &kCurvedFlights[nKind - 20];
    return nullptr;
}

plat::Vec3 KindPos(const CEffectInstance& inst) {
    return {inst.m_vPos[0], inst.m_vPos[1], inst.m_vPos[2]};
}

void SetKindPos(CEffectInstance& inst, const plat::Vec3& p) {
    inst.m_vPos[0] = p.x;
    inst.m_vPos[1] = p.y;
    inst.m_vPos[2] = p.z;
}

// T(f): the target's point at a fraction of its height.
plat::Vec3 KindTargetPoint(const CEffectInstance& inst, float fFraction) {
    return g_Pc.GetActorPointAtHeight(inst.m_nTargetIndex, inst.m_lTargetUnique, fFraction);
}

// The part dt / L of the way that a homing move makes; a last step longer
// than the life left lands on the goal.
float KindHomingFraction(const CEffectInstance& inst, float fElapsed) {
    // Life falls by dt each frame, so these growing fractions add up to an even speed. With a life
    // of 1 and frames of 0.25 they are 1/4, 1/3, 1/2 and 1, each a quarter of the whole way to a
    // goal at rest. The comparison also keeps a life of 0 out of the division.
    return inst.m_fLife > fElapsed ? fElapsed / inst.m_fLife : 1.0f;
}

// P moves by dt / L of its way to the goal.
void KindHomeToward(CEffectInstance& inst, const plat::Vec3& goal, float fElapsed) {
    // One fraction serves all three axes, so the move is a straight line towards where the goal is
    // now. Callers fetch the goal anew each frame, which makes the path follow a moving target.
    const float f = KindHomingFraction(inst, fElapsed);
    inst.m_vPos[0] += (goal.x - inst.m_vPos[0]) * f;
    inst.m_vPos[1] += (goal.y - inst.m_vPos[1]) * f;
    inst.m_vPos[2] += (goal.z - inst.m_vPos[2]) * f;
}

// 4 x (3 + 4 x (r - 0.5)) and 4 x (3 + 2 x (r - 0.5)) from the game's generator.
float KindRandomWide() {
    // With r from 0 to 1 this gives 4 to 20, and the narrow form 8 to 16; both centre on 12 units
    // per second. Each call takes one number from the generator.
    const float r = static_cast<float>(plat::CrtRand()) / static_cast<float>(plat::kCrtRandMax);
    return 4.0f * (3.0f + 4.0f * (r - 0.5f));
}

float KindRandomNarrow() {
    const float r = static_cast<float>(plat::CrtRand()) / static_cast<float>(plat::kCrtRandMax);
    return 4.0f * (3.0f + 2.0f * (r - 0.5f));
}

// The NPC's character, null when absent.
CCharacter* KindNpcCharacter(int nKind, int nUnique) {
    // A result outside the table counts as absent. The pointer leads into the live table, so it is
    // fetched anew for each step and not kept.
    const int slot = g_Map.FindNpc(nKind, nUnique);
    return slot >= 0 && slot < CMapBase::kNpcSlots ? &g_Map.m_NpcTable[slot] : nullptr;
}

// The own character for the own id, else the present player's; null when absent.
CCharacter* KindPlayerCharacter(int nUnique) {
    // The own character is held outside m_PcCharacter, so its id has to be tested before the table
    // is searched.
    if (nUnique == g_Pc.GetMyUniqueId())
        return &g_Pc.m_MyCharacter;
    const int index = g_Pc.FindPcIndex(nUnique);
    return index >= 0 && index < CPcManager::kMaxPcs ? &g_Pc.m_PcCharacter[index] : nullptr;
}

// P becomes bone point k of the character when the bone is found.
void KindPlaceOnBone(CEffectInstance& inst, const CCharacter& chr, int nPoint) {
    plat::Matrix4 m;
    // When the bone is not found the position stays where the last frame left it. Row 3 of the
    // matrix holds the translation.
    if (chr.GetBoneMatrix(nPoint, m, -1))
        SetKindPos(inst, {m.m[3][0], m.m[3][1], m.m[3][2]});
}

// The translation of the target's world matrix; false for an absent NPC.
bool KindTargetTranslation(const CEffectInstance& inst, plat::Vec3& out) {
    plat::Matrix4 m;
    // An index of -1 marks a player; any other value is the NPC's kind. The player branch has no
    // absent case and always reports success.
    if (inst.m_nTargetIndex == -1) {
        m = g_Pc.GetPcMatrix(inst.m_lTargetUnique);
    } else {
        const CCharacter* chr = KindNpcCharacter(inst.m_nTargetIndex, inst.m_lTargetUnique);
        if (chr == nullptr)
            return false;
        m = chr->m_matWorld;
    }
    out = {m.m[3][0], m.m[3][1], m.m[3][2]};
    return true;
}

} // namespace

// Moves the anchor m_vPos of a started instance by one frame. Curved flights and drifts are picked
// out first and the switch takes the rest. A step never frees the slot: it sets the life to 0 and
// UpdateInstances tears the instance down in the next frame.
void CEffectManager::StepInstance(int i, float fElapsed) {
    CEffectInstance& inst = m_Instance[i];
    const int nKind = inst.m_nKind;
    if (CurvedFlightOf(nKind) != nullptr) {
        StepCurvedFlight(inst, fElapsed);
        return;
    }
    if (nKind >= 33 && nKind <= 96) {
        // Kind 33 is row 0 and moves 40 units per second along x, 0.8 in a frame of 0.02; kind 65
        // is row 32 and moves at half that speed.
        const DriftVelocity& v = kDriftTable[nKind - 33];
        inst.m_vPos[0] += v.vx * fElapsed;
        inst.m_vPos[2] += v.vz * fElapsed;
        return;
    }
    switch (nKind) {
    case 0: {
        plat::Vec3 p = KindTargetPoint(inst, 0.0f);
        // These sets are lifted above the target's feet by a height that depends on the NPC kind.
        // With the feet at y 5, kind 36 gives 35 and a kind without its own case gives 27.
        if (inst.m_nSet >= 106 && inst.m_nSet <= 111) {
            m_bHoldMeshEffects = 1;
            switch (inst.m_nTargetIndex) {
            case 21:
                p.y += 34.0f;
                break;
            case 36:
                p.y += 30.0f;
                break;
            case 172:
                p.y += 50.0f;
                break;
            default:
                p.y += 22.0f;
                break;
            }
        }
        SetKindPos(inst, p);
        // Only NPC targets are checked for absence; with a player as the target the effect ends by
        // its life or by RemoveEffect.
        if (inst.m_nTargetIndex != -1 &&
            g_Map.FindNpc(inst.m_nTargetIndex, inst.m_lTargetUnique) == kKindActorAbsent)
            inst.m_fLife = 0.0f;
        break;
    }
    case 1:
    case 3:
    case 4:
        // These flights reach half the target's height in the frame in which their life runs out.
        KindHomeToward(inst, KindTargetPoint(inst, 0.5f), fElapsed);
        break;
    case 2:
    case 99:
        SetKindPos(inst, KindTargetPoint(inst, 0.0f));
        break;
    case 7: {
        plat::Vec3 front = {0.0f, 0.0f, 0.0f};
        g_Pc.GetPointInFront(front, inst.m_lTargetUnique, 6.0f, 0.0f);
        const plat::Vec3 centre = KindTargetPoint(inst, 0.5f);
        const float y = g_Pc.IsRidingHorse(g_Pc.FindPcIndex(inst.m_lTargetUnique)) ? 10.0f : 0.0f;
        // This is an offset from the target's middle in x and z, not a place in the world. A rider
        // gets a height of 10 instead of 0.
        SetKindPos(inst, {front.x - centre.x, y, front.z - centre.z});
        break;
    }
    // Kinds 8 to 11 wander away from the start, one to each diagonal: +x +z, +x -z, -x +z and -x
    // -z. The speeds are drawn anew each frame, which makes the path jitter, and the height is
    // held at 3.
    case 8:
        inst.m_vPos[1] = 3.0f;
        inst.m_vPos[0] += KindRandomWide() * fElapsed;
        inst.m_vPos[2] += KindRandomNarrow() * fElapsed;
        break;
    case 9:
        inst.m_vPos[1] = 3.0f;
        inst.m_vPos[0] += KindRandomNarrow() * fElapsed;
        inst.m_vPos[2] -= KindRandomWide() * fElapsed;
        break;
    case 10:
        inst.m_vPos[1] = 3.0f;
        inst.m_vPos[0] -= KindRandomWide() * fElapsed;
        inst.m_vPos[2] += KindRandomNarrow() * fElapsed;
        break;
    case 11:
        inst.m_vPos[1] = 3.0f;
        inst.m_vPos[0] -= KindRandomNarrow() * fElapsed;
        inst.m_vPos[2] -= KindRandomWide() * fElapsed;
        break;
    case 12: {
        const plat::Vec3 centre = KindTargetPoint(inst, 0.5f);
        // A point at 0, 0 is taken to mean that the target is absent.
        if (centre.x == 0.0f && centre.z == 0.0f) {
            // The target is gone; no homing on a life of 0.
            inst.m_fLife = 0.0f;
            break;
        }
        const float dx = centre.x - inst.m_vPos[0];
        const float dz = centre.z - inst.m_vPos[2];
        // The distance is taken before the homing move shortens it. The lift below grows with its
        // square: 20 units away it is 20 units per second, 10 units away only 5, so the path
        // flattens near the target.
        const float d = std::sqrt(dx * dx + dz * dz);
        KindHomeToward(inst, centre, fElapsed);
        inst.m_vPos[1] += 0.05f * d * d * fElapsed;
        break;
    }
    case 14:
    case 15:
    case 16: {
        // Kinds 14, 15 and 16 sit on bone points 0, 1 and 2 of the NPC. The effect ends when the
        // NPC is absent, but a bone that is not found only leaves it in place.
        const CCharacter* chr = KindNpcCharacter(inst.m_nTargetIndex, inst.m_lTargetUnique);
        if (chr == nullptr)
            inst.m_fLife = 0.0f;
        else
            KindPlaceOnBone(inst, *chr, nKind - 14);
        break;
    }
    case 17:
        StepOrbit(inst, fElapsed);
        break;
    case 18:
    case 19:
    case 20: {
        // The same for a player, with kinds 18 to 20 on bone points 0 to 2.
        const CCharacter* chr = KindPlayerCharacter(inst.m_lTargetUnique);
        if (chr == nullptr)
            inst.m_fLife = 0.0f;
        else
            KindPlaceOnBone(inst, *chr, nKind - 18);
        break;
    }
    case 21:
        StepGroundTrailFlight(inst, fElapsed);
        break;
    case 29: {
        // Unlike kinds 14 to 16, an absent NPC does not end this effect: it keeps its last
        // position and its life runs on.
        const int nPoint = inst.m_nTargetIndex == 160 ? 1 : 2;
        if (const CCharacter* chr = KindNpcCharacter(inst.m_nTargetIndex, inst.m_lTargetUnique))
            KindPlaceOnBone(inst, *chr, nPoint);
        break;
    }
    case 30: {
        plat::Vec3 goal;
        // Without a target the flight stops where it is while its life goes on.
        if (KindTargetTranslation(inst, goal))
            KindHomeToward(inst, goal, fElapsed);
        break;
    }
    case 31: {
        plat::Vec3 p;
        if (KindTargetTranslation(inst, p))
            SetKindPos(inst, p);
        break;
    }
    case 32: {
        // For other NPC kinds the position is not touched at all.
        if (inst.m_nTargetIndex != 182)
            break;
        const CCharacter* chr = KindNpcCharacter(182, inst.m_lTargetUnique);
        plat::Matrix4 m;
        if (chr != nullptr && chr->GetBoneMatrixOfModel(0, m, 182, -1))
            SetKindPos(inst, {m.m[3][0], m.m[3][1], m.m[3][2]});
        break;
    }
    case 97:
        StepNpcCell(inst);
        break;
    case 98:
        StepKind98(inst);
        break;
    default: // 13: the parts stay where they started
        break;
    }
}

// The kind must have a row in kCurvedFlights, as the pointer is used without a test; StepInstance
// makes sure of that before the call.
void CEffectManager::StepCurvedFlight(CEffectInstance& inst, float fElapsed) {
    const CurvedFlight& flight = *CurvedFlightOf(inst.m_nKind);
    const plat::Vec3 feet = KindTargetPoint(inst, 0.0f);
    const plat::Vec3 goal = {feet.x + flight.fShiftX, feet.y, feet.z + flight.fShiftZ};
    const plat::Vec3& from = flight.bFromGoal ? goal : feet;
    // Measured before the homing move, so that the pushes below use the way left at the start of
    // the frame. They shrink with it, and the curve closes in on the goal.
    const float dx = from.x - inst.m_vPos[0];
    const float dz = from.z - inst.m_vPos[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    KindHomeToward(inst, goal, fElapsed);
    // Where the x and z pushes have opposite signs the push is square to the way: with dx 3, dz 4
    // and pushes of 2 and -2 it is 8 and -6 per second, and the rise is 2 times the length 5, so
    // 10.
    inst.m_vPos[0] += flight.fPushX * dz * fElapsed;
    inst.m_vPos[1] += flight.fPushY * length * fElapsed;
    inst.m_vPos[2] += flight.fPushZ * dx * fElapsed;
    // Added after the move, so the trail ends at the effect. Without a trail the flight is the
    // same.
    if (CWeaponTrail* trail = m_Trails.GetTrail(inst.m_nTrail))
        trail->AddPoint(KindPos(inst), flight.fTrailWidth);
}

void CEffectManager::StepOrbit(CEffectInstance& inst, float fElapsed) {
    // The angle is in degrees, so the count takes 3.6 seconds to reach 360. One subtraction is
    // enough to wrap it as long as a frame is shorter than that.
    inst.m_fOrbitAngle += 100.0f * fElapsed;
    if (inst.m_fOrbitAngle >= 360.0f)
        inst.m_fOrbitAngle -= 360.0f;
    const CCharacter* chr = KindPlayerCharacter(inst.m_lTargetUnique);
    const bool bUnited = chr != nullptr && (chr->IsUniteLinked() || chr->m_LinkInfo.uniteUniq != -1);
    const float radius = bUnited ? 8.0f : 4.0f;
    // 0.01745 turns degrees into radians and 0.0349 is twice that, so a united character's effect
    // circles twice as fast on a circle twice as wide. 360 degrees then make two whole turns, and
    // the wrap shows no jump.
    const float angle = inst.m_fOrbitAngle * (bUnited ? 0.0349f : 0.01745f);
    const plat::Vec3 middle = KindTargetPoint(inst, 0.5f);
    const plat::Vec3 feet = KindTargetPoint(inst, 0.0f);
    // The result is relative to the target's feet, not a place in the world. At angle 0 the effect
    // stands a full radius along +z from the middle.
    SetKindPos(inst, {radius * std::sin(angle) + (middle.x - feet.x), middle.y - feet.y,
                      radius * std::cos(angle) + (middle.z - feet.z)});
}

void CEffectManager::StepGroundTrailFlight(CEffectInstance& inst, float fElapsed) {
    const plat::Vec3 centre = KindTargetPoint(inst, 0.5f);
    const float f = KindHomingFraction(inst, fElapsed);
    // The step is kept apart from the position because its direction is needed below to set the
    // trail across the path.
    const plat::Vec3 s = {(centre.x - inst.m_vPos[0]) * f, (centre.y - inst.m_vPos[1]) * f,
                          (centre.z - inst.m_vPos[2]) * f};
    inst.m_vPos[0] += s.x;
    inst.m_vPos[1] += s.y;
    inst.m_vPos[2] += s.z;
    const float length = std::sqrt(s.x * s.x + s.z * s.z);
    CWeaponTrail* trail = m_Trails.GetTrail(inst.m_nTrail);
    // No sideways direction without a horizontal step.
    if (trail == nullptr || !(length > 0.0f))
        return;
    // A vector 6 units long, square to the step: s of 3 and 4 has length 5 and gives -4.8 and 3.6.
    // The edges lie half of it to either side, and the ground point lies one whole vector beside
    // the effect.
    const float nx = -6.0f * s.z / length;
    const float nz = 6.0f * s.x / length;
    trail->SetEdges({-0.5f * nx, 3.5f, -0.5f * nz}, {0.5f * nx, -3.5f, 0.5f * nz});
    trail->AddGroundPoint({inst.m_vPos[0] - nx, inst.m_vPos[1], inst.m_vPos[2] - nz});
}

void CEffectManager::StepKind98(CEffectInstance& inst) {
    switch (inst.m_nSet) {
    case 172:
    case 181:
        // An x of 0 means that the effect has no place yet. It is set once from the target and
        // then stays there when the target moves on, so an instance added with another x keeps its
        // own position.
        if (inst.m_vPos[0] == 0.0f) {
            plat::Vec3 p = KindTargetPoint(inst, 0.0f);
            if (inst.m_nSet == 172)
                p.y += 30.0f;
            SetKindPos(inst, p);
        }
        break;
    case 242: {
        // Follows the target in each frame, unlike sets 172 and 181.
        plat::Vec3 p = KindTargetPoint(inst, 0.0f);
        p.y += 30.0f;
        SetKindPos(inst, p);
        break;
    }
    case 179:
    case 180:
        SetKindPos(inst, KindTargetPoint(inst, 0.5f));
        break;
    // These sets stay where AddEffect put them; they are the same three whose particles
    // CreateInstanceParts places at a position.
    case 186:
    case 191:
    case 268:
        break;
    default:
        SetKindPos(inst, KindTargetPoint(inst, 0.0f));
        break;
    }
}

void CEffectManager::StepNpcCell(CEffectInstance& inst) {
    const int nCell = g_Map.GetNpcCell(inst.m_nTargetIndex, inst.m_lTargetUnique);
    // Cells are numbered row by row, 8 units wide. On a map 256 cells wide cell 517 is column 5 of
    // row 2, so x is 44 and z is 20. An unknown cell or a width of 0 leaves the position alone,
    // which also keeps the division from a zero divisor.
    const int nWidth = g_Pc.m_nMapWidth;
    if (nCell < 0 || nWidth <= 0)
        return;
    // The world centre of the NPC's cell, at the top of its box.
    inst.m_vPos[0] = static_cast<float>(nCell % nWidth) * 8.0f + 4.0f;
    inst.m_vPos[1] = g_Map.GetNpcBoundsMax(inst.m_nTargetIndex, inst.m_lTargetUnique).y;
    inst.m_vPos[2] = static_cast<float>(nCell / nWidth) * 8.0f + 4.0f;
}
