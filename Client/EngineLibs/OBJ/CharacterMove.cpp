/*
 * Moves and turns characters on a grid of 8-unit cells, with the world matrix holding the position
 * in use. StartTurnTo, ComputeMoveStep and SetHeightStep turn a target cell into per-step amounts
 * of yaw, x, z and height and into the end point in m_fStepEnd. MoveStepFraction and MoveStepFrame
 * then spend those amounts in parts that add up to one whole step, so the amounts and the end have
 * to be set for a new target first. SyncCellFromTable, FaceTo and SetYaw bypass the steps and
 * change place or heading at once.
 */
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The horse of a rider (link set and a horse index), null otherwise.
CCharacter* RiddenHorse(const CCharacter& c) {
    if (c.m_LinkInfo.link == 0)
        return nullptr;
    CCharacter* horse = c.GetHorse();
    // A GetHorse result equal to the character itself counts as no horse, so callers do not hand a
    // pose back to where it came from.
    return horse != &c ? horse : nullptr;
}

// A rotation about y with the translation of m.
plat::Matrix4 TurnedKeepingPosition(const plat::Matrix4& m, float fYaw) {
    // Built from the yaw alone: any tilt or scale held in m is gone from the result.
    plat::Matrix4 r = plat::RotationY(fYaw);
    r.m[3][0] = m.m[3][0];
    r.m[3][1] = m.m[3][1];
    r.m[3][2] = m.m[3][2];
    return r;
}

int MapWidth() {
    // SyncCellFromTable divides by this, hence 1 in place of a width of 0 or less.
    return g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
}

// The shift of an NPC's position by its footprint (0 for players).
float FootprintShift(const CCharacter& c) {
    if (c.m_bPC)
        return 0.0f;
    const int footprint = g_Player_Manager.GetNpcFootprint(c.m_nTableIndex); // -1 unknown
    return 4.0f * static_cast<float>(std::max(footprint, 0));
}

// Steps a cell of movement takes; a model without rows still moves.
int SafeMoveSteps(const CCharacter& c) {
    return std::max(c.GetMoveSteps(), 1);
}

// Components below one unit are no movement.
float DropBelowOne(float d) {
    // The test truncates but the value does not: 0.9 and -0.9 become 0, while 1.4 comes back as
    // 1.4.
    return std::trunc(d) == 0.0f ? 0.0f : d;
}

// v moved by fPart of a step that heads for fEnd, never past fEnd (a
// character already beyond it goes no further that way).
float StepToward(float v, float fStep, float fPart, float fEnd) {
    // With v 10, step 4, part 0.5 and end 11, n is 12 and the result 11. Starting at 12, already
    // past the end, the result stays 12.
    const float n = v + fStep * fPart;
    if (fStep > 0.0f)
        return std::min(n, std::max(v, fEnd));
    if (fStep < 0.0f)
        return std::max(n, std::min(v, fEnd));
    return n;
}

// The world matrix from the heading and tilt, moved by the part of a step;
// a rider's horse takes it too.
void StepWorldMatrix(CCharacter& c, float fPart) {
    const CharPosition& pos = c.m_Pos;
    const plat::Matrix4& m = c.m_matWorld;
    const float* end = c.m_fStepEnd;
    // The orders differ: step holds x, z, height, while the matrix row and m_fStepEnd hold x, y,
    // z. The position is worked out before the matrix is rebuilt, because m refers to that same
    // matrix.
    const plat::Vec3 p{StepToward(m.m[3][0], pos.step[0], fPart, end[0]),
                       StepToward(m.m[3][1], pos.step[2], fPart, end[1]),
                       StepToward(m.m[3][2], pos.step[1], fPart, end[2])};
    c.m_matWorld = plat::RotationYawPitchRoll(pos.yaw, pos.tilt, 0.0f);
    c.m_matWorld.m[3][0] = p.x;
    c.m_matWorld.m[3][1] = p.y;
    c.m_matWorld.m[3][2] = p.z;
    if (CCharacter* horse = RiddenHorse(c))
        horse->m_matWorld = c.m_matWorld;
}

} // namespace

void CCharacter::SyncCellFromTable() {
    int cell;
    if (m_bPC) {
        if (m_nTableIndex == kOwnIndex)
            cell = g_Pc.m_MyEntry.nCell;
        else if (m_nTableIndex >= 0 && m_nTableIndex < CPcManager::kMaxPcs)
            cell = g_Pc.m_PcTable[m_nTableIndex].nCell;
        else
            return;
    } else {
        if (m_nTableIndex < 0 || m_nTableIndex >= CMapBase::kNpcSlots)
            return;
        cell = g_Map.m_NpcInfo[m_nTableIndex].cell;
    }
    if (cell < 0)
        return;
    const int w = MapWidth();
    // Cells are numbered row by row: with a width of 100, cell 305 is x 5, z 3, and its centre
    // lies at 44, 28.
    const int x = cell % w, z = cell / w;
    // An unchanged cell leaves the position alone, so a place between cell centres is not snapped
    // back.
    if (x == m_Pos.cell[0].cellX && z == m_Pos.cell[0].cellZ)
        return;
    m_matWorld.m[3][0] = static_cast<float>(x) * 8.0f + 4.0f;
    m_matWorld.m[3][2] = static_cast<float>(z) * 8.0f + 4.0f;
    if (!(GetModelIndex() == 2 && m_LinkInfo.link == 1))
        m_matWorld.m[3][1] = g_Map.GetTerrainHeight(x, z);
    m_Pos.SetCell(x, z);
}

void CCharacter::GetPosXZ(float& fX, float& fZ) const {
    const float shift = FootprintShift(*this);
    fX = m_matWorld.m[3][0] - shift;
    fZ = m_matWorld.m[3][2] - shift;
}

void CCharacter::FaceTo(float fX, float fZ) {
    const float px = m_matWorld.m[3][0], pz = m_matWorld.m[3][2];
    // The same point gives no direction to turn to.
    if (fX == px && fZ == pz)
        return;
    float dx = fX - px, dz = fZ - pz;
    // Negating both parts turns the character's back to the point for these two skills, unless
    // action 294 comes next.
    if (m_Action.code == 377 && (m_Action.skill == 50 || m_Action.skill == 82) && m_NextAction.code != 294) {
        dx = -dx;
        dz = -dz;
    }
    const float yaw = -std::atan2(dz, dx) - 1.5705f;
    // Only the matrix turns. m_Pos.yaw keeps its value, and the next StepWorldMatrix builds the
    // rotation from that again.
    m_matWorld = TurnedKeepingPosition(m_matWorld, yaw);
    if (m_bPC && m_LinkInfo.link != 0 && m_LinkInfo.lkIdx != -1) {
        m_matWorld.m[3][1] = g_Map.GetTerrainHeight(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ);
        if (CCharacter* horse = RiddenHorse(*this))
            horse->SetWorldMatrix(m_matWorld, 1);
    }
}

void CCharacter::SetYaw(float fAngle, int nFlag) {
    // Setting both yaws and clearing the turn drops a turn in progress, so later steps do not move
    // the heading on.
    m_Pos.yaw = m_Pos.targetYaw = fAngle;
    m_Pos.turning = 0;
    m_Pos.turnCount = 0;
    if (m_Action.code != 0)
        m_matWorld = TurnedKeepingPosition(m_matWorld, fAngle);
    if (nFlag != 0) {
        if (CCharacter* horse = RiddenHorse(*this)) {
            horse->m_nDir = m_nDir;
            // Flag 0 keeps the horse from passing the yaw on further.
            horse->SetYaw(fAngle, 0);
        }
    }
}

void CCharacter::StartTurnTo(int nCellX, int nCellZ) {
    float px, pz;
    GetPosXZ(px, pz);
    const float tx = static_cast<float>(nCellX) * 8.0f + 4.0f;
    const float tz = static_cast<float>(nCellZ) * 8.0f + 4.0f;
    m_Pos.targetYaw = -std::atan2(tz - pz, tx - px) - 1.57f;
    if (m_Pos.targetYaw == m_Pos.yaw)
        return;
    m_Pos.turning = 1;
    m_Pos.turnCount = 0;
    float diff = m_Pos.targetYaw - m_Pos.yaw;
    // Takes the shorter way round: from yaw 1.5 to target -4.5 the difference of -6.0 becomes
    // 0.284, a step of 0.071.
    if (diff >= 3.142f)
        diff -= 6.282f;
    else if (diff <= -3.142f)
        diff += 6.284f;
    m_Pos.yawStep = diff * 0.25f;
}

void CCharacter::ComputeMoveStep(int nCellX, int nCellZ) {
    float px, pz;
    GetPosXZ(px, pz);
    const float fullX = static_cast<float>(nCellX) * 8.0f + 4.0f - px;
    const float fullZ = static_cast<float>(nCellZ) * 8.0f + 4.0f - pz;
    // The end keeps the full distance, even a part below one unit that the step drops. It is
    // measured from the matrix, so an NPC's footprint shift stays in it.
    m_fStepEnd[0] = m_matWorld.m[3][0] + fullX;
    m_fStepEnd[2] = m_matWorld.m[3][2] + fullZ;
    const float dx = DropBelowOne(fullX);
    const float dz = DropBelowOne(fullZ);
    int n = 1;
    // A player's path counts its longer side in cells: 16 units over 2 cells at 8 steps a cell
    // gives 1 unit a step. An NPC covers the same 16 units in 8 steps of 2.
    if (m_bPC)
        n = std::max({std::abs(nCellX - m_Pos.cell[0].cellX), std::abs(nCellZ - m_Pos.cell[0].cellZ), 1});
    const float div = static_cast<float>(SafeMoveSteps(*this) * n);
    m_Pos.step[0] = dx / div;
    m_Pos.step[1] = dz / div;
}

// Splits the way as ComputeMoveStep does, but from cell to cell: the character's position, its
// stored step and m_fStepEnd play no part.
void CCharacter::ComputeMoveStepBetween(int nX1, int nZ1, int nX0, int nZ0, float& fStepX,
                                        float& fStepZ) const {
    const float dx = DropBelowOne(static_cast<float>(nX1 - nX0) * 8.0f);
    const float dz = DropBelowOne(static_cast<float>(nZ1 - nZ0) * 8.0f);
    int n = 1;
    if (m_bPC)
        n = std::max({std::abs(nX1 - nX0), std::abs(nZ1 - nZ0), 1});
    const float div = static_cast<float>(SafeMoveSteps(*this) * n);
    fStepX = dx / div;
    fStepZ = dz / div;
}

void CCharacter::SetHeightStep(int nFlag) {
    // Flag 1 snaps to the ground of the current cell; other values prepare the climb to cell[1].
    if (nFlag == 1) {
        const float h = g_Map.GetTerrainHeight(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ);
        m_matWorld.m[3][1] = h;
        m_Pos.cell[0].height = h;
        if (CCharacter* horse = RiddenHorse(*this))
            horse->SetWorldMatrix(m_matWorld, 1);
        return;
    }
    const float h = g_Map.GetTerrainHeight(m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
    m_Pos.cell[1].height = h;
    m_fStepEnd[1] = h;
    const float now = m_matWorld.m[3][1];
    if (h != now) {
        // From height 10 to 12 in 8 steps gives 0.25 a step.
        m_Pos.step[2] = (h - now) / static_cast<float>(SafeMoveSteps(*this));
        return;
    }
    // Level ground needs no climb, so the tilt is dropped and the matrix set upright at once.
    m_Pos.step[2] = 0.0f;
    m_Pos.tilt = m_Pos.targetTilt = 0.0f;
    m_matWorld = TurnedKeepingPosition(m_matWorld, m_Pos.targetYaw);
}

void CCharacter::MoveStepFrame() {
    // The rest of this frame's step; further whole frames of the same update
    // move a whole step each.
    const float rest = 1.0f - m_fPrevFrac;
    // Cleared after rest is taken: if fractions have moved 0.7 of the step, this call adds 0.3 and
    // the next starts from nothing.
    m_fPrevFrac = m_fFrac = 0.0f;
    // The turn and the tilt count their four steps together.
    if ((m_Pos.turning || m_Pos.tilting) && m_Pos.turnCount < 4) {
        ++m_Pos.turnCount;
        const bool done = m_Pos.turnCount >= 4;
        if (m_Pos.turning) {
            m_Pos.yaw += m_Pos.yawStep * rest;
            if (done) {
                m_Pos.turning = 0;
                // The exact target replaces the sum, removing rounding and any full turn left by
                // the shorter way round.
                m_Pos.yaw = m_Pos.targetYaw;
            }
        }
        if (m_Pos.tilting) {
            m_Pos.tilt += m_Pos.tiltStep * rest;
            if (done) {
                m_Pos.tilting = 0;
                m_Pos.tilt = m_Pos.targetTilt;
            }
        }
    }
    StepWorldMatrix(*this, rest);
}

void CCharacter::MoveStepFraction() {
    // Only the part since the last call is moved, so m_fFrac must hold the new fraction before
    // this runs.
    const float d = m_fFrac - m_fPrevFrac;
    if (m_Pos.turning)
        m_Pos.yaw += d * m_Pos.yawStep;
    if (m_Pos.tilting)
        m_Pos.tilt += d * m_Pos.tiltStep;
    m_fPrevFrac = m_fFrac;
    StepWorldMatrix(*this, d);
}
