/*
 * Starts a character's action from an event and then advances it with the clock. SetActionEvent
 * stores the event, and ProcessActionEvent hands it to a handler that sets m_Action, picks a
 * motion and may restart the frame clock. UpdateMotionFrame measures the time since
 * m_dwFrameStart, moves the character by a fraction or by whole frames, and calls UpdateAction at
 * the middle and past the end of the motion to continue or finish the action. They share m_Action,
 * m_NextAction and the frame counters that SetMotion resets, so the order of storing an action and
 * calling SetMotion matters.
 */
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/DrawHelpers.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kStepMove = 257;
constexpr int kStepPose = 275;
constexpr int kStepAttack = 294;
constexpr int kStepAppear = 297;
constexpr int kStepLeave = 298;
constexpr int kStepDeath = 312;
constexpr int kStepCast = 341;
constexpr int kStepDismount = 351;
constexpr int kStepMount = 355;
constexpr int kStepSkill = 377;
constexpr int kStepSlide = 383;
constexpr int kStepMarked = 447;
constexpr int kStepIdleMotion = 5000;
constexpr int kStepQueuedHit = 5001;
// A result handed up by UpdateAction and UpdateMotionFrame to ask for the character's removal, not
// an event that ProcessActionEvent handles.
constexpr int kStepRemove = 375;
// Applied while the quotient is still a float, since converting one too large for uint32_t is
// undefined.
constexpr float kStepMaxFrames = 100000.0f;

// The own character's entry lies outside the table, so kOwnIndex is tested before the range check.
// NPCs and indices out of range give null.
PcTableEntry* StepPcEntry(const CCharacter& c) {
    if (!c.m_bPC)
        return nullptr;
    if (c.m_nTableIndex == CCharacter::kOwnIndex)
        return &g_Pc.m_MyEntry;
    if (c.m_nTableIndex < 0 || c.m_nTableIndex >= CPcManager::kMaxPcs)
        return nullptr;
    return &g_Pc.m_PcTable[c.m_nTableIndex];
}

NpcInfo* StepNpcInfo(const CCharacter& c) {
    if (c.m_bPC || c.m_nTableIndex < 0 || c.m_nTableIndex >= CMapBase::kNpcSlots)
        return nullptr;
    return &g_Map.m_NpcInfo[c.m_nTableIndex];
}

void SetPartAlpha(CCharacter& c, float fAlpha) {
    const int parts = std::min(g_Player_Manager.GetPartCount(&c, 0), static_cast<int>(CCharacter::kParts));
    for (int i = 0; i < parts; ++i)
        c.m_PartMtrl[i].diffuse.a = fAlpha;
}

// The appearing kind of the character's NPC model, 0 when none.
int AppearKindOf(const CCharacter& c) {
    const int model = c.GetModelIndex();
    if (model < 0 || model >= Player_Manager::kNpcModelCount)
        return 0;
    return g_Player_Manager.m_NpcAttr[model].appear;
}

void EmptyHorseBlock(PcTableEntry& entry) {
    entry.byHorseState = 0;
    entry.nHorseMode = entry.nHorseKind = entry.nHorseParamA = entry.nHorseParamB = entry.nHorseTamed = -1;
}

void ResetSelectedTarget() {
    g_Pc.m_bTargetIsPc = 0;
    g_Pc.m_bTargetMarked = 0;
    g_Pc.m_nTargetIndex = -1;
    g_Pc.m_nTargetGauge = 100;
}

// Players and NPCs are numbered separately, so the kind has to match as well as the index.
bool IsSelectedTarget(const CCharacter& c) {
    return g_Pc.m_bTargetIsPc == c.m_bPC && g_Pc.m_nTargetIndex == c.m_nTableIndex;
}

// Snaps to the table's cell while moving.
void SnapWhenMoving(CCharacter& c) {
    if (c.m_Action.code == kStepMove)
        c.SyncCellFromTable();
}

// The action before a new one: an appear fade ends at full alpha, a queued
// hit reaction is kept.
void LeaveCurrentAction(CCharacter& c) {
    // Without this, an appearance cut short would leave the parts half transparent, as
    // UpdateAppearFade runs only during that action.
    if (c.m_Action.code == kStepAppear)
        SetPartAlpha(c, 1.0f);
    if (c.m_Action.code == kStepQueuedHit)
        c.m_NextAction.code = kStepQueuedHit;
}

// cell[2] is the final target, cell[1] the next step and cell[0] the current cell. During a move
// only the target changes; false keeps the frame clock running, and UpdateAction heads for the new
// cell at the next step.
bool OnMoveEvent(CCharacter& c, const CharAction& ev) {
    c.m_Pos.cell[2].cellX = ev.cellX;
    c.m_Pos.cell[2].cellZ = ev.cellZ;
    if (c.m_Action.code == kStepMove)
        return false; // the move goes on toward the new cell
    LeaveCurrentAction(c);
    // Stored before SetMotion, because an NPC still in action 447 would have motion 7 refused.
    c.m_Action = ev;
    c.SetMotion(7);
    c.ComputeMoveStep(ev.cellX, ev.cellZ);
    c.StartTurnTo(ev.cellX, ev.cellZ);
    c.SetStepCellFromTable();
    c.SetHeightStep(0);
    return true;
}

bool OnPoseEvent(CCharacter& c, const CharAction& ev) {
    // Poses 20..23: a larger skill is refused before the offset.
    if (ev.skill > 3)
        return false;
    const int motion = ev.skill + 20;
    // A pose changes only the motion; m_Action stays. A refused motion gives false, so the running
    // frame is not restarted.
    return c.SetMotion(motion) != -1;
}

bool OnAttackEvent(CCharacter& c, const CharAction& ev) {
    c.SyncCellFromTable();
    LeaveCurrentAction(c);
    // Must come before SetMotion, which picks the attack frame time from action code 294.
    c.m_Action = ev;
    c.FaceTo(ev.step[0], ev.step[2]);
    CCharacter* horse = c.m_LinkInfo.link >= 1 ? c.GetHorse() : nullptr;
    // GetHorse looks in the NPC table, so for an NPC the link can lead back to the character
    // itself.
    if (horse == &c)
        horse = nullptr;
    if (horse != nullptr)
        horse->SetWorldMatrix(c.m_matWorld, 1);
    c.m_nDir = static_cast<uint8_t>(
        c.GetDirToCell(c.m_Pos.cell[0].cellX, c.m_Pos.cell[0].cellZ, ev.cellX, ev.cellZ));
    if (horse != nullptr)
        horse->m_nDir = c.m_nDir;
    if (c.m_bPC) {
        c.ResetTrailMarkers();
        c.SetMotion(ev.skill);
    } else if (ev.skill >= 0 && ev.skill < Player_Manager::kMotionCount) {
        // The skill comes from the server: only a motion number is offset.
        c.SetMotion(ev.skill >= 5 ? ev.skill + 15 : ev.skill + 10);
    }
    return true;
}

bool OnAppearEvent(CCharacter& c, const CharAction& ev) {
    const int appear = AppearKindOf(c);
    // The event is dropped when the model has no appearing kind or motion 0 does not start, and
    // the old action then stays.
    if (appear == 0 || c.SetMotion(0) != 0)
        return false;
    c.m_Action = ev;
    c.m_NextAction.Clear();
    c.m_dwIdleTime = c.m_dwFrameStart = LoadFrameTime();
    // Kinds 1 and 2 start invisible, and UpdateAppearFade raises the alpha frame by frame.
    if (appear == 1 || appear == 2)
        SetPartAlpha(c, 0.0f);
    return true;
}

// A horse that leaves frees its rider.
void ReleaseRiderOf(const CCharacter& horse) {
    CCharacter& own = g_Pc.m_MyCharacter;
    // The own character is not in the player array, so it is checked first. Both the table entry
    // and the character's link are cleared, or one would still claim the horse.
    if (own.m_LinkInfo.lkIdx == horse.m_nTableIndex) {
        EmptyHorseBlock(g_Pc.m_MyEntry);
        own.m_LinkInfo.link = 0;
        own.m_LinkInfo.lkIdx = -1;
        return;
    }
    const int rider = horse.m_LinkInfo.lkIdx;
    if (rider < 0 || rider >= CPcManager::kMaxPcs)
        return;
    CCharacter& pc = g_Pc.m_PcCharacter[rider];
    // The rider must point back at this horse; a player who has since linked to another one is
    // left alone.
    if (pc.m_bActive && pc.m_LinkInfo.lkIdx == horse.m_nTableIndex) {
        EmptyHorseBlock(g_Pc.m_PcTable[rider]);
        pc.m_LinkInfo.link = 0;
        pc.m_LinkInfo.lkIdx = -1;
    }
}

bool OnRemoveEvent(CCharacter& c, const CharAction& ev) {
    const int model = c.GetModelIndex();
    // SetMotion refuses NPC model 3, so storing the action is enough; UpdateMotionFrame lets this
    // model past its freeze check only while it leaves.
    if (!c.m_bPC && model == 3) {
        c.m_Action = ev;
        return true;
    }
    SnapWhenMoving(c);
    c.SetMotion(3);
    c.m_Action = ev;
    c.m_NextAction.Clear();
    if (!c.m_bPC && GetLinkNpcIdx(c.m_nTableIndex) > 0)
        ReleaseRiderOf(c);
    // For models 606..609 the selection is dropped whichever character of the same kind is
    // selected, not just this one.
    if (g_Pc.m_bTargetIsPc == c.m_bPC &&
        (g_Pc.m_nTargetIndex == c.m_nTableIndex || (model >= 606 && model <= 609)))
        ResetSelectedTarget();
    return true;
}

bool OnDeathEvent(CCharacter& c, const CharAction& ev) {
    SnapWhenMoving(c);
    // SetMotion still sees the old action here; the death action is stored only afterwards.
    c.SetMotion(0);
    c.m_Action = ev;
    c.m_NextAction.Clear();
    const int unique = c.GetUniqueId();
    g_ParticleManager.RemoveParticleSysOfTarget(unique, -1, 100.0f);
    g_BillboardManager.RemoveBillboardsOfTarget(unique, -1, 100.0f);
    c.m_LinkInfo.unite = 0;
    c.m_LinkInfo.uniteUniq = -1;
    if (IsSelectedTarget(c))
        ResetSelectedTarget();
    return true;
}

void OnMarkedEvent(CCharacter& c, const CharAction& ev) {
    c.SyncCellFromTable();
    c.FaceTo(ev.step[0], ev.step[2]);
    c.m_nDir = static_cast<uint8_t>(
        c.GetDirToCell(c.m_Pos.cell[0].cellX, c.m_Pos.cell[0].cellZ, ev.cellX, ev.cellZ));
    // Comes before the action is stored, because SetMotion refuses an NPC that is already in
    // action 447.
    c.SetMotion(10);
    c.m_Action = ev;
}

// Counts a character stepped this frame (the scene render reads and clears it).
void CountStepped() {
    ++g_nFrameDrawCounts[0];
}

// The heading a mount or dismount ends with.
float RideHeading(int nDir) {
    // Radians: a quarter turn either way for directions 3 and 7, a half turn for 5, and 0 for the
    // rest.
    switch (nDir) {
    case 3:
        return -1.5705f;
    case 5:
        return 3.141f;
    case 7:
        return 1.5705f;
    default:
        return 0.0f;
    }
}

int MiddleFrame(int32_t nFrameLast) {
    // A last frame of 11 gives 6, half of the 12 frames. A last frame of 0 gives 1, which is
    // already past the end, so middle and end fall together.
    return static_cast<int>(static_cast<uint32_t>(nFrameLast) / 2 + 1);
}

} // namespace

void CCharacter::SetActionEvent(const CharAction& action) {
    m_EventAction = action;
    ProcessActionEvent();
}

void CCharacter::ProcessActionEvent() {
    // Handlers work on a local copy, so the event stays fixed even if m_EventAction is written
    // while they run.
    const CharAction ev = m_EventAction;
    // Handlers without a result, and codes without a case, restart the frame too; only code 0 or a
    // handler returning false keeps the clock.
    bool bRestart = true;
    switch (ev.code) {
    case 0:
        return;
    case kStepMove:
        bRestart = OnMoveEvent(*this, ev);
        break;
    case kStepPose:
        bRestart = OnPoseEvent(*this, ev);
        break;
    case kStepAttack:
        bRestart = OnAttackEvent(*this, ev);
        break;
    case kStepAppear:
        bRestart = OnAppearEvent(*this, ev);
        break;
    case kStepLeave:
        bRestart = OnRemoveEvent(*this, ev);
        break;
    case kStepDeath:
        bRestart = OnDeathEvent(*this, ev);
        break;
    case kStepCast:
        bRestart = StartCastAction(ev);
        break;
    case kStepDismount:
        Dismount(ev);
        break;
    case kStepMount:
        StartMount(ev);
        break;
    case kStepSkill:
        bRestart = StartSkillAction(ev);
        break;
    case kStepSlide:
        StartSlideAction(ev);
        break;
    case kStepMarked:
        OnMarkedEvent(*this, ev);
        break;
    default:
        break;
    }
    if (bRestart) {
        // The frame starts again: no part of it has been stepped yet.
        m_dwFrameStart = LoadFrameTime();
        m_fPrevFrac = m_fFrac = 0.0f;
    }
}

void CCharacter::SetStepCellFromTable() {
    int cell = -1;
    if (const PcTableEntry* entry = StepPcEntry(*this))
        cell = entry->nCell;
    else if (const NpcInfo* info = StepNpcInfo(*this))
        cell = info->cell;
    const int width = g_Pc.m_nMapWidth;
    if (cell < 0 || width <= 0)
        return;
    // Cells are numbered row by row: cell 1005 on a map 500 wide is x 5, z 2. With no entry, a
    // negative cell or no map width, the old step cell stays.
    m_Pos.cell[1].cellX = cell % width;
    m_Pos.cell[1].cellZ = cell / width;
}

void CCharacter::StepMove(int nFraction) {
    // Runs on each call, even when the character itself is not moving.
    SyncUnitePartner(this);
    if (m_Action.code != kStepMove)
        return;
    if (nFraction)
        MoveStepFraction();
    else
        MoveStepFrame();
    if (m_LinkInfo.uniteUniq == g_Pc.GetMyUniqueId())
        g_Camera.UpdateView();
}

// Returns kStepRemove or kStepLeave when the caller has to act, and -1 otherwise, whether or not a
// frame was stepped.
int CCharacter::UpdateMotionFrame() {
    const int model = GetModelIndex();
    const int ownUnique = g_Pc.GetMyUniqueId();
    NpcInfo* info = StepNpcInfo(*this);

    // 1. Range.
    if (!IsNearOwn(31)) {
        if (m_bPC) {
            // A player out of range is kept while united with the own character.
            if (m_LinkInfo.uniteUniq != ownUnique)
                return kStepRemove;
        } else if (m_nTableIndex != g_Pc.m_MyCharacter.m_LinkInfo.lkIdx) {
            // The own character's horse is likewise kept, but loses effect 84 if its flag is set.
            return kStepRemove;
        } else if (info != nullptr && info->effectFlag == 1) {
            g_ParticleManager.RemoveParticleSys(84, GetUniqueId(), GetNpcModelIndex(), -1, 100.0f);
            g_Map.SetNpcEffectFlag(m_nTableIndex, 0);
        }
    }
    // 2. and 3. Frozen characters.
    if (!m_bPC && model == 3 && m_Action.code != kStepLeave)
        return -1;
    if (const PcTableEntry* entry = StepPcEntry(*this)) {
        // State 3 freezes only after the motion has reached its last frame; states 5 and 11 freeze
        // at once.
        if ((entry->byState == 3 && m_nFrame >= m_nFrameLast) || entry->byState == 5 || entry->byState == 11)
            return -1;
    } else if (info != nullptr && (info->state == 5 || info->state == 11)) {
        return -1;
    }

    // 4. Between whole frames.
    const uint32_t now = LoadFrameTime();
    // Unsigned subtraction stays right when the clock wraps past its maximum.
    const uint32_t elapsed = now - m_dwFrameStart;
    // Written as a negation so that NaN is caught along with zero and negative times. The static
    // flag limits the log to one line for all characters.
    if (!(m_fFrameTime > 0.0f)) {
        static bool s_bLogged = false;
        if (!s_bLogged) {
            s_bLogged = true;
            ErrorLogPrintf("character %d: frame time %f, no motion step", m_nTableIndex,
                           static_cast<double>(m_fFrameTime));
        }
        return -1;
    }
    const float fElapsed = static_cast<float>(elapsed);
    if (fElapsed < m_fFrameTime) {
        // With a frame time of 84, 21 elapsed gives 0.25. m_dwFrameStart stays, so the fraction
        // grows until a whole frame is due.
        m_fFrac = fElapsed / m_fFrameTime;
        StepMove(1);
        CountStepped();
        return -1;
    }

    // 5. Whole frames.
    // A long stall with a very short frame time catches up a bounded number
    // of frames.
    const uint32_t frames = static_cast<uint32_t>(std::min(fElapsed / m_fFrameTime, kStepMaxFrames));
    bool bLast = false;
    // The action code is read again in each round because UpdateAction can replace the action in
    // between.
    for (uint32_t k = 0; k < frames && !bLast; ++k) {
        switch (m_Action.code) {
        // With no action, one frame is stepped however long the stall was.
        case 0:
            bLast = true;
            break;
        case kStepAppear:
            UpdateAppearFade();
            break;
        case kStepLeave:
        case kStepDeath: {
            // -1 ends the update at once and kStepLeave is passed up to the caller; any other
            // result lets this one frame finish.
            const int death = UpdateDeath();
            if (death == -1)
                return -1;
            if (death == kStepLeave)
                return kStepLeave;
            bLast = true;
            break;
        }
        default:
            break;
        }
        if (m_Action.code == kStepLeave && m_nFrame == m_nFrameLast)
            continue; // the frame stays
        StepMove(0);
        m_nFrame += IsPlayingForward() ? 1 : -1;
        // A true result skips the middle and end handling for this frame.
        if (ActionStep())
            continue;
        if (m_nFrame == MiddleFrame(m_nFrameLast) || m_nFrame > m_nFrameLast) {
            if (UpdateAction() == kStepRemove)
                return kStepRemove;
            // Still past the end means UpdateAction started no new motion, so the motion loops:
            // the next step lands on 0.
            if (m_nFrame > m_nFrameLast)
                m_nFrame = -1;
        }
    }

    // 6. and 7.
    if (m_bInView)
        PlayMotionEvents();
    m_fPrevFrac = m_fFrac = 0.0f;
    // m_dwFrameStart is left as it is, so the next call finds a whole frame due again and reaches
    // UpdateDeath.
    if (m_Action.code == kStepLeave && m_nFrame == m_nFrameLast) {
        CountStepped();
        return -1;
    }
    // Carries the unused time over: 200 elapsed at 84 per frame steps 2 frames and sets the start
    // 32 before now. The time is read after the loop, so a motion started there counts with its
    // own value. Below 1 it truncates to 0, which must not reach the modulo.
    const uint32_t t = static_cast<uint32_t>(m_fFrameTime);
    m_dwFrameStart = t == 0 ? now : now - elapsed % t;
    CountStepped();
    return -1;
}

// Decides what follows at the middle frame and past the end. UpdateMotionFrame looks only for
// kStepRemove, so 0 and 1 mean the same to it.
int CCharacter::UpdateAction() {
    const int model = GetModelIndex();
    const uint32_t now = LoadFrameTime();
    const bool bEnded = m_nFrame > m_nFrameLast;

    // 1. The middle frame.
    if (m_nFrame == MiddleFrame(m_nFrameLast)) {
        // A walking character takes one cell per whole motion, so the middle frame is passed over;
        // a runner goes on and may start its next cell here.
        if (m_LinkInfo.byDisplay == 1)
            return 0;
        if (m_bPC && HasStateFlag(5))
            return 0;
        if (m_bPC &&
            (((m_nMotion == 125 || m_nMotion == 126) && model >= 0 && model <= 2) || m_nMotion == 193))
            return 1;
    }
    // 2. A horse waits for its rider.
    if (!m_bPC && m_LinkInfo.lkIdx != -1) {
        const int rider = m_LinkInfo.lkIdx;
        const CCharacter* pRider = rider == kOwnIndex                          ? &g_Pc.m_MyCharacter
                                   : rider >= 0 && rider < CPcManager::kMaxPcs ? &g_Pc.m_PcCharacter[rider]
                                                                               : nullptr;
        // While the rider is busy or inactive the horse keeps its action and motion, as the
        // rider's own handling sets them.
        if (pRider != nullptr && (pRider->m_Action.code != 0 || (pRider->m_bPC && !pRider->m_bActive)))
            return 0;
    }
    // 3. Motion sounds.
    if ((m_Action.code == kStepMove && m_LinkInfo.byDisplay == 0 && m_LinkInfo.link == 0) || bEnded)
        m_bMotionSound = m_bMotionSound2 = 0;

    // 4. By the current action.
    auto clear = [this]() {
        m_Action.Clear();
        m_NextAction.Clear();
    };
    const int code = m_Action.code;
    switch (code) {
    case 200:
    case 201:
    case 202:
    case 203:
        // The unsigned comparison also treats a frame of -1 as ended, since it becomes 4294967295.
        if (!m_bPC && static_cast<uint32_t>(m_nFrame) > static_cast<uint32_t>(m_nFrameLast)) {
            g_Map.RemoveGroundMark(model, 256, -1);
            return kStepRemove;
        }
        break;
    case kStepMove: {
        float x = 0.0f, z = 0.0f;
        GetPosXZ(x, z);
        m_Pos.cell[0].cellX = plat::WorldCell(x);
        m_Pos.cell[0].cellZ = plat::WorldCell(z);
        const int tx = m_Pos.cell[2].cellX, tz = m_Pos.cell[2].cellZ;
        // Arrival is judged by the world position, not by the step cell. Only m_Action is cleared,
        // so a queued m_NextAction survives the move.
        if (m_Pos.cell[0].cellX == tx && m_Pos.cell[0].cellZ == tz) {
            SetHeightStep(1);
            m_Pos.SetCell(tx, tz);
            m_Action.Clear();
            if (m_LinkInfo.uniteUniq == g_Pc.GetMyUniqueId())
                g_Camera.UpdateView();
        } else {
            // Refused while the same animation plays, so the stride continues; it takes effect
            // when walking and running have been switched.
            SetMotion(7);
            StartTurnTo(tx, tz);
            ComputeMoveStep(tx, tz);
            SetStepCellFromTable();
            SetHeightStep(0);
        }
        break;
    }
    case kStepAttack:
    case kStepSkill:
    case kStepSlide:
    case kStepMarked:
    case kStepQueuedHit:
        if (bEnded)
            clear();
        break;
    case kStepLeave:
        if (bEnded && m_nMotion == 23)
            return 0;
        break;
    case kStepDeath:
        if (bEnded && (m_nMotion == 6 || m_nMotion == 21))
            return 0;
        break;
    case kStepDismount:
    case kStepMount:
        // Dismounting is over once the frame drops below 0, mounting once it passes the last one.
        if ((code == kStepDismount && m_nFrame < 0) || (code == kStepMount && bEnded)) {
            SetYaw(RideHeading(m_nDir), 0);
            if (code == kStepMount)
                EndMount();
            clear();
        }
        break;
    case 403:
        if (bEnded) {
            clear();
            ClearPoseFlag();
            // Flag 1 makes SetMotion(0) choose row 38, so the character returns to that posture
            // instead of standing.
            if (HasStateFlag(1)) {
                m_Action.code = 5;
                SetMotion(0);
            }
        }
        break;
    case 407:
        StepModeChangeAction(bEnded);
        break;
    case kStepIdleMotion:
        // Model 2 stays in the idle motion while united, up to 5000 on the clock, and then leaves
        // the union; the other models stop when the motion ends.
        if (model == 2) {
            if (m_LinkInfo.unite != 1) {
                clear();
            } else if (now - m_dwIdleTime >= 5000) {
                SetUniteState(0);
                clear();
            }
        } else if (bEnded) {
            clear();
        }
        break;
    default:
        break;
    }

    // 5.
    if (m_Action.code != kStepIdleMotion)
        m_dwIdleTime = now;
    // UpdateIdle returning true rewinds to just before the first frame.
    if (m_Action.code == 0 && UpdateIdle())
        m_nFrame = -1;
    return 0;
}

void CCharacter::UpdateAppearFade() {
    if (m_nFrame == m_nFrameLast) {
        SetPartAlpha(*this, 1.0f);
        m_Action.Clear();
        m_dwIdleTime = LoadFrameTime();
        SetMotion(3);
        return;
    }
    // A last frame of 0 would divide by zero below.
    if (m_bPC || m_nFrameLast == 0)
        return;
    const int appear = AppearKindOf(*this);
    if (appear != 1 && appear != 2)
        return;
    const int parts = std::min(g_Player_Manager.GetPartCount(this, 0), static_cast<int>(kParts));
    // Full alpha comes halfway: with last frame 20, frame 5 gives 0.5 and frame 10 gives 1.0.
    // Parts at 1 or above are left alone until the last frame sets exactly 1.
    for (int i = 0; i < parts; ++i)
        if (m_PartMtrl[i].diffuse.a < 1.0f)
            m_PartMtrl[i].diffuse.a = 2.0f * static_cast<float>(m_nFrame) / static_cast<float>(m_nFrameLast);
}

void CCharacter::StepModeChangeAction(bool bEnded) {
    const auto clear = [this]() {
        m_Action.Clear();
        m_NextAction.Clear();
    };
    // Kind 4 ends past the last frame when flag 4 is on and below 0 when it is off; kind 5 accepts
    // either end.
    if (m_Action.kind == 4) {
        if ((HasStateFlag(4) && bEnded) || (!HasStateFlag(4) && m_nFrame < 0))
            clear();
    } else if (m_Action.kind == 5 && (bEnded || m_nFrame < 0)) {
        clear();
        // As for action 403, flag 1 leads back to action 5 and its resting motion after the clear.
        if (HasStateFlag(1)) {
            m_Action.code = 5;
            SetMotion(0);
        }
    }
}
