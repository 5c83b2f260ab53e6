// Horses of players: taming a free horse, mounting, dismounting and a
// horse's death under its rider.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstring>

namespace {

// Applies the server's answers about horses to the rider's table entry, its character and the
// horse's NPC slot, and sends the own player's request to get off. Taming ends in the ride
// handler, which turns the horse by a computed pose and then either queues a walk-in action or
// links the pair at once. The link is held on both sides in lkIdx: the rider's names an NPC slot,
// the horse's a player index or kOwnIndex. An entry keeps its current and previous cell, and the
// pose and the dismount cell are derived from that pair, so their order of update matters.
constexpr int kHorseRace = -3;
constexpr int kActionMove = 257;
constexpr int kActionDeath = 312;
constexpr int kActionDismountRequest = 350;
constexpr int kActionDismount = 351;
constexpr int kActionRideRequest = 354;
constexpr int kActionMount = 355;
constexpr int kNpcKinds = 650;
constexpr uint16_t kDismountRequest = 350; // CM_350
// Both angles are radians, rounded slightly below a quarter and a half turn.
constexpr float kQuarterTurn = 1.5705f;
constexpr float kHalfTurn = 3.1410f;

// Lines of the error log written at most once per run.
uint8_t g_bDismountCellLogged = 0;

struct DismountRequestMsg { // CM_350, 12 bytes
    MsgHeader header;
    int32_t nCell;
};
// The struct is sent as raw bytes, so padding or a new field would change the message; the assert
// stops the build if that happens.
static_assert(sizeof(DismountRequestMsg) == 12);

// The NPC slot a link index names: a horse slot 0..255, else -1.
int HorseSlotOf(const CCharacter& rider) {
    const int slot = rider.m_LinkInfo.lkIdx;
    return slot >= 0 && slot < CMapBase::kNpcSlots ? slot : -1;
}

plat::Vec3 MountCellCentre(int nCell) {
    // A cell number is z * width + x, with cells 8 units wide. On a map 256 wide, cell 515 gives x
    // 3 and z 2, so the centre is at 28.0 and 20.0. Width 1 stands in for an unset width to keep
    // the division valid.
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    const int x = nCell % w, z = nCell / w;
    return {static_cast<float>(x) * 8.0f + 4.0f, g_Map.GetTerrainHeight(x, z),
            static_cast<float>(z) * 8.0f + 4.0f};
}

plat::Matrix4 MountYawAt(float fYaw, const plat::Vec3& v) {
    plat::Matrix4 m = plat::RotationY(fYaw);
    // The translation sits in the fourth row of the matrix, where the ride handler also reads a
    // rider's position back.
    m.m[3][0] = v.x;
    m.m[3][1] = v.y;
    m.m[3][2] = v.z;
    return m;
}

// The event action that walks a rider into its mount: the horse's slot, the
// ride cell and the side flag.
CharAction MountAction(int nSlot, int nHorseId, int nCell, int nCase) {
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    CharAction a = {};
    a.Clear();
    a.code = kActionMount;
    a.target = -1;
    a.kind = nSlot;
    a.uniq = nHorseId;
    a.cellX = nCell % w;
    a.cellZ = nCell / w;
    // The side flag is 1 for case 0 and 0 for case 1. Case 2 gets no mount action, as the ride
    // handler links that rider directly.
    a.skill = nCase == 0 ? 1 : 0;
    return a;
}

CharAction DismountAction(int nCell) {
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    CharAction a = {};
    a.Clear();
    a.code = kActionDismount;
    a.target = -1;
    a.cellX = nCell % w;
    a.cellZ = nCell / w;
    return a;
}

// The horse stands on the target cell turned by the pose; its actions end.
void PlaceMountedHorse(CCharacter& horse, const CPcManager::MountPose& pose, int nCell) {
    horse.m_matWorld = MountYawAt(pose.fHorseYaw, MountCellCentre(nCell));
    horse.m_nDir = static_cast<uint8_t>(pose.nDir);
    horse.ResetActions();
}

// The pose of a rider: case 2 of a body-model-2 rider keeps its heading and
// walks in like case 0.
CPcManager::MountPose RiderPose(const CCharacter& rider, int nModel, int nPrevCell, int nCell,
                                int nHorseDir) {
    CPcManager::MountPose pose =
        CPcManager::ComputeMountPose(rider.GetDirBetweenCells(nCell, nPrevCell), nHorseDir);
    if (pose.nCase == 2 && nModel == 2) {
        pose.fRiderYaw = rider.m_fHeading;
        pose.nCase = 0;
    }
    return pose;
}

// The one occupancy cell of a linear cell number emptied.
void ClearOccupancyCell(int nCell) {
    const int w = g_Pc.m_nMapWidth;
    // A zero width would divide by zero below, and a negative cell would index before the grid.
    if (w <= 0 || nCell < 0)
        return;
    const int x = nCell % w, z = nCell / w;
    if (x < CMap::kGridSide && z < CMap::kGridSide)
        g_Map.m_OccupancyGrid[x][z].Clear();
}

} // namespace

// Chooses the pose from two directions. The step direction fixes the rider's yaw and the axis the
// horse is turned to; the horse's present direction picks which end of that axis it faces. Any
// step direction other than 1, 3, 5 or 7 falls to case 2.
CPcManager::MountPose CPcManager::ComputeMountPose(int nStepDir, int nHorseDir) {
    const bool h1to5 = nHorseDir >= 1 && nHorseDir <= 5;
    const bool h3to7 = nHorseDir >= 3 && nHorseDir <= 7;
    switch (nStepDir) {
    case 1:
        // With step 1, a horse facing 4 turns to direction 3 and yields case 1, while one facing 6
        // turns to 7 and yields case 0. Step 5 keeps the same horse directions but swaps the
        // cases, since the rider comes from the opposite side.
        return h1to5 ? MountPose{-kQuarterTurn, 0.0f, 3, 1} : MountPose{kQuarterTurn, 0.0f, 7, 0};
    case 3:
        return h3to7 ? MountPose{kHalfTurn, -kQuarterTurn, 5, 1} : MountPose{0.0f, -kQuarterTurn, 1, 0};
    case 5:
        return h1to5 ? MountPose{-kQuarterTurn, kHalfTurn, 3, 0} : MountPose{kQuarterTurn, kHalfTurn, 7, 1};
    case 7:
        return h3to7 ? MountPose{kHalfTurn, kQuarterTurn, 5, 0} : MountPose{0.0f, kQuarterTurn, 1, 1};
    default:
        // The rider's yaw stays (case 2 mounts at once).
        return MountPose{-kQuarterTurn, 0.0f, 1, 2};
    }
}

void CPcManager::OnSM_TAMING_HORSE(uint16_t wResult, int nRiderId, int nFreeKind, int nHorseId) {
    if (wResult == 0) {
        const int slot = g_Map.ConvertHorse(nFreeKind, nHorseId);
        if (slot < 0 || slot >= CMapBase::kNpcSlots) {
            g_DebugConsole.Log("\n GameMsg : SM_TAMING_HORSE, Can't Find Horse");
            return;
        }
        // Cell -1 makes the ride handler use the cell the horse already stands on. The kind is
        // taken from the slot, not from nFreeKind, because the handler looks the horse up again by
        // kind and id.
        OnSM_HORSE_RIDE(0, nRiderId, g_Map.m_NpcInfo[slot].idx, nHorseId, -1);
        if (nRiderId == m_MyEntry.nUnique && g_HorseList.FindByOwner(m_MyEntry.nUnique) == -1)
            g_InterfaceManager.ShowSystemMessage(72);
        return;
    }
    static constexpr int kRefusals[] = {73, 73, 74, 75, 76, 149}; // results 1..6
    // Result 4 reads element 3 and shows message 75. Results above 6 show nothing, but the queued
    // action is still cleared below.
    if (wResult >= 1 && wResult <= 6)
        g_InterfaceManager.ShowSystemMessage(kRefusals[wResult - 1]);
    m_MyCharacter.m_NextAction.Clear();
}

// Seats a rider on a horse, or starts the walk to it. A refusal concerns the own player's request,
// so it clears the own queued action. On success the own rider and the other riders take separate
// branches, because the other riders live in the player table.
void CPcManager::OnSM_HORSE_RIDE(uint16_t wResult, int nRiderId, int nHorseKind, int nHorseId, int nCell) {
    if (wResult != 0) {
        m_MyCharacter.m_NextAction.Clear();
        g_InterfaceManager.ShowSystemMessage(79);
        return;
    }
    const int slot = g_Map.FindHorse(nHorseKind, nHorseId);
    if (slot < 0 || slot >= CMapBase::kNpcSlots) {
        g_DebugConsole.Log("\n RecvMsg : SM_HORSE_RIDE, NotFindNpc  HorseIdx = %d, HorseUnique = %d \n",
                           nHorseKind, nHorseId);
        // Another player who should sit on an unknown horse is removed; the own player cannot be
        // removed and is left as is.
        if (!IsOwnId(nRiderId))
            RemovePc(nRiderId);
        return;
    }
    NpcInfo& info = g_Map.m_NpcInfo[slot];
    CCharacter& horse = g_Map.m_NpcTable[slot];
    const int target = nCell == -1 ? info.cell : nCell;
    if (!IsCellOnMap(target))
        return;

    if (nRiderId == m_MyEntry.nUnique) {
        CMyCharacter& me = m_MyCharacter;
        // The old cell must be saved before the new one overwrites it: the pose depends on the
        // step between them, and the walk-in starts from the old one.
        m_MyEntry.nPrevCell = m_MyEntry.nCell;
        m_MyEntry.nCell = target;
        const MountPose pose = RiderPose(me, m_MyEntry.nIndex, m_MyEntry.nPrevCell, target, horse.m_nDir);
        PlaceMountedHorse(horse, pose, target);
        // Cases 0 and 1 put the rider on its previous cell and let the mount action bring it to
        // the horse. The link is not set here for them.
        if (pose.nCase != 2) {
            me.m_matWorld = MountYawAt(pose.fRiderYaw, MountCellCentre(m_MyEntry.nPrevCell));
            me.m_nDir = static_cast<uint8_t>(pose.nDir);
            me.SetActionEvent(MountAction(slot, nHorseId, target, pose.nCase));
        } else {
            // Case 2 has no walk-in, so everything is set now: both link directions, the shared
            // world matrix, the cell position and the camera.
            me.m_LinkInfo.link = 1;
            me.m_LinkInfo.lkIdx = slot;
            horse.m_LinkInfo.lkIdx = kOwnIndex;
            me.m_matWorld = horse.m_matWorld;
            me.m_nDir = static_cast<uint8_t>(pose.nDir);
            me.ResetActions();
            me.m_Pos.SetCell(target % m_nMapWidth, target / m_nMapWidth);
            g_Camera.UpdateView();
            me.SetMotion(0);
            me.StartUniteEffect();
        }
        m_MyEntry.byHorseState = 1;
        m_MyEntry.nHorseMode = 0;
        ClearOccupancyCell(target);
        g_HorseList.PrepareCurrentEntry();
        return;
    }

    const int i = FindPresent(nRiderId);
    if (i < 0)
        return;
    CharAction& queued = m_MyCharacter.m_NextAction;
    // The own character was about to ride this same horse, and someone else has just got it, so
    // the pending request is dropped.
    if (queued.code == kActionRideRequest && queued.uniq == nHorseId)
        queued.Clear();
    PcTableEntry& e = m_PcTable[i];
    CCharacter& rider = m_PcCharacter[i];
    e.nPrevCell = e.nCell;
    e.nCell = target;
    if (info.race != kHorseRace)
        return;
    const MountPose pose = RiderPose(rider, e.nIndex, e.nPrevCell, target, horse.m_nDir);
    PlaceMountedHorse(horse, pose, target);
    if (pose.nCase != 2) {
        // Another rider starts the walk-in from where it is drawn now. If it was still moving, it
        // is set to the centre of its previous cell instead.
        plat::Vec3 at{rider.m_matWorld.m[3][0], rider.m_matWorld.m[3][1], rider.m_matWorld.m[3][2]};
        if (rider.m_Action.code == kActionMove && IsCellOnMap(e.nPrevCell))
            at = MountCellCentre(e.nPrevCell);
        rider.m_matWorld = MountYawAt(pose.fRiderYaw, at);
        rider.m_nDir = static_cast<uint8_t>(pose.nDir);
        rider.SetActionEvent(MountAction(slot, nHorseId, target, pose.nCase));
    } else {
        rider.m_LinkInfo.link = 1;
        rider.m_LinkInfo.lkIdx = slot;
        // For other players the horse stores their table index, and its NPC record takes the
        // rider's id as its own.
        horse.m_LinkInfo.lkIdx = i;
        info.uniq = nRiderId;
        rider.m_matWorld = horse.m_matWorld;
        rider.m_nDir = static_cast<uint8_t>(pose.nDir);
        rider.ResetActions();
        rider.SetMotion(0);
        rider.StartUniteEffect();
    }
    e.byHorseState = 1;
    e.nHorseMode = 0;
    g_Map.MarkActorCells(0, i, e.nPrevCell, 1);
}

// Asks the server for a dismount cell; nothing is changed on the horse until OnSM_351 answers. It
// does nothing while the character moves or its action is locked, or unless it is fully mounted
// with horse mode 0.
void CPcManager::RequestDismount() {
    CMyCharacter& me = m_MyCharacter;
    if (me.m_Action.code == kActionMove || me.IsActionLocked(1, 0))
        return;
    if (me.GetUniteKind() != 0 && me.m_LinkInfo.uniteUniq != -1) {
        g_InterfaceManager.ShowSystemMessage(211);
        return;
    }
    if (me.m_LinkInfo.link != 1 || m_MyEntry.byHorseState != 1 || m_MyEntry.nHorseMode != 0)
        return;
    const int w = m_nMapWidth;
    const int x = GetMyCellX(1), y = GetMyCellY(1);
    // A side cell off the map counts as taken; the last choice off the map
    // is not asked for (it would name a cell of another row).
    const auto onMap = [w](int cx, int cy) { return cx >= 0 && cy >= 0 && cx < w && cy < w; };
    // Only the first choice must have cell type 0; the second needs just to be on the map. With
    // width 256 at x 0, y 5, the left cell is off the map, so the right one, 1281, is returned.
    // Computing the left one anyway would give 1279, the last cell of row 4.
    const auto sideCell = [&](int cx0, int cy0, int cx1, int cy1) {
        if (onMap(cx0, cy0) && g_Map.GetCellType(cx0, cy0) == 0)
            return cy0 * w + cx0;
        return onMap(cx1, cy1) ? cy1 * w + cx1 : -1;
    };
    const int d = me.GetDirBetweenCells(m_MyEntry.nCell, m_MyEntry.nPrevCell);
    const int h = me.m_nDir;
    int target;
    // Directions 3 and 7 lie along x, so their side cells are at y - 1 and y + 1. If the previous
    // cell already lies to the side of the horse, the rider goes back there.
    if (h == 3 || h == 7)
        target = d == 1 || d == 5 ? m_MyEntry.nPrevCell : sideCell(x, y - 1, x, y + 1);
    else
        target = d == 7 || d == 3 ? m_MyEntry.nPrevCell : sideCell(x - 1, y, x + 1, y);
    if (!IsCellOnMap(target))
        return;
    DismountRequestMsg msg = {};
    msg.header.wType = kDismountRequest;
    msg.nCell = target;
    g_Session.SendRequest(kDismountRequest, reinterpret_cast<uint8_t*>(&msg), sizeof(msg));
    // The pending code marks the open request, and a refusal in OnSM_351 clears it.
    me.m_NextAction.code = kActionDismountRequest;
}

void CPcManager::OnSM_351(uint16_t wResult, int nRiderId, int nCell, int nNewKind, int nNewId) {
    if (wResult != 0) {
        m_MyCharacter.m_NextAction.Clear();
        g_InterfaceManager.ShowSystemMessage(80);
        return;
    }
    const bool bOwn = nRiderId == m_MyEntry.nUnique;
    const int i = bOwn ? -1 : FindPresent(nRiderId);
    if (!bOwn && i < 0) {
        // The rider is not known here, so its data is requested and this dismount is not applied.
        g_Session.SendPlayerInfoRequest(nRiderId);
        return;
    }
    if (!IsCellOnMap(nCell)) {
        if (!g_bDismountCellLogged) {
            g_bDismountCellLogged = 1;
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("SM_351: cell %d of player %d is not on the map (width %d)", nCell, nRiderId,
                           m_nMapWidth);
        }
        return;
    }
    CCharacter& rider = bOwn ? static_cast<CCharacter&>(m_MyCharacter) : m_PcCharacter[i];
    PcTableEntry& e = bOwn ? m_MyEntry : m_PcTable[i];
    // The rider's link is read before the dismount lets go of the horse.
    const int slot = HorseSlotOf(rider);
    // The entry holds the new cell before the dismount: another rider
    // takes its cell from there.
    e.nHorseMode = 1;
    // The old cell is still needed further down, where the horse is marked on the cell the rider
    // leaves.
    e.nPrevCell = e.nCell;
    e.nCell = nCell;
    if (!bOwn)
        rider.ResetActions();
    rider.SetActionEvent(DismountAction(nCell));
    if (!bOwn)
        g_Map.MarkActorCells(13, i, nCell, 1);
    if (slot >= 0) {
        NpcInfo& info = g_Map.m_NpcInfo[slot];
        g_Map.MarkActorCells(12, slot, e.nPrevCell, 0);
        // The particles are found by the horse's old kind and id, so they must be moved to the new
        // id before both fields are overwritten.
        g_ParticleManager.ChangeTargetUnique(info.idx, info.uniq, nNewId);
        // A kind outside 0..649 leaves the horse's present kind in place, while the id is replaced
        // in either case.
        if (nNewKind >= 0 && nNewKind < kNpcKinds)
            info.idx = nNewKind;
        info.uniq = nNewId;
        // For another player's horse with equipState 0, the link is cut on both sides here and the
        // horse is displayed on its own again.
        if (!bOwn && info.equipState == 0) {
            CCharacter& horse = g_Map.m_NpcTable[slot];
            horse.m_LinkInfo.lkIdx = -1;
            horse.m_LinkInfo.byDisplay = 1;
            rider.m_LinkInfo.lkIdx = -1;
            e.byHorseState = 0;
        }
    }
    if (bOwn)
        g_HorseList.ReleaseRiddenHorse();
}

void CPcManager::OnHorseKilled(int nResult, int nRiderId) {
    if (nResult != 0)
        return;
    const bool bOwn = nRiderId == -1 || nRiderId == m_MyEntry.nUnique;
    const int i = bOwn ? -1 : FindPresent(nRiderId);
    if (!bOwn && i < 0) {
        g_Session.SendPlayerInfoRequest(nRiderId);
        return;
    }
    CCharacter& rider = bOwn ? static_cast<CCharacter&>(m_MyCharacter) : m_PcCharacter[i];
    const PcTableEntry& e = bOwn ? m_MyEntry : m_PcTable[i];
    // The horse's slot comes from the rider's link, so this call has to come before the link is
    // reset below.
    g_Map.OnHorseDeath(HorseSlotOf(rider), e.nHorseMode);
    rider.m_LinkInfo.link = 0;
    rider.m_LinkInfo.lkIdx = -1;
    if (bOwn) {
        const HorseInfo* entry = g_HorseList.Current();
        // The notice is left out only when a current list entry exists and its state is 255.
        if (entry == nullptr || entry->state != 255)
            g_InterfaceManager.ShowSystemMessage(81);
    } else if (rider.m_Action.code != kActionDeath) {
        // A rider that is itself dying keeps its death action; any other one goes back to motion 0
        // with no actions.
        rider.SetMotion(0);
        rider.ResetActions();
    }
}
