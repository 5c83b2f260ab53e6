// Riding a linked NPC and uniting with a partner: mount, dismount, the merge
// of model 2 with its NPC and the hovering companion.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kUniteActionDeath = 312;
constexpr int kUniteMotionMountLeft = 22;
constexpr int kUniteMotionMountRight = 23;
constexpr int kUniteKindRider = 101;
constexpr float kUnitePi = 3.141f;
constexpr float kUniteHalfPi = 1.5705f;
// 2 * pi / 5000: a phase counted in frame time units runs one full sine cycle in 5000 units.
constexpr float kUnitePhaseScale = 0.001256637f;

bool IsOwnRider(const CCharacter& c) {
    return c.m_bPC && c.m_nTableIndex == CCharacter::kOwnIndex;
}

// The linked NPC of slot 0..255; null for none or any other index.
CCharacter* LinkedNpcOf(const CCharacter& c) {
    // On a rider lkIdx is an NPC slot, while on a ridden NPC the same field holds the rider's
    // table index, so this lookup is meant for the rider's side only.
    const int slot = c.m_LinkInfo.lkIdx;
    return slot >= 0 && slot < CMapBase::kNpcSlots ? &g_Map.m_NpcTable[slot] : nullptr;
}

float UniteNow() {
    return static_cast<float>(LoadFrameTime());
}

// Cells are 8 units wide, so the centre of cell 10 lies at 10 * 8 + 4 = 84. The height comes from
// the terrain of that cell.
plat::Vec3 RideCellCentre(int nCellX, int nCellZ) {
    return {static_cast<float>(nCellX) * 8.0f + 4.0f, g_Map.GetTerrainHeight(nCellX, nCellZ),
            static_cast<float>(nCellZ) * 8.0f + 4.0f};
}

// The translation sits in row 3 of the matrix, the layout RideTranslation reads back. The result
// carries no scale.
plat::Matrix4 RideYawAt(float fYaw, const plat::Vec3& v) {
    plat::Matrix4 m = plat::RotationY(fYaw);
    m.m[3][0] = v.x;
    m.m[3][1] = v.y;
    m.m[3][2] = v.z;
    return m;
}

plat::Vec3 RideTranslation(const plat::Matrix4& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

// Undoes the half scale that StartUniteEffect sets, by asking the player manager for the scale of
// this character's model again.
void TakeRideModelScale(CCharacter& c) {
    const plat::Vec3 scale = g_Player_Manager.GetModelScale(&c);
    c.m_vScale[0] = scale.x;
    c.m_vScale[1] = scale.y;
    c.m_vScale[2] = scale.z;
}

// The camera follows the own character again, placed at its cell.
void RideCameraBackToOwn() {
    g_Camera.m_nFollowNpcKind = -1;
    g_Camera.m_nFollowId = -1;
    g_Camera.InitView(g_pDevice, g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0));
}

// The partner of a united character: the own character for the own id.
CCharacter* UnitePartnerOf(const CCharacter& c) {
    const int id = c.m_LinkInfo.uniteUniq;
    if (id == -1)
        return nullptr;
    // The own character is held outside the table that GetPcCharacter searches by id, so its id is
    // tested first.
    if (id == g_Pc.GetMyUniqueId())
        return &g_Pc.m_MyCharacter;
    return g_Pc.GetPcCharacter(id);
}

// The side a rider dismounts to: the horse's yaw p, the rider's yaw q, the
// offset in x or z and the motion; false without a side.
struct DismountSide {
    float horseYaw;
    float riderYaw;
    float offsetX;
    float offsetZ;
    int motion;
};

// Directions 4 to 6 are folded to 5 and 0 to 2 to 1, and byDir is rewritten even when no side is
// found; 3 and 7 stay. The offset is one cell of 8 units. For example byDir 4 with target
// direction 3 sets byDir to 5, turns the horse by pi and the rider by half pi, and puts the rider
// 8 units further in x with the right-hand motion.
bool FindDismountSide(uint8_t& byDir, int nDirToTarget, DismountSide& out) {
    // f 5 / 1 for the directions along x, f 3 / 7 for those along z.
    const int f = nDirToTarget;
    switch (byDir) {
    case 3:
    case 7: {
        const bool bThree = byDir == 3;
        const float p = bThree ? -kUniteHalfPi : kUniteHalfPi;
        if (f == 5)
            out = {p, 0.0f, 0.0f, 8.0f, bThree ? kUniteMotionMountLeft : kUniteMotionMountRight};
        else if (f == 1)
            out = {p, kUnitePi, 0.0f, -8.0f, bThree ? kUniteMotionMountRight : kUniteMotionMountLeft};
        else
            return false;
        return true;
    }
    case 4:
    case 5:
    case 6:
    case 0:
    case 1:
    case 2: {
        const bool bBack = byDir >= 4;
        byDir = bBack ? 5 : 1;
        const float p = bBack ? kUnitePi : 0.0f;
        if (f == 3)
            out = {p, kUniteHalfPi, 8.0f, 0.0f, bBack ? kUniteMotionMountRight : kUniteMotionMountLeft};
        else if (f == 7)
            out = {p, -kUniteHalfPi, -8.0f, 0.0f, bBack ? kUniteMotionMountLeft : kUniteMotionMountRight};
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

// The camera glides with the own rider to a point over the motion's frames.
void GlideOwnCamera(const CCharacter& c, const plat::Vec3& vFrom, const plat::Vec3& vTo) {
    // The frame count is read from m_nFrameLast at the time of the call, so callers set a new
    // motion first. The lower bound of 1 keeps the glide from having no frames.
    g_Camera.StartGlide(vFrom, vTo, std::max(1, c.m_nFrameLast + 1));
}

} // namespace

// Returns a yaw whose zero points along -z. The arctangent of the ratio covers only half a turn,
// so a positive z is shifted by pi towards the sign that keeps the result between -pi and pi: (1,
// 1) gives pi/4 - pi, about -2.36, and (1, -1) gives -pi/4. A zero vector gives 0, and the tiny
// substitute for a zero z avoids the division by zero.
float VectorHeading(float fX, float fZ) {
    if (fZ == 0.0f)
        fZ = 0.00001f;
    const float y = std::atan(fX / fZ);
    if (fX > 0.0f)
        return fZ > 0.0f ? y - 3.14159f : y;
    if (fX < 0.0f)
        return fZ > 0.0f ? y + 3.14159f : y;
    return 0.0f;
}

// Takes over a complete link record and rebuilds what follows from it: the NPC's link back to this
// character, the united state and the starting motion. A character without a unite kind cannot be
// united, so its flag is cleared before anything reads it.
void CCharacter::SetLinkInfo(const CharLinkInfo& link) {
    m_LinkInfo = link;
    if (GetUniteKind() == 0)
        m_LinkInfo.unite = 0;
    if (m_LinkInfo.link != 0)
        if (CCharacter* npc = LinkedNpcOf(*this))
            npc->m_LinkInfo.lkIdx = m_nTableIndex;
    if (GetUniteKind() != 0 && m_LinkInfo.unite == 1)
        SetUnite(1, m_LinkInfo.uniteUniq);
    SetMotion(HasStateFlag(5) || HasStateFlag(6) ? 171 : 0);
}

// The flag and the partner id are stored before the effects start, because StartUniteEffect tests
// the flag and ShowHorseKindEffect looks the partner up by that id. Pending actions are dropped
// whether the pair is joined or parted.
void CCharacter::SetUnite(int nValue, int nPartnerId) {
    m_Action.Clear();
    m_NextAction.Clear();
    m_LinkInfo.unite = static_cast<uint8_t>(nValue);
    m_LinkInfo.uniteUniq = nPartnerId;
    if (GetUniteKind() != 0 && nValue == 1) {
        StartUniteEffect();
        m_dwIdleTime = LoadFrameTime();
        m_Pos.SetCell(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0));
        ShowHorseKindEffect();
    }
    if (IsOwnRider(*this))
        g_Camera.m_nFollowNpcKind = -1;
}

// action.kind carries the NPC slot, action.skill the side (0 mounts from the left) and the cell
// the place to ride from. A slot outside the table leaves everything unchanged.
void CCharacter::StartMount(CharAction action) {
    const int slot = action.kind;
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return;
    CCharacter& horse = g_Map.m_NpcTable[slot];
    // The link is kept in three places that must agree: the rider's link record, the horse's link
    // back and the master id in the map's NPC info.
    m_LinkInfo.lkIdx = slot;
    m_LinkInfo.link = 1;
    horse.m_LinkInfo.lkIdx = m_nTableIndex;
    g_Map.m_NpcInfo[slot].masterUniq = GetUniqueId();
    if (GetModelIndex() != 2)
        SetMotion(action.skill == 0 ? kUniteMotionMountLeft : kUniteMotionMountRight);
    if (IsOwnRider(*this)) {
        // The glide starts from the position still in the world matrix and ends at the centre of
        // the horse's cell.
        GlideOwnCamera(*this, RideTranslation(m_matWorld), RideCellCentre(action.cellX, action.cellZ));
        m_Pos.SetCell(action.cellX, action.cellZ);
        g_Map.UpdateVisibleArea(action.cellX, action.cellZ);
    }
    m_Action = action;
    m_NextAction.Clear();
    // Has to follow both the link, which it reads to find the NPC for the camera, and the
    // assignment of m_Action, which it clears again for model 2. Other models keep the mount
    // action.
    BeginMerge();
    if (HasStateFlag(8))
        m_LinkInfo.byDisplay = 0;
}

// Puts the rider exactly where the horse stands once mounting is over. Just the translation row is
// copied, so the rider keeps its own rotation; without a link nothing moves.
void CCharacter::EndMount() {
    const CCharacter* horse = m_LinkInfo.link == 1 ? LinkedNpcOf(*this) : nullptr;
    if (horse == nullptr)
        return;
    const plat::Vec3 at = RideTranslation(horse->m_matWorld);
    m_matWorld.m[3][0] = at.x;
    m_matWorld.m[3][1] = at.y;
    m_matWorld.m[3][2] = at.z;
}

// A side exit plays a motion and leaves the rider one cell beside the horse; without a side, as
// for model 2, the rider is set straight onto the target cell with yaw 0 and motion 0.
void CCharacter::Dismount(CharAction action) {
    const int tx = action.cellX;
    const int tz = action.cellZ;
    const int f = GetDirToCell(m_Pos.cell[2].cellX, m_Pos.cell[2].cellZ, tx, tz);
    DismountSide side{};
    // The model test comes first, so for model 2 FindDismountSide does not run and m_nDir is not
    // folded to 1 or 5.
    const bool bSide = GetModelIndex() != 2 && FindDismountSide(m_nDir, f, side);
    CCharacter* horse = LinkedNpcOf(*this);

    m_Action.Clear();
    m_NextAction.Clear();
    m_LinkInfo.link = 0;
    if (HasStateFlag(8))
        m_LinkInfo.byDisplay = 1;
    const plat::Vec3 target = RideCellCentre(tx, tz);
    if (!bSide) {
        m_matWorld = RideYawAt(0.0f, target);
    } else {
        m_Action = action;
        // Taken before m_matWorld is overwritten, since the horse stays at this point and the
        // rider's new place is measured from it. The rider's height comes from the target cell
        // instead.
        const plat::Vec3 at = RideTranslation(m_matWorld);
        if (horse != nullptr)
            horse->SetWorldMatrix(RideYawAt(side.horseYaw, at), 1);
        m_matWorld = RideYawAt(side.riderYaw, {at.x + side.offsetX, target.y, at.z + side.offsetZ});
    }
    if (horse != nullptr)
        horse->m_LinkInfo.lkIdx = -1;
    // Chosen before the camera glide below, which takes its length from the current motion.
    SetMotion(bSide ? side.motion : 0);
    if (m_bPC && !IsOwnRider(*this))
        SyncCellFromTable();
    if (IsOwnRider(*this)) {
        if (!bSide) {
            g_Camera.UpdateView();
        } else {
            // The glide starts at the centre of the old cell, so it must be set up before SetCell
            // replaces that cell.
            GlideOwnCamera(*this, RideCellCentre(m_Pos.cell[2].cellX, m_Pos.cell[2].cellZ), target);
            m_Pos.SetCell(tx, tz);
            g_Map.UpdateVisibleArea(tx, tz);
            if (horse != nullptr)
                horse->m_bInView = 1;
        }
    }
    // Acts on model 2 only. It still finds the NPC here because lkIdx was kept, even though link
    // is already 0.
    EndMerge();
    g_EffectManager.RemoveEffect(134, 32, GetUniqueId(), m_bPC ? -1 : GetNpcModelIndex());
    // The rider keeps its link index: the horse stands beside it, to be
    // ridden again or to die (the dismount answer and the horse list free it).
}

// Parts a united pair and, if the cell is valid, first moves the character there. nCell is z *
// width + x on a square map: with width 100, cell 250 is x 50, z 2. An invalid cell skips the
// move, but the unite flag and partner id are cleared all the same.
void CCharacter::MoveUnitedPair(int nCell) {
    const int width = g_Pc.m_nMapWidth;
    if (GetUniteKind() != 0 && m_LinkInfo.unite == 1 && width > 0 && nCell >= 0 && nCell / width < width) {
        // Must run while uniteUniq is still set, as HideUniteEffect does nothing once the id is
        // -1. The same holds for HideHorseKindEffect below.
        HideUniteEffect();
        const int x = nCell % width;
        const int z = nCell / width;
        m_Pos.SetCell(x, z);
        m_matWorld = RideYawAt(0.0f, RideCellCentre(x, z));
        const bool bRider = m_LinkInfo.link == 1;
        // A rider takes its horse along: both get the same matrix, and the merge is started anew
        // at the new place.
        if (bRider) {
            if (CCharacter* horse = LinkedNpcOf(*this))
                horse->SetWorldMatrix(m_matWorld, 1);
            BeginMerge();
            HideHorseKindEffect();
        }
        // For a riding model 2, BeginMerge has just set the merged scale and aimed the own camera
        // at the NPC. Restoring the normal scale or the own view here would undo that.
        const bool bRidingModel2 = bRider && GetModelIndex() == 2;
        if (!bRidingModel2)
            TakeRideModelScale(*this);
        if (IsOwnRider(*this)) {
            if (!bRidingModel2) {
                g_Camera.m_nFollowNpcKind = -1;
                g_Camera.m_nFollowId = -1;
                g_Camera.InitView(g_pDevice, x, z);
            }
            g_Map.UpdateVisibleArea(x, z);
        }
    }
    m_LinkInfo.unite = 0;
    m_LinkInfo.uniteUniq = -1;
    HideUniteEffect();
}

// Turns model 2 into the hovering companion of its NPC: the effect starts, action and motion are
// cleared, and for the own character the camera follows the NPC. Other models return at once, so
// callers need not test the model.
void CCharacter::BeginMerge() {
    if (GetModelIndex() != 2)
        return;
    StartUniteEffect();
    m_dwIdleTime = LoadFrameTime();
    m_Action.Clear();
    SetMotion(0);
    g_ParticleManager.AddParticleSys(11, RideTranslation(m_matWorld), -1, 0.0f, 0.0f);
    if (!IsOwnRider(*this))
        return;
    // The null test also proves lkIdx to be a valid slot for m_NpcInfo. Without a linked NPC the
    // camera keeps its former follow target.
    if (LinkedNpcOf(*this) != nullptr) {
        const NpcInfo& info = g_Map.m_NpcInfo[m_LinkInfo.lkIdx];
        g_Camera.m_nFollowNpcKind = info.idx;
        g_Camera.m_nFollowId = info.uniq;
    }
    const int x = g_Pc.GetMyCellX(0);
    const int z = g_Pc.GetMyCellY(0);
    g_Camera.InitView(g_pDevice, x, z);
    g_Map.SetTerrainTint(x, z, 50, 50, 50, 1000.0f, 3000.0f);
}

// The counterpart of BeginMerge: it takes effect 134 off the NPC, gives model 2 its normal scale
// back and returns the own camera. The link index must still be set for the NPC to be found.
void CCharacter::EndMerge() {
    if (GetModelIndex() != 2)
        return;
    if (const CCharacter* npc = LinkedNpcOf(*this))
        g_EffectManager.RemoveEffect(134, 32, npc->GetUniqueId(), npc->GetNpcModelIndex());
    m_Action.Clear();
    SetMotion(0);
    TakeRideModelScale(*this);
    if (IsOwnRider(*this))
        RideCameraBackToOwn();
}

// Shows on the partner, not on the rider, an effect picked by the kind of horse. It needs a rider
// that is linked and whose partner can be found.
void CCharacter::ShowHorseKindEffect() {
    if (!m_bPC || GetUniteKind() == 0 || m_LinkInfo.link != 1)
        return;
    const CCharacter* partner = UnitePartnerOf(*this);
    if (partner == nullptr)
        return;
    const CCharacter* horse = LinkedNpcOf(*this);
    int kind = -1;
    if (IsOwnRider(*this))
        kind = g_HorseList.GetCurrentKind();
    else if (horse != nullptr)
        kind = g_Map.m_NpcInfo[m_LinkInfo.lkIdx].equipLook & 31;
    int set = -1;
    if (kind == 6 || kind == 9)
        set = 103;
    else if (kind == 7 || kind == 10)
        set = 104;
    else if (kind == 8 || kind == 11)
        set = 105;
    if (set != -1)
        g_EffectManager.AddEffect(0.25f, set, 17, 101.0f, partner->GetUniqueId(), -1);
    // Clearing the flag after the particles are removed makes this happen once for each time the
    // flag is raised.
    if (horse != nullptr && g_Map.GetNpcEffectFlag(m_LinkInfo.lkIdx) > 0) {
        g_ParticleManager.RemoveParticleSys(84, horse->GetUniqueId(), horse->GetNpcModelIndex(), -1, 100.0f);
        g_Map.SetNpcEffectFlag(m_LinkInfo.lkIdx, 0);
    }
}

void CCharacter::HideHorseKindEffect() {
    const CCharacter* partner = UnitePartnerOf(*this);
    if (partner == nullptr)
        return;
    // No record is kept of which set was added, so all three are removed.
    for (int set = 103; set <= 105; ++set)
        g_EffectManager.RemoveEffect(set, 17, partner->GetUniqueId(), -1);
}

void CCharacter::ShowUniteEffect() {
    if (m_bPC && GetUniteKind() == kUniteKindRider && m_LinkInfo.uniteUniq != -1)
        g_EffectManager.AddEffect(0.0f, 242, 0, 101.0f, GetUniqueId(), -1);
}

void CCharacter::HideUniteEffect() {
    if (m_bPC && GetUniteKind() == kUniteKindRider && m_LinkInfo.uniteUniq != -1)
        g_EffectManager.RemoveEffect(242, 0, GetUniqueId(), -1);
}

// Puts the companion on its anchor at rest. Model 2 may always start; other models need the rider
// kind and an active union.
void CCharacter::StartUniteEffect() {
    if (m_pUniteEffect == nullptr)
        return;
    if (GetModelIndex() != 2 && (GetUniteKind() != kUniteKindRider || m_LinkInfo.unite != 1))
        return;
    CharUniteEffect& e = *m_pUniteEffect;
    e.side = 1;
    e.anchor = ComputeUniteAnchor(1);
    e.current = e.anchor;
    e.circleDir = 1;
    e.speed = 0.2f;
    e.phase = 0.0f;
    e.velocity = {0.0f, 0.0f, 0.0f};
    // Uses the clock of the last update, before it is renewed below, so the swing differs from
    // start to start. The result lies between -2 and 10.
    e.amplitude = std::cos(m_fUniteClock * 0.001f) * 6.0f + 4.0f;
    e.state = 0;
    e.matWorld = m_matWorld;
    // The next UpdateUniteEffect measures its time step from here, so time spent without the
    // effect does not enter the phase.
    m_fUniteClock = UniteNow();
    m_vScale[0] = m_vScale[1] = m_vScale[2] = 0.5f;
}

// The anchor is 4 units, half a cell, to one side of the partner along its turned x axis, and 15
// units up. With direction 0, side 1, width 100 and cell 510 (x 10, z 5) it is x 80, z 44. The
// fallback width of 1 avoids a division by zero.
plat::Vec3 CCharacter::ComputeUniteAnchor(int nSide) const {
    const int width = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    const int cell = GetUnitePartnerCell(this);
    const int x = cell % width;
    const int z = cell / width;
    const plat::Matrix4 turn = plat::RotationY(static_cast<float>(GetUnitePartnerDirection(this)));
    const float side = nSide == 1 ? -4.0f : 4.0f;
    const float offX = side * turn.m[0][0];
    const float offY = side * turn.m[0][1];
    const float offZ = side * turn.m[0][2];
    float height = 0.0f;
    // Outside world mode the height is taken from the linked NPC, and stays 0 if there is none.
    if (g_App.m_nGameMode == CClientApp::kModeWorld)
        height = g_Map.GetTerrainHeight(x, z);
    else if (const CCharacter* npc = LinkedNpcOf(*this))
        height = npc->m_matWorld.m[3][1];
    return {static_cast<float>(x) * 8.0f + 4.0f + offX, height + offY + 15.0f,
            static_cast<float>(z) * 8.0f + 4.0f + offZ};
}

// Switches between easing to the anchor (0 and 1) and circling it (2). Asking for the current
// state returns early, so repeated calls do not restart the phase or the motion; unknown states
// change nothing.
void CCharacter::SetUniteState(int nState) {
    if (m_pUniteEffect == nullptr || m_Action.code == kUniteActionDeath || IsAttacking(0) == 0)
        return;
    CharUniteEffect& e = *m_pUniteEffect;
    if (nState == e.state)
        return;
    switch (nState) {
    case 0:
        SetMotion(0);
        e.speed = 0.2f;
        e.phase = 0.0f;
        break;
    case 1:
        SetMotion(7);
        e.speed = 0.2f;
        e.phase = 0.0f;
        break;
    case 2:
        SetMotion(7);
        e.speed = 0.00008f;
        e.phase = 0.0f;
        e.velocity = {0.0f, 0.0f, 0.0f};
        // Gives a swing of 16 to 24 units. This case returns before the shared tail, so the bob
        // and stored matrix stay as they were until the next update.
        e.amplitude = std::cos(m_fUniteClock * 0.001f) * 4.0f + 20.0f;
        e.anchor = ComputeUniteAnchor(e.side);
        e.state = 2;
        return;
    default:
        return;
    }
    e.velocity = {0.0f, 0.0f, 0.0f};
    e.bob = 0.0f;
    e.anchor = ComputeUniteAnchor(e.side);
    e.matWorld = m_matWorld;
    e.state = static_cast<uint8_t>(nState);
}

// mat is both input and output: the easing states read the last drawn place from it, while
// circling goes on from e.current. Leaving the circle therefore continues from where the companion
// was last drawn.
void CCharacter::UpdateUniteEffect(plat::Matrix4& mat) {
    if (m_pUniteEffect == nullptr || m_Action.code == kUniteActionDeath)
        return;
    CharUniteEffect& e = *m_pUniteEffect;
    const float now = UniteNow();
    const float dt = now - m_fUniteClock;
    m_fUniteClock = now;
    e.anchor = ComputeUniteAnchor(e.side);
    if (e.state == 2) {
        // The vector from anchor to companion. A companion exactly above or below the anchor has
        // no horizontal direction, so a tiny one is supplied to keep len above zero.
        plat::Vec3 v = {e.current.x - e.anchor.x, e.current.y - e.anchor.y, e.current.z - e.anchor.z};
        if (v.x == 0.0f && v.z == 0.0f)
            v = {0.0f, 0.0f, -0.01f};
        const float len = std::sqrt(v.x * v.x + v.z * v.z);
        const float c = static_cast<float>(e.circleDir);
        // The horizontal vector turned by a right angle; circleDir 1 and 0 give opposite ways
        // round.
        const plat::Vec3 tangent = {v.z / len * (2.0f * c - 1.0f), 0.0f, v.x / len * (1.0f - 2.0f * c)};
        e.velocity = {e.speed * tangent.x, 0.0f, e.speed * tangent.z};
        e.workVector = {e.current.x + e.velocity.x - e.anchor.x, e.current.y - e.anchor.y,
                        e.current.z + e.velocity.z - e.anchor.z};
        e.workLength = std::sqrt(e.workVector.x * e.workVector.x + e.workVector.z * e.workVector.z);
        const float a = std::trunc(e.phase) * kUnitePhaseScale;
        if (e.workLength > 0.0f) {
            const plat::Vec3& w = e.workVector;
            // A step along the tangent ends slightly outside the circle, so the vector is scaled
            // back to the old length. A distance of 3 with a step of 4 would give 5, and 3 / 5
            // brings it back to 3.
            const float keep = len / e.workLength;
            e.current = {e.anchor.x + w.x * keep, e.anchor.y + w.y * keep, e.anchor.z + w.z * keep};
            // Only the drawn position swings in and out; e.current stays on the circle, so the
            // swing does not add up from frame to frame.
            e.radius = std::sin(a) * e.amplitude + len;
            const float out = e.radius / e.workLength;
            e.drawPos = {e.anchor.x + w.x * out, e.anchor.y + w.y * out, e.anchor.z + w.z * out};
        }
        e.bob = std::sin(a) + std::sin(a * 1.5f) * 4.0f;
    } else {
        e.bob = std::sin(std::trunc(e.phase) * kUnitePhaseScale * 5.0f) * 0.1f;
        e.current = RideTranslation(mat);
        e.toAnchor = {e.anchor.x - e.current.x, e.anchor.y - e.current.y, e.anchor.z - e.current.z};
        e.toAnchorLength = plat::Length(e.toAnchor);
        const float len = e.toAnchorLength;
        e.unitDir = len > 0.0f ? plat::Vec3{e.toAnchor.x / len, e.toAnchor.y / len, e.toAnchor.z / len}
                               : plat::Vec3{0.0f, 0.0f, 0.0f};
        // Each call covers a fixed share of the remaining distance, which slows the approach and
        // cannot overshoot: at 50 units it moves 2, or 5 in state 1 with a link.
        const float speed = len * (e.state == 1 && IsUniteLinked() ? 0.1f : 0.04f);
        e.velocity = {speed * e.unitDir.x, speed * e.unitDir.y, speed * e.unitDir.z};
        e.drawPos = {e.current.x + e.velocity.x, e.current.y + e.velocity.y, e.current.z + e.velocity.z};
    }
    float yaw = VectorHeading(e.velocity.x, e.velocity.z);
    // Here the companion faces the centre of the action's cell instead of its direction of travel.
    // The formula matches VectorHeading: a target straight along -z gives pi/2 - pi/2 = 0.
    if (IsAttacking(0) == 0) {
        const float tx = static_cast<float>(m_Action.cellX) * 8.0f + 4.0f;
        const float tz = static_cast<float>(m_Action.cellZ) * 8.0f + 4.0f;
        yaw = -std::atan2(tz - e.drawPos.z, tx - e.drawPos.x) - kUniteHalfPi;
    }
    mat = RideYawAt(yaw, {e.drawPos.x, e.drawPos.y + e.bob, e.drawPos.z});
    e.matWorld = mat;
    // Advanced after use, so the first update following a state change runs at phase 0.
    e.phase += dt;
}
