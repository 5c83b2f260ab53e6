/*
 * Turns attack, skill, pick-up and ride requests into messages, motions or walks. RequestAttack is
 * the common gate for attacks and skills: it checks target, weapon, state and range, then lets the
 * request start, refuses it, queues it or walks toward the target. OnAttackRequest and
 * RequestSkill send only after it answers true. m_Action holds what is being done and m_NextAction
 * what waits; StartQueuedAction brings a waiting request back to its handler, and ContinueAttack
 * decides at the end of a blow whether another follows.
 */
#include "EngineLibs/OBJ/MyCharacter.h"

#include "EngineLibs/OBJ/MyCharacterMessages.h"
#include "EngineLibs/OBJ/PathFinder.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "app/GameRules.h"
#include "app/WorldInputMessages.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kReqMove = 257;
constexpr int kReqPickUpItem = 287;
constexpr int kReqPickUp = 288;
constexpr int kReqAttack = 294;
constexpr int kReqRide = 354;
constexpr int kReqSkill = 376;
constexpr int kReqSkillAction = 377;
constexpr uint32_t kAttackNpcGapMs = 250;
constexpr uint32_t kSkill100GapMs = 401;
constexpr int kPickUpNear = 4;

// At least 1, because callers divide by it. Cells are numbered z * width + x: with width 100, cell
// 205 is x 5, z 2.
int ReqMapWidth() {
    return g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
}

void SendRequest(void* pMsg, int nLength) {
    g_Session.m_NetClient.Send(pMsg, nLength);
}

// The item model held in a hand, null when none.
const CItemModel* HeldItemModel(const CCharacter& c, int nHand) {
    const int model = c.GetHeldItem(nHand);
    if (model < 0 || model >= Player_Manager::kItemModelCount)
        return nullptr;
    return &g_Player_Manager.m_ItemModels[model];
}

// The two cells beside a horse by its direction and the side the rider comes
// from; a cell the table puts past the map's edge (wrapped into another row)
// is none.
bool GetRideSideCellsOf(int nHorseDir, int nSideDir, int nHorseX, int nHorseZ, PathCell& near,
                        PathCell& far) {
    const int w = ReqMapWidth();
    // These carry the horse's x and z into the call and the two side cells' numbers out of it.
    int first = nHorseX, second = nHorseZ;
    g_GameRules.GetRideSideCells(nHorseDir, nSideDir, first, second, w);
    const auto beside = [w, nHorseX, nHorseZ](int nCell) {
        const PathCell c{nCell >= 0 ? nCell % w : -1, nCell >= 0 ? nCell / w : -1};
        // With width 100 and the horse at x 99, z 2, the next cell number 300 decodes to x 0, z 3.
        // That is 99 columns away, so the cell is dropped.
        const bool bNext = std::max(std::abs(c.x - nHorseX), std::abs(c.z - nHorseZ)) == 1;
        return nCell >= 0 && bNext ? c : PathCell{-1, -1};
    };
    near = beside(first);
    far = beside(second);
    // One usable side is enough; the other may be (-1, -1).
    return near.x >= 0 || far.x >= 0;
}

// Clears the selection locally only; no target message goes out.
void ResetSelectedTargetOfOwn() {
    g_Pc.m_bTargetIsPc = 0;
    g_Pc.m_bTargetMarked = 0;
    g_Pc.m_nTargetIndex = -1;
    g_Pc.m_nTargetGauge = 100;
}

void SendTarget(int nKind, int nUnique) {
    TargetMsg msg = {};
    msg.header.wType = CM_TARGET;
    msg.nKind = nKind;
    msg.nUnique = nUnique;
    SendRequest(&msg, sizeof(msg));
}

} // namespace

// Depends on its input alone. Models 0 to 2 share one scheme, 3 and 4 another, and other models
// get -1. The combo counter picks the variant within a group of consecutive motions.
int CMyCharacter::ChooseAttackMotion(const AttackMotionInput& in) {
    const int combo = in.combo;
    if (in.model >= 0 && in.model <= 2) {
        if (in.riding) {
            // Ridden blows alternate by the motion now playing, not by the combo: 79 is followed
            // by 78, anything else by 79. An off-hand subtype 2 or 3 overrides the main hand's
            // choice, and with neither hand matching the result stays -1.
            int motion = -1;
            if (in.mainSubtype == 0)
                motion = in.currentMotion != 79 ? 79 : 78;
            else if (in.mainSubtype == 1)
                motion = in.currentMotion != 81 ? 81 : 80;
            if (in.offSubtype == 2)
                motion = 85;
            else if (in.offSubtype == 3)
                motion = 84;
            return motion;
        }
        // Unarmed blows cycle through 86, 87 and 88; combo 3 comes back to 86.
        if (!in.drawn)
            return 86 + combo % 3;
        // These two off-hand items have a single motion each, so the combo has no effect.
        if (in.offType == 1 && in.offSubtype == 3)
            return 76;
        if (in.offType == 1 && in.offSubtype == 2)
            return 77;
        // Four motions from 65, or from 69 for subtype 1: subtype 1 at combo 2 gives 71.
        return 65 + (in.mainSubtype == 1 ? 4 : 0) + combo % 4;
    }
    if (in.model != 3 && in.model != 4)
        return -1;
    if (!in.drawn) {
        if (in.riding)
            return -1;
        static constexpr int kUnarmed[4] = {86, 87, 88, 86};
        return kUnarmed[combo % 4];
    }
    // A drawn item of another subtype attacks as subtype 0.
    const int sub = in.mainSubtype >= 0 && in.mainSubtype <= 5 ? in.mainSubtype : 0;
    static constexpr int kRidden[6] = {78, 80, 91, 82, 84, 89};
    static constexpr int kOnFoot[6] = {86, 69, 73, 65, 67, 75};
    // Each ridden subtype has a pair of motions: subtype 3 at combo 3 gives 82 + 1 = 83.
    if (in.riding)
        return kRidden[sub] + combo % 2;
    // On foot subtype 0 has three motions, subtype 1 four and the others two. At combo 3 that
    // gives 86 for subtype 0, 72 for subtype 1 and 68 for subtype 4.
    if (sub == 0)
        return kOnFoot[0] + combo % 3;
    if (sub == 1)
        return kOnFoot[1] + combo % 4;
    return kOnFoot[sub] + combo % 2;
}

CMyCharacter::AttackMotionInput CMyCharacter::AttackMotionNow() const {
    AttackMotionInput in;
    in.model = GetModelIndex();
    in.riding = m_LinkInfo.link == 1;
    in.combo = m_nComboCount;
    in.currentMotion = m_nMotion;
    if (const CItemModel* main = HeldItemModel(*this, 0))
        in.mainSubtype = main->m_Attr[CItemModel::kAttrSubType];
    if (const CItemModel* off = HeldItemModel(*this, 1)) {
        in.offType = off->m_Attr[CItemModel::kAttrType];
        in.offSubtype = off->m_Attr[CItemModel::kAttrSubType];
    }
    // Models 0 to 2 ask the player manager whether the weapon is ready, while the others need an
    // item model in the main hand. Both also need state flag 4.
    if (in.model >= 0 && in.model <= 2)
        in.drawn = g_Player_Manager.HasOwnWeaponReady() && HasStateFlag(4);
    else
        in.drawn = HeldItemModel(*this, 0) != nullptr && HasStateFlag(4);
    return in;
}

void CMyCharacter::PlayAttackMotion() {
    const int motion = ChooseAttackMotion(AttackMotionNow());
    // With -1 the current motion goes on, and m_nMotion is still what the attack messages carry.
    if (motion >= 0)
        SetMotion(motion);
}

void CMyCharacter::PlayMountedAttackMotion() {
    PlayAttackMotion();
}

bool CMyCharacter::IsDashSkill(int nSkill) {
    switch (nSkill) {
    case 5:
    case 15:
    case 32:
    case 50:
    case 82:
    case 262:
    case 361:
    case 403:
        return true;
    default:
        return false;
    }
}

int CMyCharacter::GetDashRange(int nSkill, int nLevel) {
    switch (nSkill) {
    case 5:
    case 15:
    case 32:
    case 262:
    case 361:
    case 403:
        // Levels 1 to 4 reach 6 to 9 cells and levels 5 to 20 reach 10. A level outside that range
        // still reaches 1 cell, whereas skill 50 is refused.
        if (nLevel < 1 || nLevel > 20)
            return 1;
        return nLevel <= 4 ? 5 + nLevel : 10;
    case 50:
        if (nLevel < 1 || nLevel > 20)
            return -1;
        // Levels 1 to 3 reach 6 to 8 cells, higher ones 9.
        return nLevel <= 3 ? 5 + nLevel : 9;
    case 82:
        return 4;
    default:
        return -1;
    }
}

int CMyCharacter::GetDashCells(int nSkill, int nLevel) {
    // Every skill but 82 leaps as far as it reaches; a refused reach of -1 becomes 0 cells, which
    // lands on the own cell. Skill 82 reaches 4 cells at any level but leaps 3 to 7.
    if (nSkill != 82)
        return std::max(GetDashRange(nSkill, nLevel), 0);
    if (nLevel <= 3)
        return 3;
    if (nLevel <= 6)
        return 4;
    if (nLevel <= 9)
        return 5;
    return nLevel == 10 ? 6 : 7;
}

PathCell CMyCharacter::FindDashLanding(int nSkill, int nCells, int nTargetX, int nTargetZ) const {
    const int ox = m_Pos.cell[0].cellX, oz = m_Pos.cell[0].cellZ;
    int tx = nTargetX, tz = nTargetZ;
    // The target is mirrored through the own cell: from (10, 10) a target at (13, 9) becomes (7,
    // 11), so the steps are -1 in x and +1 in z.
    if (nSkill == 50 || nSkill == 82) {
        // The leap goes away from the target.
        tx = 2 * ox - nTargetX;
        tz = 2 * oz - nTargetZ;
    }
    // Only the signs are kept, so the dash follows one of eight directions and its length comes
    // from nCells, not from the target's distance. From (10, 10) toward (15, 11), three free cells
    // end at (13, 13). A target on the own cell gives no direction and no movement.
    const int sx = (tx > ox) - (tx < ox), sz = (tz > oz) - (tz < oz);
    PathCell at{ox, oz};
    for (int i = 0; i < nCells && (sx != 0 || sz != 0); ++i) {
        const PathCell next{at.x + sx, at.z + sz};
        // Before the first cell that is blocked or off the map.
        if (!CPathFinder::IsPathCellFree(next.x, next.z))
            break;
        at = next;
    }
    return at;
}

bool CMyCharacter::TargetExists(const CharAction& ev, int& nSlot) const {
    nSlot = -1;
    // A target word below 0 means an NPC and nSlot becomes its map slot; otherwise it becomes a
    // player index.
    if (ev.target < 0) {
        const int slot = g_Map.FindNpc(ev.kind, ev.uniq);
        if (slot < 0 || slot >= CMapBase::kNpcSlots)
            return false;
        nSlot = slot;
        return true;
    }
    // The own character exists but nSlot stays -1, which later keeps it from being selected as the
    // target.
    if (ev.uniq == g_Pc.GetMyUniqueId())
        return true;
    const int index = g_Pc.FindPcIndex(ev.uniq);
    if (index < 0 || index >= CPcManager::kMaxPcs)
        return false;
    nSlot = index;
    return true;
}

int CMyCharacter::GetRequestRange(const CharAction& ev) const {
    // Applies to an attack without state flag 4: one cell.
    int range = 1;
    if (ev.code == kReqSkill) {
        if (IsDashSkill(ev.skill))
            range = GetDashRange(ev.skill, ev.level);
        else
            range = g_SkillManager.GetSkillRange(ev.skill);
    } else if (HasStateFlag(4)) {
        // The held weapon as the walk's range takes it: a second-hand bow too.
        const int model = g_Player_Manager.GetHeldWeaponModel(1, kOwnIndex);
        if (model < 0 || model >= Player_Manager::kItemModelCount)
            return -1;
        const CItemModel* weapon = &g_Player_Manager.m_ItemModels[model];
        range = weapon->m_Attr[CItemModel::kAttrRange];
        // A weapon with range 0 cannot attack, and neither can a type 1 weapon of subtype 2 or 3
        // without ammunition.
        if (range == 0)
            return -1;
        const int type = weapon->m_Attr[CItemModel::kAttrType],
                  sub = weapon->m_Attr[CItemModel::kAttrSubType];
        if (type == 1 && (sub == 2 || sub == 3) && !g_Pc.HasAmmunition())
            return -1;
    }
    // Must come before the extra cell below, or a refused -1 would turn into a reach of 0.
    if (range < 0)
        return -1;
    if (HasStateFlag(11))
        ++range;
    return range;
}

// The checks run in a fixed order and the first that decides ends the call. On true, m_Action
// holds the request and m_NextAction is empty. Clicks and queued attacks pass nFlag 1; skills and
// the repeats of a combo pass 0.
bool CMyCharacter::RequestAttack(const CharAction& ev, int nFlag) {
    const bool bEnded = m_nFrame > m_nFrameLast || m_nFrame == -1;
    // 1. The target exists.
    int slot = -1;
    // A negative unique number skips this check. For a missing target the actions are dropped only
    // when the motion is over, so a running motion keeps its action.
    if (ev.uniq >= 0 && !TargetExists(ev, slot)) {
        if (bEnded) {
            m_nComboCount = 0;
            m_Action.Clear();
            m_NextAction.Clear();
        }
        return false;
    }
    if (ev.target < 0 && slot < 0)
        TargetExists(ev, slot);
    // 2. Weapon skills.
    if (ev.code == kReqSkill && g_SkillManager.GetSkillWeaponType(ev.skill) != -1) {
        // An empty main hand only brings a message. With an item held but not drawn, the weapon
        // mode is requested, and the skill is not queued here.
        if (HeldItemModel(*this, 0) == nullptr) {
            g_InterfaceManager.ShowSystemMessage(110);
            return false;
        }
        if (!HasStateFlag(4)) {
            g_Pc.RequestModeChange(4);
            return false;
        }
    }
    // 3. Riders and united characters draw their weapon first; a resting one waits.
    if ((m_LinkInfo.link == 1 && !HasStateFlag(4)) ||
        (m_LinkInfo.unite == 1 && GetUniteKind() == 101 && !HasStateFlag(4))) {
        g_Pc.RequestModeChange(4);
        return false;
    }
    if (HasStateFlag(1))
        return false;
    // 4. Queued behind a walk before its middle frame or an attack before its end.
    const int middle = static_cast<int>(static_cast<uint32_t>(m_nFrameLast) / 2 + 1);
    // With last frame 20 the middle is 11: a walk queues the request below frame 11 and past frame
    // 20, and lets it through in between. An attack queues it until frame 20 is reached.
    if ((m_Action.code == kReqMove && (m_nFrame < middle || m_nFrame > m_nFrameLast)) ||
        ((m_Action.code == kReqAttack || m_Action.code == kReqSkillAction) && m_nFrame < m_nFrameLast)) {
        m_NextAction = ev;
        return false;
    }
    // 5. A new target is announced.
    if (nFlag == 1) {
        // Asking again for the current action's target ends here. A combo repeat names that same
        // target, which is why it has to pass nFlag 0.
        if (m_Action.kind == ev.kind && m_Action.uniq == ev.uniq)
            return false;
        SendTarget(ev.kind, ev.uniq);
    }
    // 6. The range.
    const int range = GetRequestRange(ev);
    if (range < 0)
        return false;
    // 7. In range.
    CharAction request = ev;
    const int w = ReqMapWidth();
    const int ownX = g_Pc.m_MyEntry.nCell % w, ownZ = g_Pc.m_MyEntry.nCell / w;
    // The character's cell and the own table entry's cell can differ; a request starts only when
    // they agree.
    const bool bOnTableCell = m_Pos.cell[0].cellX == ownX && m_Pos.cell[0].cellZ == ownZ;
    const bool bInRange = IsTargetInRange(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ, range, ev);
    if (bInRange && bOnTableCell) {
        m_Action = ev;
        // Read before the queue is cleared below: a waiting dash skill other than 50 decides the
        // direction instead of this request.
        const CharAction& toward =
            m_NextAction.code == kReqSkill && IsDashSkill(m_NextAction.skill) && m_NextAction.skill != 50
                ? m_NextAction
                : ev;
        m_nDir = static_cast<uint8_t>(GetDirToCell(ownX, ownZ, toward.cellX, toward.cellZ));
        m_NextAction.Clear();
        if (ev.code == kReqSkill) {
            // Skills of other target types need no facing and leave the selected target alone.
            const int type = g_SkillManager.GetSkillTargetType(ev.skill);
            if (type != 4 && type != 5)
                return true;
        }
        FaceTo(ev.step[0], ev.step[2]);
        // The horse takes over matrix and direction after the rider has turned, so both point the
        // same way.
        if (m_LinkInfo.link == 1) {
            CCharacter* horse = GetHorse();
            if (horse != nullptr && horse != this) {
                horse->SetWorldMatrix(m_matWorld, 1);
                horse->m_nDir = m_nDir;
            }
        }
        if (ev.target < 0 && slot >= 0) {
            g_Pc.m_bTargetIsPc = 0;
            g_Pc.m_nTargetIndex = slot;
        } else if (ev.target >= 0 && slot >= 0) {
            g_Pc.m_bTargetIsPc = 1;
            g_Pc.m_nTargetIndex = slot;
        }
        return true;
    }
    // In reach but off the table cell: the walk goes to the table cell instead of the target.
    if (bInRange) {
        request.cellX = ownX;
        request.cellZ = ownZ;
    }
    // 8. Out of range: walk there with the request queued; not in the own
    // entry's held states 21 and 28.
    const uint8_t state = g_Pc.m_MyEntry.byState;
    // No walk starts for model 2 with state flag 12, 13 or 14, nor for a united character with a
    // unite kind.
    if (state != 21 && state != 28 &&
        !(GetModelIndex() == 2 && (HasStateFlag(12) || HasStateFlag(13) || HasStateFlag(14))) &&
        !(m_LinkInfo.unite != 0 && GetUniteKind() != 0)) {
        // The walk uses the copy, whose cell may have been changed, while the queue keeps the
        // original request and its target cell. A request that already waits is not overwritten.
        if (StartWalk(request, 1) && m_NextAction.code == 0)
            m_NextAction = ev;
    }
    // 9. A new NPC target becomes the selected one.
    if (ev.target < 0 && slot >= 0 && slot != g_Pc.m_nTargetIndex) {
        SendTarget(m_Action.kind, m_Action.uniq);
        g_Pc.m_bTargetIsPc = 0;
        g_Pc.m_bTargetMarked = 0;
        g_Pc.m_nTargetIndex = slot;
        g_Pc.m_nTargetGauge = 100;
    }
    return false;
}

bool CMyCharacter::OnAttackRequest(const CharAction& ev, int nFlag) {
    if (!RequestAttack(ev, nFlag))
        return false;
    // The motion is chosen before anything is sent, because the messages report m_nMotion.
    const int model = GetModelIndex();
    if (model >= 0 && model <= 2)
        PlayAttackMotion();
    else if (model == 3 || model == 4)
        PlayMountedAttackMotion();
    ResetTrailMarkers();
    const int w = ReqMapWidth();
    const int cell = m_Action.cellZ * w + m_Action.cellX;
    const int target = m_Action.target;
    // Target -3 plays the motion without a message.
    if (target == -3)
        return true;
    if (target == -2) {
        AttackItemMsg msg = {};
        msg.header.wType = CM_ATTACK_ITEM;
        msg.nCell = cell;
        msg.nKind = m_Action.kind;
        msg.nUnique = m_Action.uniq;
        msg.nMotion = m_nMotion;
        SendRequest(&msg, sizeof(msg));
    } else if (target >= 0) {
        // A blow at oneself plays the motion, but nothing is sent and the action ends.
        if (m_Action.uniq == g_Pc.GetMyUniqueId()) {
            m_Action.Clear();
            return true;
        }
        AttackPcMsg msg = {};
        msg.header.wType = CM_ATTACK_PC;
        msg.nUnique = m_Action.uniq;
        msg.nCell = cell;
        msg.nMotion = m_nMotion;
        SendRequest(&msg, sizeof(msg));
    } else {
        const uint32_t now = plat::TickCount();
        m_dwAttackTry = now;
        // The unsigned difference also holds when the tick counter wraps. After a send at 1000, a
        // try at 1250 is held back and one at 1251 goes out. A held-back blow still plays its
        // motion and counts as started.
        if (now - m_dwAttackSent > kAttackNpcGapMs) {
            AttackNpcMsg msg = {};
            msg.header.wType = CM_ATTACK_NPC;
            msg.nKind = m_Action.kind;
            msg.nCell = cell;
            msg.nUnique = m_Action.uniq;
            msg.nMotion = m_nMotion;
            SendRequest(&msg, sizeof(msg));
            m_dwAttackSent = now;
        }
    }
    return true;
}

bool CMyCharacter::RequestSkill(const CharAction& ev) {
    // Kept even when the request is refused below.
    m_nSkillCode = ev.skill;
    // The lock is tested first, so a locked skill is neither queued nor walked toward a target.
    if (IsActionLocked(0, 0) || !RequestAttack(ev, 0))
        return false;
    // RequestAttack has just made the skill the current action; it does not stay there once the
    // request is being sent.
    m_Action.Clear();
    m_NextAction.Clear();
    SkillRequestMsg msg = {};
    msg.header.wType = CM_SKILL_REQUEST;
    msg.byActive = g_SkillManager.IsActiveSkill(ev.skill) ? 1 : 0;
    msg.nSkill = ev.skill;
    const int type = g_SkillManager.GetSkillTargetType(ev.skill);
    // The kind is filled in only for an NPC target of a type 4 or 5 skill.
    msg.nKind = (type == 4 || type == 5) && ev.target < 0 ? ev.kind : -1;
    msg.nUnique = ev.uniq;
    if (IsDashSkill(ev.skill)) {
        const PathCell land = FindDashLanding(ev.skill, GetDashCells(ev.skill, ev.level), ev.cellX, ev.cellZ);
        // A dash overwrites both target fields: the kind carries the landing cell's number and the
        // unique number is -1. With width 100, landing at (13, 12) gives 1213.
        msg.nKind = land.z * ReqMapWidth() + land.x;
        msg.nUnique = -1;
    }
    if (ev.skill == 100) {
        const uint32_t now = plat::TickCount();
        m_dwSkillTry = now;
        // After a send at 1000, a try at 1401 is dropped and one at 1402 goes out. The dropped one
        // still answers true, so the caller treats it as done.
        if (now - m_dwSkillSent <= kSkill100GapMs)
            return true;
        m_dwSkillSent = now;
    }
    SendRequest(&msg, sizeof(msg));
    // A dash skill whose target type is neither 4 nor 5 left RequestAttack before the selection,
    // so its NPC is selected here.
    if (IsDashSkill(ev.skill) && ev.uniq >= 0 && ev.target < 0) {
        const int slot = g_Map.FindNpc(ev.kind, ev.uniq);
        if (slot >= 0 && slot < CMapBase::kNpcSlots) {
            g_Pc.m_bTargetIsPc = 0;
            g_Pc.m_nTargetIndex = slot;
        }
    }
    return true;
}

bool CMyCharacter::OnPickUpRequest(const CharAction& ev) {
    // The same item is already being picked up.
    if (m_Action.code == kReqPickUpItem && m_Action.uniq == ev.uniq)
        return false;
    const int x0 = m_Pos.cell[0].cellX, z0 = m_Pos.cell[0].cellZ;
    // A square of 4 cells to each side: from (10, 10) an item at (14, 6) is within reach, one at
    // (15, 10) is not.
    if (std::abs(ev.cellX - x0) <= kPickUpNear && std::abs(ev.cellZ - z0) <= kPickUpNear) {
        m_Action.Clear();
        m_NextAction.Clear();
        // The walk is stopped on the present cell before the pick-up is sent.
        m_Pos.SetCell(x0, z0);
        SetMotion(0);
        PickUpItemMsg msg = {};
        msg.header.wType = CM_PICKUP_ITEM;
        msg.nItemCode = ev.kind;
        msg.nUnique = ev.uniq;
        msg.nCell = ev.cellZ * ReqMapWidth() + ev.cellX;
        SendRequest(&msg, sizeof(msg));
        WriteDebugOutput(plat::Cp949Literal("\n\n아이템 줍겠습니다").c_str());
        return true;
    }
    if (m_LinkInfo.unite != 0 ||
        (GetModelIndex() == 2 && (HasStateFlag(12) || HasStateFlag(13) || HasStateFlag(14))))
        return false;
    // Behind a walk the request only stays queued: nothing starts.
    if (m_Action.code == kReqMove) {
        m_NextAction = ev;
        return false;
    }
    if (!StartWalk(ev, 1))
        return false;
    // Queued only after the walk has started, so a failed walk leaves no request behind.
    m_NextAction = ev;
    return true;
}

bool CMyCharacter::FindRideCell(int nHorseSlot, int& nCellX, int& nCellZ) const {
    const int w = ReqMapWidth();
    // nHorseSlot indexes the tables unchecked; OnRideRequest checks its range first.
    const int cell = g_Map.m_NpcInfo[nHorseSlot].cell;
    if (cell < 0)
        return false;
    const int hx = cell % w, hz = cell / w;
    const int ox = m_Pos.cell[0].cellX, oz = m_Pos.cell[0].cellZ;
    const int dx = std::abs(hx - ox), dz = std::abs(hz - oz);
    // An idle character next to the horse mounts from where it stands. From a diagonal cell only
    // model 2 may; the others go on to the side cells.
    if (m_Action.code == 0 && dx <= 1 && dz <= 1 && (!(dx == 1 && dz == 1) || GetModelIndex() == 2)) {
        nCellX = ox;
        nCellZ = oz;
        return true;
    }
    PathCell a{}, b{};
    if (!GetRideSideCellsOf(g_Map.m_NpcTable[nHorseSlot].m_nDir, GetDirToCell(ox, oz, hx, hz), hx, hz, a, b))
        return false;
    const auto dist = [ox, oz](PathCell c) { return std::max(std::abs(c.x - ox), std::abs(c.z - oz)); };
    // The nearer side is tried first. A missing side at (-1, -1) may sort ahead, but it is off the
    // map and the free-cell test passes over it.
    if (dist(b) < dist(a))
        std::swap(a, b);
    for (const PathCell& c : {a, b})
        if (CPathFinder::IsPathCellFree(c.x, c.z)) {
            nCellX = c.x;
            nCellZ = c.z;
            return true;
        }
    return false;
}

bool CMyCharacter::OnRideRequest(const CharAction& ev) {
    if (m_LinkInfo.link == 1)
        return false;
    const int slot = g_Map.FindNpc(ev.kind, ev.uniq);
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return false;
    int x = 0, z = 0;
    if (!FindRideCell(slot, x, z))
        return false;
    if (x == m_Pos.cell[0].cellX && z == m_Pos.cell[0].cellZ) {
        // The header is sealed in place by the send: the type is kept apart.
        uint16_t type = 0;
        // Without a linked horse a mount request goes out, and for the linked horse itself a ride
        // request. When another horse is linked nothing is sent, yet the action and the selection
        // are still cleared.
        if (m_LinkInfo.lkIdx == -1)
            type = CM_MOUNT_REQUEST;
        else if (m_LinkInfo.lkIdx == slot)
            type = CM_RIDE_OWN_HORSE;
        if (type != 0) {
            HorseRequestMsg msg = {};
            msg.header.wType = type;
            msg.nKind = ev.kind;
            msg.nUnique = ev.uniq;
            SendRequest(&msg, sizeof(msg));
            if (type == CM_RIDE_OWN_HORSE)
                WriteDebugOutput(plat::Cp949Literal("\n\n말탄다").c_str());
        }
        m_NextAction.code = type;
        m_Action.Clear();
        ResetSelectedTargetOfOwn();
        return true;
    }
    CharAction walk = ev;
    // The copy becomes a plain move to the mounting cell; the ride request itself is what gets
    // queued.
    walk.code = kReqMove;
    walk.cellX = x;
    walk.cellZ = z;
    if (m_Action.code == kReqMove || StartWalk(walk, 0))
        m_NextAction = ev;
    return true;
}

bool CMyCharacter::RefreshActionTarget() {
    CharAction& a = m_Action;
    // Other actions, and attacks without a unique number, have nothing to follow and count as
    // valid.
    if (a.code != kReqAttack || a.uniq < 0)
        return true;
    // Player records keep the class step (0 or more) in the target word,
    // NPC records their race (below 0).
    return a.target >= 0 ? g_Pc.RefreshPcTarget(a) : g_Map.RefreshNpcTarget(a);
}

void CMyCharacter::ContinueAttack() {
    // A target of kind 3 takes a single blow.
    if (m_Action.kind == 3) {
        m_Action.Clear();
        return;
    }
    // A waiting skill breaks the combo; it is left in the queue and not started here.
    if (m_NextAction.code == kReqSkill) {
        m_nComboCount = 0;
        return;
    }
    // Runs 0, 1, 2, 3, 0 and is advanced before the next request, so that blow already plays the
    // next motion.
    m_nComboCount = static_cast<int16_t>((m_nComboCount + 1) % 4);
    if (m_NextAction.code == kReqAttack) {
        // A copy is needed: RequestAttack clears m_NextAction while it still reads the request
        // passed to it.
        const CharAction queued = m_NextAction;
        if (OnAttackRequest(queued, 0)) {
            // Only this same attack is removed; a different request that arrived meanwhile stays.
            if (m_NextAction.code == kReqAttack && m_NextAction.uniq == queued.uniq)
                m_NextAction.Clear();
            return;
        }
        // Out of reach it walks up with the attack queued for the arrival;
        // the walk is no blow to repeat.
        if (m_Action.code != kReqAttack)
            return;
    }
    // A target that is gone or dead takes no further blow.
    if (!RefreshActionTarget()) {
        m_Action.Clear();
        return;
    }
    // Copied because the call writes to and may clear m_Action.
    const CharAction again = m_Action;
    if (!OnAttackRequest(again, 0))
        m_Action.Clear();
}

void CMyCharacter::UseQueuedItem() {
    // A value below 10 is an item waiting to be used; 10 or more means there is nothing to do.
    if (m_pPcState == nullptr || m_pPcState->flags[9] >= 10)
        return;
    const int flag = m_pPcState->flags[9];
    g_Pc.UseItemByKind(flag + 1, 1, 0);
    // Adding 10 marks the item as used: 3 uses kind 4 and becomes 13, so a second call does
    // nothing.
    m_pPcState->flags[9] = static_cast<uint8_t>(flag + 10);
}

// A request taken from m_NextAction has to be passed as a copy, since OnPickUpRequest clears the
// queue before it reads the item's code and number.
void CMyCharacter::StartQueuedAction(const CharAction& queued) {
    bool bDone = false;
    switch (queued.code) {
    case kReqPickUp:
        // The pick-up clears the queue itself when it goes out; a walk toward
        // the item keeps it queued until the walk ends within reach.
        OnPickUpRequest(queued);
        return;
    case kReqAttack:
        bDone = OnAttackRequest(queued, 1);
        break;
    case kReqRide:
        bDone = OnRideRequest(queued);
        break;
    case kReqSkill:
        bDone = RequestSkill(queued);
        break;
    default:
        break;
    }
    // The handler may have queued something else, so the queue is cleared only if it still holds
    // this request. A handler that answers false leaves it waiting.
    if (bDone && m_NextAction.code == queued.code && m_NextAction.uniq == queued.uniq)
        m_NextAction.Clear();
}
