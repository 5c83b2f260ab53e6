/*
 * Moves the own character cell by cell and sends each step over the network session. The state is
 * in m_Pos.cell: [0] is the cell it stands on, [1] the step under way, [2] the destination and [3]
 * the next waypoint. OnMoveRequest starts, redirects or queues a walk, StartWalk finds the way and
 * begins it, and TakePathStep extends it later. A new step passes TrimToRange, which ends the walk
 * once the queued action is in reach, and then SendMove, which updates the local tables even when
 * it holds the message back. Death and head turning are handled at the end.
 */
#include "EngineLibs/OBJ/MyCharacter.h"

#include "EngineLibs/OBJ/MyCharacterMessages.h"
#include "EngineLibs/OBJ/PathFinder.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kWalkMove = 257;
constexpr int kWalkPickUp = 288;
constexpr int kWalkAttack = 294;
constexpr int kWalkSkill = 376;
constexpr int kWalkModeChange = 407;
constexpr int kWalkPickUpReach = 4;
constexpr uint8_t kMoveBurstMax = 3;

// Neighbour offsets by direction for the cells beside a target.
constexpr int kBesideDx[8] = {1, 0, -1, -1, -1, 0, 1, 1};
constexpr int kBesideDz[8] = {1, 1, 1, 0, -1, -1, -1, 0};

// These codes do not hold the character back: a move request starts a walk at once instead of
// waiting in the queue.
bool IsIdleAction(int nCode) {
    return nCode == 0 || nCode == 5000 || nCode == 5001 || nCode == 5002;
}

bool CellIs(const CharCell& c, int x, int z) {
    return c.cellX == x && c.cellZ == z;
}

// At least 1, because the width is used as a divisor and may be unset.
int WalkMapWidth() {
    return g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
}

// Cell (x, z) of a linear index of the own table.
void OwnTableCell(int& nX, int& nZ) {
    const int w = WalkMapWidth();
    // A negative index is read as cell 0. With a width of 512, index 1034 gives x = 10 and z = 2.
    const int cell = std::max(g_Pc.m_MyEntry.nCell, 0);
    nX = cell % w;
    nZ = cell / w;
}

// The first cell of the digital line from one cell toward another.
PathCell FirstLineStep(int x0, int z0, int x1, int z1) {
    // One cell along the longer axis, and one along the shorter axis too if that distance is more
    // than half the longer. From (0, 0) toward (5, 3) the step is (1, 1), since 6 > 5; toward (5,
    // 2) it is (1, 0). Equal cells return the start.
    const int ex = std::abs(x1 - x0), ez = std::abs(z1 - z0);
    const int sx = (x1 > x0) - (x1 < x0), sz = (z1 > z0) - (z1 < z0);
    if (ez < ex)
        return {x0 + sx, 2 * ez > ex ? z0 + sz : z0};
    if (ez == 0)
        return {x0, z0};
    return {2 * ex > ez ? x0 + sx : x0, z0 + sz};
}

// A model-2 player under state flag 12, 13 or 14 does not walk by itself.
bool IsHeldInForm(const CCharacter& c) {
    return c.GetModelIndex() == 2 && (c.HasStateFlag(12) || c.HasStateFlag(13) || c.HasStateFlag(14));
}

// The range byte of the held weapon's item model, -1 without one.
int HeldWeaponRange() {
    const int weapon = g_Player_Manager.GetHeldWeaponModel(1, CCharacter::kOwnIndex);
    if (weapon < 0 || weapon >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[weapon].m_Attr[CItemModel::kAttrRange];
}

void SendOwnMessage(void* pMsg, int nLength) {
    g_Session.m_NetClient.Send(pMsg, nLength);
}

} // namespace

// True only when a walk was started by this call; a redirected or queued move returns false as
// well as a refused one.
bool CMyCharacter::OnMoveRequest(const CharAction& ev) {
    int x = ev.cellX, z = ev.cellZ;
    // A repeated click on the current cell, the step cell or the destination changes nothing and
    // costs no search.
    for (int i = 0; i < 3; ++i)
        if (CellIs(m_Pos.cell[i], x, z))
            return false;
    if (IsIdleAction(m_Action.code))
        return StartWalk(ev, 0);
    if (!FindPassableNear(x, z, 0))
        return false;
    if (m_Action.code == kWalkMove) {
        m_Pos.cell[2].cellX = x;
        m_Pos.cell[2].cellZ = z;
        // The next step searches the way to the new destination.
        m_Pos.cell[3] = m_Pos.cell[1];
        // An attack or pick-up queued for the old destination must not end the new walk.
        m_NextAction.Clear();
    } else {
        // Another action is running; StartQueuedRequest takes the move up when that motion ends.
        m_NextAction = ev;
    }
    return false;
}

bool CMyCharacter::FindPassableNear(int& nCellX, int& nCellZ, int nFlag) const {
    if (CPathFinder::IsPathCellFree(nCellX, nCellZ))
        return true;
    if (nFlag == 0)
        return false;
    // The neighbours are tried in turn from the direction in which the character looks at the
    // target, wrapping at 8: a start of 6 gives 6, 7, 0, 1, 2, 3, 4. The caller's cell is changed
    // only when a free one is found.
    const int d = GetDirToCell(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ, nCellX, nCellZ);
    for (int i = 0; i < 7; ++i) {
        const int k = (d + i) % 8;
        const int x = nCellX + kBesideDx[k], z = nCellZ + kBesideDz[k];
        if (CPathFinder::IsPathCellFree(x, z)) {
            nCellX = x;
            nCellZ = z;
            return true;
        }
    }
    return false;
}

bool CMyCharacter::FindPathToDestination(int nFromX, int nFromZ) {
    // The smaller of the map width and the path grid's side, so that the cells handed to the
    // search lie inside both.
    const int w = std::min(WalkMapWidth(), CPathFinder::kSide);
    const CharCell& dest = m_Pos.cell[2];
    // A destination off the loaded map, or as far as the map is wide, is
    // refused before any search.
    if (dest.cellX < 0 || dest.cellZ < 0 || dest.cellX >= w || dest.cellZ >= w || nFromX < 0 || nFromZ < 0 ||
        nFromX >= w || nFromZ >= w)
        return false;
    if (std::max(std::abs(dest.cellX - nFromX), std::abs(dest.cellZ - nFromZ)) >= w)
        return false;
    CPathFinder& pf = g_PathFinder;
    // Start and goal are the search's input and must be set before SearchGridPath. The search may
    // change m_Goal, so it is read back afterwards.
    pf.m_Start = {nFromX, nFromZ};
    pf.m_Goal = {dest.cellX, dest.cellZ};
    pf.SearchGridPath();
    if (!pf.m_bReached || pf.m_bGoalMoved) {
        // The search's goal: the free cell it chose or the best cell reached.
        m_Pos.cell[2].cellX = pf.m_Goal.x;
        m_Pos.cell[2].cellZ = pf.m_Goal.z;
    }
    // On a straight way the goal itself is the waypoint. The result goes to cell [3], which
    // SendMove later puts into its message.
    const PathCell next = pf.m_bStraight ? pf.m_Goal : pf.m_FirstWaypoint;
    if (next.x == nFromX && next.z == nFromZ)
        return false; // nothing to walk: an enclosed or unreachable goal
    m_Pos.cell[3].cellX = next.x;
    m_Pos.cell[3].cellZ = next.z;
    return true;
}

// Returns true once m_Action is the walk. On failure the character may also have lost its current
// action, so callers must not count on it still running.
bool CMyCharacter::StartWalk(const CharAction& ev, int nFlag) {
    // 1.
    int x = ev.cellX, z = ev.cellZ;
    if (!FindPassableNear(x, z, nFlag))
        return false;
    m_Pos.cell[2].cellX = x;
    m_Pos.cell[2].cellZ = z;
    // 2. and 3.
    const int x0 = m_Pos.cell[0].cellX, z0 = m_Pos.cell[0].cellZ;
    if (!FindPathToDestination(x0, z0)) {
        m_Action.Clear();
        int tx = 0, tz = 0;
        // Without a way the position falls back to the cell in the own table entry, the one
        // SendMove recorded last.
        OwnTableCell(tx, tz);
        m_Pos.SetCell(tx, tz);
        return false;
    }
    // 4.
    if (m_Action.code == kWalkMove) {
        // The step under way goes on unchanged; it is sent again because its message carries the
        // new waypoint. No new start delay is set, so the motion does not halt.
        SendMove(x0, z0, m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
        SetMotion(7);
    } else {
        const PathCell first = FirstLineStep(x0, z0, m_Pos.cell[3].cellX, m_Pos.cell[3].cellZ);
        int nx = first.x, nz = first.z;
        // m_NextAction is still the request that the walk serves, so it has to be read before the
        // queue is cleared below.
        const int trim = TrimToRange(nx, nz, x0, z0, m_NextAction);
        if (trim == -1) {
            m_Pos.SetCell(x0, z0);
            return false;
        }
        if (trim == 0) {
            // The first step reaches the range: the walk ends there.
            m_Pos.cell[2].cellX = m_Pos.cell[3].cellX = nx;
            m_Pos.cell[2].cellZ = m_Pos.cell[3].cellZ = nz;
        }
        m_Pos.cell[1].cellX = nx;
        m_Pos.cell[1].cellZ = nz;
        // The pending flag makes UpdateMotionFrame start the walking motion 10 ms later. When
        // SendMove refuses, m_Action has not become a walk yet.
        m_bStepPending = SendMove(x0, z0, nx, nz) ? 1 : 0;
        if (!m_bStepPending)
            return false;
    }
    // 5.
    const CharAction queued = m_NextAction;
    m_Action = ev;
    m_Action.code = kWalkMove;
    // Taken from cell [2] and not from the request, because the neighbour choice or the search may
    // have moved the destination.
    m_Action.cellX = m_Pos.cell[2].cellX;
    m_Action.cellZ = m_Pos.cell[2].cellZ;
    m_nComboCount = 0;
    // A queued dash skill is the only request that outlives the start of a walk.
    if (!(queued.code == kWalkSkill && CMyCharacter::IsDashSkill(queued.skill)))
        m_NextAction.Clear();
    return true;
}

PathCell CMyCharacter::PredictNextCell(int nX1, int nZ1) const {
    const int steps = std::max(GetMoveSteps(), 1);
    const int frame = std::max(m_nFrame, 0);
    // Frames left until the current step is complete, counted in two halves: with 8 steps, frame 3
    // leaves 5 and frame 11 also leaves 5. The position is carried on by that many steps, then by
    // one full run of steps along the line between cell [1] and the waypoint.
    const int left = frame > steps ? 2 * steps - frame : steps - frame;
    float px = 0.0f, pz = 0.0f;
    GetPosXZ(px, pz);
    px += static_cast<float>(left) * m_Pos.step[0];
    pz += static_cast<float>(left) * m_Pos.step[1];
    float sx = 0.0f, sz = 0.0f;
    ComputeMoveStepBetween(m_Pos.cell[3].cellX, m_Pos.cell[3].cellZ, nX1, nZ1, sx, sz);
    px += static_cast<float>(steps) * sx;
    pz += static_cast<float>(steps) * sz;
    const auto toward = [](int from, float pos) {
        // Rounding down before the cast matters for negative positions: -1 belongs to cell -1,
        // while a plain cast would give 0. The clamp holds the result beside cell [1], so 23
        // predicted from cell 20 becomes 21.
        const int cell = static_cast<int>(std::floor(pos / 8.0f));
        return std::clamp(cell, from - 1, from + 1);
    };
    const PathCell next{toward(nX1, px), toward(nZ1, pz)};
    // A prediction that stays on cell [1] (no movement left in this cycle):
    // the first cell of the line toward the waypoint.
    if (next.x == nX1 && next.z == nZ1)
        return FirstLineStep(nX1, nZ1, m_Pos.cell[3].cellX, m_Pos.cell[3].cellZ);
    return next;
}

// Returns 1 when the walk goes on, 0 when there is nothing more to walk and -1 when the way is
// blocked and the actions were cleared.
int CMyCharacter::TakePathStep() {
    const CharCell& c1 = m_Pos.cell[1];
    const CharCell& c2 = m_Pos.cell[2];
    if (c1.cellX == c2.cellX && c1.cellZ == c2.cellZ)
        return 0;
    const int x1 = c1.cellX, z1 = c1.cellZ;
    // The way is searched anew from cell [1] at each step, so changes on the map are taken into
    // account. The search may move cell [2]; c2 is a reference and shows the new destination in
    // the test below.
    if (!FindPathToDestination(x1, z1))
        return 0;
    // The next cell: cell [2] when it is beside cell [1], else the cell
    // where the character stands after this cycle and one more toward the
    // waypoint, at most one cell from cell [1] in each axis.
    int nx = 0, nz = 0;
    if (std::abs(c2.cellX - x1) <= 1 && std::abs(c2.cellZ - z1) <= 1) {
        nx = c2.cellX;
        nz = c2.cellZ;
    } else {
        const PathCell ahead = PredictNextCell(x1, z1);
        nx = ahead.x;
        nz = ahead.z;
    }
    const int trim = TrimToRange(nx, nz, x1, z1, m_NextAction);
    if (trim != 1)
        return trim;
    if (SendMove(x1, z1, nx, nz)) {
        m_Pos.cell[1].cellX = nx;
        m_Pos.cell[1].cellZ = nz;
    }
    return 1;
}

// Returns 1 to take the next cell, possibly changed to a detour, 0 when the walk ends here and -1
// when no way is left. The request is the queued action, and reach is measured from the next cell,
// not from the current one.
int CMyCharacter::TrimToRange(int& nNextX, int& nNextZ, int nFromX, int nFromZ, const CharAction& request) {
    auto endWalk = [this, nFromX, nFromZ]() {
        // With destination and waypoint on the starting cell, a later TakePathStep finds cell [1]
        // equal to cell [2] and returns 0. StartWalk overwrites both with its first step instead.
        m_Pos.cell[2].cellX = m_Pos.cell[3].cellX = nFromX;
        m_Pos.cell[2].cellZ = m_Pos.cell[3].cellZ = nFromZ;
        return 0;
    };
    switch (request.code) {
    case kWalkPickUp:
        // The reach is a square: from (10, 10) an item on (14, 7) is near enough, one on (15, 10)
        // is not.
        if (std::abs(request.cellX - nNextX) <= kWalkPickUpReach &&
            std::abs(request.cellZ - nNextZ) <= kWalkPickUpReach)
            return endWalk();
        break;
    case kWalkModeChange:
        // A mode change needs no target, so the walk ends at the first chance.
        return endWalk();
    case kWalkAttack:
    case kWalkSkill: {
        int range = 1;
        if (request.code == kWalkSkill) {
            range = g_SkillManager.GetSkillRange(request.skill);
        } else if (HasStateFlag(4)) {
            // Under state flag 4 the weapon sets the attack range. A range of 0 or a missing
            // weapon becomes -1, which skips the range test and lets the walk go on.
            range = HeldWeaponRange();
            if (range == 0)
                range = -1;
        }
        if (range >= 0 && IsTargetInRange(nNextX, nNextZ, range, request))
            return endWalk();
        break;
    }
    default:
        break;
    }
    if (CPathFinder::IsPathCellFree(nNextX, nNextZ))
        return 1;
    // Round what blocks the next cell.
    int sx = 0, sz = 0;
    // A detour that leads back to the starting cell is no step and counts as blocked.
    if (g_PathFinder.FindNextStep(nFromX, nFromZ, m_Pos.cell[3].cellX, m_Pos.cell[3].cellZ, sx, sz) &&
        !(sx == nFromX && sz == nFromZ)) {
        nNextX = sx;
        nNextZ = sz;
        return 1;
    }
    // Both actions go, otherwise the queued request would set off again on the same blocked way.
    m_Action.Clear();
    m_NextAction.Clear();
    return -1;
}

bool CMyCharacter::IsTargetInRange(int nCellX, int nCellZ, int nRange, const CharAction& request) const {
    // A dash skill without a target has no distance to check, so it can start from where the
    // character is.
    if ((request.code == kWalkSkill || request.code == 377) && CMyCharacter::IsDashSkill(request.skill) &&
        request.uniq < 0)
        return true;
    const int w = WalkMapWidth();
    int cell = -1, footprint = 0, firstId = 0;
    // A negative target field means an NPC, found by kind and unique id; otherwise the target is a
    // player, looked up by unique id alone.
    if (request.target < 0) {
        const int slot = g_Map.FindNpc(request.kind, request.uniq);
        if (slot < 0 || slot >= CMapBase::kNpcSlots)
            return false;
        cell = g_Map.m_NpcInfo[slot].cell;
        footprint = std::max(g_Player_Manager.GetNpcFootprint(slot), 0);
        firstId = g_Map.m_NpcInfo[slot].idx;
    } else {
        if (request.uniq == g_Pc.GetMyUniqueId())
            return true;
        const int index = g_Pc.FindPcIndex(request.uniq);
        if (index < 0 || index >= CPcManager::kMaxPcs)
            return false;
        cell = g_Pc.m_PcTable[index].nCell;
    }
    if (cell < 0)
        return false;
    const int bx = cell % w, bz = cell / w;
    // The table cell is the low corner and the footprint is inclusive: 0 is one cell, 1 is two by
    // two. One cell within range is enough, with diagonals counted as 1, but the occupancy grid
    // must show the target there too. The bounds test has to stay before the grid access.
    for (int x = bx; x <= bx + footprint; ++x)
        for (int z = bz; z <= bz + footprint; ++z) {
            if (std::abs(x - nCellX) > nRange || std::abs(z - nCellZ) > nRange)
                continue;
            if (x < 0 || z < 0 || x >= CPathFinder::kSide || z >= CPathFinder::kSide)
                continue;
            if (g_Map.m_OccupancyGrid[x][z].IsOccupiedBy(firstId, request.uniq))
                return true;
        }
    return false;
}

// The least time between two move messages depends on the link state. The comparison is strict, so
// at link 0 a gap of exactly 200 ms is still too short. Other link values fail at any gap and can
// send only through the burst.
bool CMyCharacter::CanSendMove(uint32_t dwNow) const {
    uint32_t limit = 0;
    switch (m_LinkInfo.link) {
    case 0:
        limit = 200;
        break;
    case 1:
        limit = 100;
        break;
    case 2:
        limit = 150;
        break;
    default:
        return false;
    }
    return dwNow - m_dwMoveSent > limit;
}

// Three early messages are let through before sending is held back, and each one in good time
// gives one back. From 0, three quick calls raise the count to 3 and a fourth is refused; after
// one slow call it is 2 and a quick one passes again.
bool CMyCharacter::UseMoveBurst(bool bSlowEnough) {
    if (bSlowEnough) {
        if (m_nMoveBurst > 0)
            --m_nMoveBurst;
        return true;
    }
    if (m_nMoveBurst < kMoveBurstMax) {
        ++m_nMoveBurst;
        return true;
    }
    return false;
}

// False means that no step is made; true means that the step counts locally, whether or not a
// message went out. Cell [3] must already hold the waypoint, since the message takes it from
// there.
bool CMyCharacter::SendMove(int nFromX, int nFromZ, int nToX, int nToZ) {
    if ((m_LinkInfo.unite != 0 && GetUniteKind() != 0) || IsHeldInForm(*this))
        return false;
    const int w = WalkMapWidth();
    if (nToX < 0 || nToZ < 0 || nToX >= w || nToZ >= w)
        return false;
    const int from = nFromZ * w + nFromX, to = nToZ * w + nToX;
    m_nDir = static_cast<uint8_t>(GetDirBetweenCells(to, from));
    // The table holds the destination from now on, while the character is still walking there.
    // OnOwnTableCell and the fallback in StartWalk rely on this.
    g_Pc.m_MyEntry.nPrevCell = from;
    g_Pc.m_MyEntry.nCell = to;
    // The horse shares direction and cell with its rider, so its NPC entries must follow at the
    // same time.
    if (m_LinkInfo.link != 0) {
        const int horse = m_LinkInfo.lkIdx;
        if (horse >= 0 && horse < CMapBase::kNpcSlots) {
            g_Map.m_NpcTable[horse].m_nDir = m_nDir;
            g_Map.m_NpcInfo[horse].cell = to;
        }
    }
    // A united partner takes the same step, and so does the horse it may be linked to.
    if (m_LinkInfo.unite != 0 && m_LinkInfo.uniteUniq != -1) {
        const int partner = g_Pc.FindPcIndex(m_LinkInfo.uniteUniq);
        if (partner < 0 || partner >= CPcManager::kMaxPcs)
            return true;
        CCharacter& pc = g_Pc.m_PcCharacter[partner];
        pc.m_nDir = m_nDir;
        g_Pc.m_PcTable[partner].nPrevCell = from;
        g_Pc.m_PcTable[partner].nCell = to;
        const int horse = pc.m_LinkInfo.lkIdx;
        if (pc.m_LinkInfo.link != 0 && horse >= 0 && horse < CMapBase::kNpcSlots) {
            g_Map.m_NpcTable[horse].m_nDir = m_nDir;
            g_Map.m_NpcInfo[horse].cell = to;
        }
    }
    const uint32_t now = plat::TickCount();
    // Each attempt is noted here, but m_dwMoveSent only when a message goes out; otherwise
    // held-back steps would keep pushing the next permitted time away.
    m_dwMoveTry = now;
    if (!UseMoveBurst(CanSendMove(now)))
        return true; // held back; the step cells still move
    MoveRequestMsg msg = {};
    msg.header.wType = CM_MOVE;
    msg.nCell = to;
    msg.nWaypoint = m_Pos.cell[3].cellZ * w + m_Pos.cell[3].cellX;
    SendOwnMessage(&msg, sizeof(msg));
    m_dwMoveSent = now;
    return true;
}

bool CMyCharacter::OnDeathEvent(const CharAction& ev) {
    SetMotion(0);
    m_Action = ev;
    m_NextAction.Clear();
    int tx = 0, tz = 0;
    OwnTableCell(tx, tz);
    // The height comes from the terrain at the table's cell, which can be ahead of the drawn
    // position. The matrix keeps its x and z here.
    m_matWorld.m[3][1] = g_Map.GetTerrainHeight(tx, tz);
    ClearPoseFlag();
    const int unique = GetUniqueId();
    g_ParticleManager.RemoveParticleSysOfTarget(unique, -1, 100.0f);
    g_BillboardManager.RemoveBillboardsOfTarget(unique, -1, 100.0f);
    // Death also ends the unite link, so later steps no longer move a partner along.
    m_LinkInfo.unite = 0;
    m_LinkInfo.uniteUniq = -1;
    g_Pc.m_nRememberedTarget[0] = g_Pc.m_nRememberedTarget[1] = -1;
    return true;
}

void CMyCharacter::UpdateHeadTurn() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld || m_pPcState == nullptr)
        return;
    // Stays at 9 when nothing is hovered or another action is running, which turns the head back
    // from an earlier target.
    int code = 9;
    const int action = m_Action.code;
    if (action == 0 || action == 5 || action == kWalkMove) {
        bool found = false;
        float tx = 0.0f, tz = 0.0f;
        // What the mouse code's picks left hovered (picking again here
        // would change what a click takes).
        const int npc = g_Map.m_nHoveredNpc;
        const int pc = g_Pc.m_wSkillTargetPc;
        const int item = g_Map.m_nHoveredDroppedItem;
        // The first match wins: NPC, then player, then dropped item.
        if (npc >= 0 && npc < CMapBase::kNpcSlots) {
            g_Map.m_NpcTable[npc].GetPosXZ(tx, tz);
            found = true;
        } else if (pc >= 0 && pc < CPcManager::kMaxPcs) {
            g_Pc.m_PcCharacter[pc].GetPosXZ(tx, tz);
            found = true;
        } else if (item >= 0 && item < CMap::kDroppedItems && g_Map.m_DroppedItems[item].nItemCode != 0) {
            tx = g_Map.m_DroppedItems[item].fX;
            tz = g_Map.m_DroppedItems[item].fZ;
            found = true;
        }
        if (found) {
            const float dx = tx - m_matWorld.m[3][0], dz = tz - m_matWorld.m[3][2];
            const int a = static_cast<int>((std::atan2(dz, dx) + m_Pos.yaw) * 57.30659f);
            // The angle is in degrees and falls into steps of 10, cut toward zero: -90 gives 9,
            // the resting code, and -45 gives -4 + 18 = 14. From 0 to 90 the clamp holds it at 17,
            // and above 90 it becomes 0.
            code = a > 90 ? 0 : std::clamp(a / 10 + 18, 0, 17);
        }
    }
    // This runs on nearly each motion update, so a message is sent only when the code changes.
    if (code == m_pPcState->headTurn)
        return;
    m_pPcState->SetHeadTurn(code);
    HeadTurnMsg msg = {};
    msg.header.wType = CM_HEAD_TURN;
    msg.byCode = static_cast<uint8_t>(code);
    SendOwnMessage(&msg, sizeof(msg));
    WriteDebugOutput(plat::Cp949Literal("\n\n머리돌리기 쏘았다").c_str());
}
